// The filter's refusal of text that the conversion would damage: text that
// is not plain Shift-JIS (a byte-order mark, UTF-16 or UTF-32, UTF-8 with
// characters beyond ASCII, EUC-JP, GBK or Big5) or that declares Shift-JIS
// to a language that then decodes it itself. Portable: it only looks at
// bytes handed to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/Language.h"

enum class Refusal {
    none,
    utf8Mark,
    utf16leMark,
    utf16beMark,
    utf32leMark,
    utf32beMark,
    utf16le,
    utf16be,
    utf32le,
    utf32be,
    utf8,
    eucJp,
    gbk,
    big5,
    codingLine,       // Python or Ruby, line 1 or 2
    phpDeclare,       // declare(encoding=...)
    perlUseEncoding,  // use encoding ...
};

// The reason as the filter's message gives it.
const char* describeRefusal(Refusal refusal);

// The head of a text that marks and declarations are looked for in: they
// stand at its start (a mark at byte 0, a coding line on line 1 or 2, PHP's
// declare as the first statement, Perl's pragmas at the top), and the first
// read of a stream fills exactly this much before anything is written.
constexpr size_t kRefusalHead = 64 * 1024;

// Takes a text in pieces, in order, and decides at the end. The first
// kRefusalHead bytes are the head; every byte counts for the UTF-8 and the
// UTF-16/32 tests, so a decision over the whole text is exact and one over
// the head alone is as good as the head shows.
class RefusalCheck {
public:
    void take(const unsigned char* bytes, size_t n);

    // complete: every byte of the text was taken (else only a head of it,
    // and a character cut at its end still counts as valid). language: the
    // text's, by languageOf; a declaration counts only for the language
    // that honours it, and in a text of unknown language for any.
    Refusal decide(bool complete, Language language) const;

private:
    Refusal otherEncoding(bool headComplete) const;
    Refusal declaration(Language language) const;

    unsigned char head_[kRefusalHead];
    size_t headLength_ = 0;
    uint64_t length_ = 0;
    // Whether the 2-byte units so far are UTF-16 text in one byte order.
    struct Utf16Text {
        bool valid = true;
        bool highSurrogate = false;  // the last unit opened a pair
        void take(unsigned unit);
    };

    // NUL bytes at even and odd offsets; complete 4-byte units of the form
    // of UTF-32LE and UTF-32BE text (the two high bytes zero).
    uint64_t nulEven_ = 0, nulOdd_ = 0;
    Utf16Text utf16le_, utf16be_;
    uint64_t units_ = 0, unitsLe_ = 0, unitsBe_ = 0;
    unsigned char unit_[4] = {};
    // UTF-8: continuation bytes still owed, and the range of the next one.
    unsigned owed_ = 0;
    unsigned char low_ = 0x80, high_ = 0xBF;
    bool utf8Valid_ = true;
    bool multiByte_ = false;
    // Of the UTF-8 characters: the first byte of an open two-byte one; any
    // of three or four bytes; any of two bytes that Japanese text does not
    // hold (see heldByJapaneseText).
    unsigned char lead_ = 0;
    bool utf8Wide_ = false;
    bool utf8Foreign_ = false;
};

// The decision over one buffer.
Refusal refusalOf(const unsigned char* bytes, size_t n, bool complete, Language language);
