// Shell snippets for the tests written readably: 表 and ソ in the source
// (UTF-8) stand for their code page 932 bytes, 95 5C and 83 5C, the two
// characters whose trail byte is the backslash; every other byte stays.
#pragma once

#include <string>

inline std::string sjisText(const std::string& utf8)
{
    static const struct {
        const char* utf8;
        const char* sjis;
    } kCharacters[] = {{"\xE8\xA1\xA8", "\x95\x5C"}, {"\xE3\x82\xBD", "\x83\x5C"}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        bool replaced = false;
        for (const auto& c : kCharacters)
            if (utf8.compare(i, 3, c.utf8) == 0) {
                out += c.sjis;
                i += 3;
                replaced = true;
                break;
            }
        if (!replaced)
            out += utf8[i++];
    }
    return out;
}
