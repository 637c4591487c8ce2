// Byte strings written as hexadecimal ("22 95 5C 22"), so test tables show
// the exact code page 932 bytes.
#pragma once

#include <cstdio>
#include <string>

// Each run of hex digits makes one byte and any other character ends the run, so "225C" without a
// space gives the single byte 5C.
inline std::string hexBytes(const char* hex)
{
    std::string bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = hex;; ++p) {
        const char c = *p;
        const bool isDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (isDigit) {
            // The 0x20 bit folds capitals to lower case: in "5C", 'C' gives 12 and value becomes 5
            // * 16 + 12 = 92.
            value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            ++digits;
        } else {
            if (digits > 0)
                bytes += static_cast<char>(value);
            value = 0;
            digits = 0;
            // Tested only after the flush above, so the last byte needs no separator behind it.
            if (c == 0)
                break;
        }
    }
    return bytes;
}

inline std::string showHex(const std::string& bytes)
{
    std::string shown;
    // Exactly a space, two digits and the terminating null.
    char cell[4];
    // Unsigned, since a negative char would print as more than two digits.
    for (unsigned char b : bytes) {
        std::snprintf(cell, sizeof cell, shown.empty() ? "%02X" : " %02X", b);
        shown += cell;
    }
    return shown.empty() ? "(empty)" : shown;
}
