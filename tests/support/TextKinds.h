// Seeded random texts of the three kinds the conversion meets (Japanese
// prose, program source with Japanese in literals and comments, ASCII-only
// source) and a byte soup rich in the bytes that take part in decisions.
#pragma once

#include <random>
#include <string>

namespace textkinds {

enum Kind { prose, code, ascii, soup };

// Characters in code page 932: 表 ソ 能 have trail byte 0x5C, 示 and の do not.
inline const char* const kJapanese[] = {"\x95\x5C", "\x83\x5C", "\x94\x5C", "\x8E\xA6",
                                        "\x82\xCC", "\x82\xF0", "\x93\xFA", "\x96\x7B",
                                        "\x8C\xEA", "\x81\x42", "\xE0\x40", "\xFC\xFC"};

inline std::string japanese(std::mt19937& rng, int chars)
{
    std::uniform_int_distribution<int> pick(0, 11);
    std::string s;
    for (int k = 0; k < chars; ++k)
        s += kJapanese[pick(rng)];
    return s;
}

inline std::string line(std::mt19937& rng, Kind kind)
{
    std::uniform_int_distribution<int> shape(0, 7), len(1, 12);
    if (kind == prose)
        return japanese(rng, len(rng) * 2) + "\x81\x42\r\n";
    const bool jp = kind == code;
    switch (shape(rng)) {
    case 0: return "    printf(\"" + (jp ? japanese(rng, len(rng)) : std::string("value")) + "\\n\", x);\r\n";
    case 1: return "    // " + (jp ? japanese(rng, len(rng)) : std::string("it's a note")) + "\r\n";
    case 2: return "    $m = '" + (jp ? japanese(rng, len(rng)) : std::string("text")) + "' . $b;\r\n";
    case 3: return "    path = \"C:\\\\data\\\\file.txt\";\r\n";
    case 4: return "    if (count > total) { count = total + 17; }\r\n";
    default: return "    for (int i = 0; i < size; ++i) buffer[i] = 0;\r\n";
    }
}

inline std::string soupText(std::mt19937& rng, size_t n)
{
    static const unsigned char bytes[] = {0x22, 0x27, 0x5C, 0x5C, 0x95, 0x83, 0x81, 0x9F,
                                          0xE0, 0xFC, 0xFD, 0x7F, 0x40, 0x0A, 0x00, 0xA1};
    std::uniform_int_distribution<int> pick(0, 19), any(0, 255);
    std::string s(n, '\0');
    for (char& c : s) {
        const int k = pick(rng);
        c = static_cast<char>(k < 16 ? bytes[k] : any(rng));
    }
    return s;
}

// About n bytes of the kind (exactly n for soup; whole lines otherwise).
inline std::string text(std::mt19937& rng, Kind kind, size_t n)
{
    if (kind == soup)
        return soupText(rng, n);
    std::string s;
    while (s.size() < n)
        s += line(rng, kind);
    return s;
}

}  // namespace textkinds
