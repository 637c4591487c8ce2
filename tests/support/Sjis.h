// Test texts written with a few Japanese characters as they read, turned
// into their code page 932 bytes: 表 ソ 十 能 予 (trail byte 0x5C) and 示
// (trail byte 0xA6). Every other byte stays as it is, so a table shows a
// snippet as its author sees it in a Shift-JIS editor.
#pragma once

#include <cstring>
#include <string>

inline std::string sjis(const std::string& utf8)
{
    static const struct {
        const char* utf8;
        const char* cp932;
    } kCharacters[] = {
        {"\xE8\xA1\xA8", "\x95\x5C"}, {"\xE3\x82\xBD", "\x83\x5C"}, {"\xE5\x8D\x81", "\x8F\x5C"},
        {"\xE8\x83\xBD", "\x94\x5C"}, {"\xE4\xBA\x88", "\x97\x5C"}, {"\xE7\xA4\xBA", "\x8E\xA6"},
    };
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        bool found = false;
        for (const auto& c : kCharacters)
            if (utf8.compare(i, 3, c.utf8) == 0) {
                out += c.cp932;
                i += 3;
                found = true;
                break;
            }
        if (!found)
            out += utf8[i++];
    }
    return out;
}
