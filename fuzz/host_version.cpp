// Fuzzes the "FileVersion" parse against a plain reference of the same rule
// written with the standard library.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/InstallRules.h"

namespace {

// Computes the packed version a second way, reading up to four dot-separated fields as signed
// decimal numbers cut to 8 bits, and aborts when host::parseHostVersion differs.
unsigned referenceField(const std::string& s, size_t at)
{
    size_t i = at;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    unsigned v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = (v * 10 + unsigned(s[i] - '0')) & 0xFF;  // only the low 8 bits matter
    // Negation wraps within the byte, so -1 gives 255.
    return (negative ? 0u - v : v) & 0xFF;
}

unsigned reference(const std::string& s)
{
    unsigned out = 0;
    size_t at = 0;
    bool present = true;
    for (int k = 0; k < 4; ++k) {
        unsigned v = present ? referenceField(s, at) : 0;
        out |= v << (24 - 8 * k);
        if (present) {
            // Searching from at + 1 skips a dot that starts a field, so 1..2.3 reads as 1, 0, 3,
            // 0.
            size_t dot = at < s.size() ? s.find('.', at + 1) : std::string::npos;
            present = dot != std::string::npos;
            at = present ? dot + 1 : at;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    if (host::parseHostVersion(text.c_str()) != reference(text))
        std::abort();
    return 0;
}
