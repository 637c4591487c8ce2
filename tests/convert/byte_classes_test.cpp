// The byte classes against the C library's code page 932 (iconv's CP932),
// over every pair of bytes.
#include <gtest/gtest.h>

#include <iconv.h>

#include "tests/convert/ByteClassChecks.h"

namespace {

TEST(ByteClasses, AgreeWithTheCLibrarysCodePage932)
{
    const iconv_t decoder = iconv_open("UTF-32LE", "CP932");
    ASSERT_NE(decoder, reinterpret_cast<iconv_t>(-1)) << "the C library has no CP932";
    expectClassesAgreeWithTheTable([decoder](unsigned char lead, unsigned char trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[16];
        char* from = in;
        char* to = out;
        size_t inLeft = sizeof in, outLeft = sizeof out;
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        const bool whole = iconv(decoder, &from, &inLeft, &to, &outLeft) != static_cast<size_t>(-1);
        // Both bytes taken, and one character given for them.
        return whole && inLeft == 0 && to - out == 4;
    });
    iconv_close(decoder);
}

}  // namespace
