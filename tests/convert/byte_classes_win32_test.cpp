// The byte classes against the system's code page 932: its own lead bytes,
// and the pairs it decodes as one character, over every pair of bytes.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/convert/ByteClassChecks.h"

namespace {

TEST(ByteClasses, AgreeWithTheSystemsCodePage932)
{
    // The system's lead bytes are the ranges, empty rows included: ours exactly.
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(isLeadByte(static_cast<unsigned char>(b)), IsDBCSLeadByteEx(932, static_cast<BYTE>(b)) != 0)
            << std::hex << b;
    expectClassesAgreeWithTheTable([](unsigned char lead, unsigned char trail) {
        const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        WCHAR out[4];
        return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, out, 4) == 1;
    });
}

}  // namespace
