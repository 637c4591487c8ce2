// The worked examples of the conversion, shared by the tests of the core
// and of the filter: bytes in hexadecimal, the mode, the expected bytes and
// the quote state at the end of the text.
#pragma once

#include <ostream>

#include "convert/BackslashEscape.h"

namespace examples {

struct Example {
    const char* what;
    const char* input;
    bool everywhere;
    const char* output;
    QuoteState endQuote;
};

inline constexpr QuoteState outside = QuoteState::outside;
inline constexpr QuoteState inSingle = QuoteState::inSingle;
inline constexpr QuoteState inDouble = QuoteState::inDouble;

// 95 5C is 表, 83 5C ソ, 94 5C 能, 8E A6 示, B1 a half-width katakana.
inline const Example table[] = {
    {"hyo between double quotes", "22 95 5C 22", false, "22 95 5C 5C 22", outside},
    {"hyo outside quotes", "95 5C", false, "95 5C", outside},
    {"hyo outside quotes, whole text", "95 5C", true, "95 5C 5C", outside},
    {"so in single quotes, no in double quotes", "27 83 5C 27 20 22 94 5C 22", false,
     "27 83 5C 5C 27 20 22 94 5C 5C 22", outside},
    {"apostrophe inside a double-quoted range", "22 69 74 27 73 20 95 5C 22", false,
     "22 69 74 27 73 20 95 5C 5C 22", outside},
    {"several characters in a row", "22 95 5C 95 5C 8E A6 22", false,
     "22 95 5C 5C 95 5C 5C 8E A6 22", outside},
    {"converted again", "22 95 5C 5C 22", false, "22 95 5C 5C 22", inDouble},
    {"hyo before an escape backslash-n", "22 95 5C 5C 6E 22", false, "22 95 5C 5C 6E 22", outside},
    {"escaped double quote", "5C 22 95 5C 22", false, "5C 22 95 5C 22", inDouble},
    {"two backslashes escape the quote", "22 5C 5C 22 20 95 5C", false,
     "22 5C 5C 22 20 95 5C 5C", inDouble},
    {"half-width katakana and a backslash", "22 B1 5C 22", false, "22 B1 5C 22", inDouble},
    {"lead byte before a double quote", "81 22 95 5C 22", false, "81 22 95 5C 5C 22", outside},
    {"lead byte ends the text", "22 95", false, "22 95", inDouble},
    {"empty text", "", false, "", outside},
    {"empty text, whole text", "", true, "", outside},
    // Edge cases.
    {"lead byte alone at the end, whole text", "95", true, "95", outside},
    {"lead byte before 0x7F", "22 95 7F 5C 22", false, "22 95 7F 5C 22", inDouble},
    {"lead byte before 0x3F", "27 95 3F 27 95 5C", false, "27 95 3F 27 95 5C", outside},
    {"lead byte before 0xFD", "22 FC FD 22 95 5C", true, "22 FC FD 22 95 5C 5C", outside},
    {"lead byte before a single quote opens a range", "E0 27 83 5C", false,
     "E0 27 83 5C 5C", inSingle},
    {"last lead and trail bytes", "22 FC 5C 81 40 E0 5C 9F 5C 22", false,
     "22 FC 5C 5C 81 40 E0 5C 5C 9F 5C 5C 22", outside},
    {"0xA0 and 0xFD are no lead bytes", "22 A0 5C FD 5C 22", false, "22 A0 5C FD 5C 22", inDouble},
    {"double conversion, first time", "22 95 5C 22 20 95 5C 20 22 78 22", false,
     "22 95 5C 5C 22 20 95 5C 20 22 78 22", outside},
    {"double conversion, second time", "22 95 5C 5C 22 20 95 5C 20 22 78 22", false,
     "22 95 5C 5C 22 20 95 5C 5C 20 22 78 22", inDouble},
    {"escaped quote does not close the range", "22 5C 22 95 5C 22", false,
     "22 5C 22 95 5C 5C 22", outside},
    {"single quote in a double range, double quote in a single range",
     "22 27 95 5C 22 27 22 95 5C 27", false, "22 27 95 5C 5C 22 27 22 95 5C 5C 27", outside},
    // "It's 表\nend' 表": the apostrophe opens a range that the next line closes.
    {"apostrophe in running text across lines", "49 74 27 73 20 95 5C 0A 65 6E 64 27 20 95 5C",
     false, "49 74 27 73 20 95 5C 5C 0A 65 6E 64 27 20 95 5C", outside},
    {"trail byte 0x5C escapes no quote", "22 95 5C 22 22 83 5C", false,
     "22 95 5C 5C 22 22 83 5C 5C", inDouble},
    {"dropped backslash escapes the next quote", "22 95 5C 5C 22 95 5C", false,
     "22 95 5C 5C 22 95 5C 5C", inDouble},
    {"added backslash only absorbs one input backslash", "22 95 5C 5C 5C 22", false,
     "22 95 5C 5C 5C 22", inDouble},
    {"NUL is an ordinary byte", "22 00 95 5C 00 22", false, "22 00 95 5C 5C 00 22", outside},
    {"single-byte backslashes never get company", "5C 5C 27 5C 27 5C", true, "5C 5C 27 5C 27 5C",
     outside},
};

// The cases above, and an escape written right after a character, where a
// text known never to have been converted comes out differently: every
// selected character gets its backslash, and a backslash already behind it
// is the author's, escaping the next byte. Worked out by hand from the rules.
inline const Example unconverted[] = {
    // print "表\n";
    {"an escape right after the character", "70 72 69 6E 74 20 22 95 5C 5C 6E 22 3B", false,
     "70 72 69 6E 74 20 22 95 5C 5C 5C 6E 22 3B", outside},
    {"the first example's output once more: its backslash escapes the quote", "22 95 5C 5C 22",
     false, "22 95 5C 5C 5C 22", inDouble},
    {"a backslash after hyo outside quotes, whole text", "95 5C 5C", true, "95 5C 5C 5C", outside},
    {"the author's backslash escapes the next quote", "22 95 5C 5C 22 95 5C", false,
     "22 95 5C 5C 5C 22 95 5C 5C", inDouble},
    // Two backslashes before a quote still escape it: the flag does not toggle.
    {"an escaped backslash before the closing quote", "22 95 5C 5C 5C 22", false,
     "22 95 5C 5C 5C 5C 22", inDouble},
    {"a converted text converted again", "22 95 5C 5C 22 20 95 5C 20 22 78 22", false,
     "22 95 5C 5C 5C 22 20 95 5C 5C 20 22 78 22", inDouble},
};

inline void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.what << (e.everywhere ? " (whole text)" : "");
}

}  // namespace examples
