// Whether a text is made of the characters one double-byte encoding
// assigns: code page 932 and Shift_JIS-2004, EUC-JP, GBK, Big5. Portable:
// it only looks at bytes handed to it.
#pragma once

#include <cstddef>

enum class MultiByte {
    cp932,
    shiftJis2004,  // JIS X 0213; its text is tested with code page 932's codes too
    eucJp,
    gbk,
    big5,
};

// Whether the encoding assigns the two-byte code LEAD << 8 | TRAIL (for
// EUC-JP's JIS X 0212, the pair after 0x8F: eucJp0212 true). Code page 932
// without its user-defined area F040-F9FC, which it leaves to each user's
// font; Shift_JIS-2004 in its plane 1 (leads up to 0xEF).
bool assignsCode(MultiByte encoding, unsigned code, bool eucJp0212 = false);

// Whether every character of the bytes is one the encoding assigns: ASCII,
// code page 932's half-width katakana, and the assigned codes. complete:
// the bytes are a whole text (else a character cut at their end counts).
bool isTextOf(MultiByte encoding, const unsigned char* bytes, size_t n, bool complete);

// Whether text of EUC-JP, GBK or Big5 (valid, by isTextOf) holds a
// character of two bytes whose lead is in [leadFirst, leadLast] and trail in
// [trailFirst, trailLast]: kana in EUC-JP, say, which Chinese text hardly
// has, or GB2312's characters in GBK, which Chinese text is written in.
bool holdsPairIn(MultiByte encoding, const unsigned char* bytes, size_t n, unsigned leadFirst,
                 unsigned leadLast, unsigned trailFirst, unsigned trailLast);
