// The tests behind the refusal: marks and declarations in the head of the
// text, UTF-8 validity and the NUL bytes of UTF-16 and UTF-32 over every
// byte taken.
#include "filter/Refusal.h"

#include <cstring>

namespace {

bool startsWith(const unsigned char* p, size_t n, const char* prefix)
{
    const size_t k = std::strlen(prefix);
    return n >= k && std::memcmp(p, prefix, k) == 0;
}

char lower(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\f'; }

bool isNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// The names under which Python, Ruby, PHP and Perl know Shift-JIS and its
// Microsoft and later variants, lower case with '-', '_' and '.' left out.
bool namesShiftJis(const unsigned char* p, size_t n)
{
    static const char* const names[] = {
        "shiftjis", "sjis", "xsjis", "csshiftjis", "mskanji", "cp932", "ms932", "932",
        "windows31j", "cswindows31j", "sjiswin", "sjisopen", "sjismac", "macjapanese", "pck",
        "shiftjis2004", "sjis2004", "shiftjisx0213", "sjisx0213", "sjisdocomo", "sjiskddi",
        "sjissoftbank", "cp943", "cp943c", "ibm943",
    };
    char folded[32];
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '-' || p[i] == '_' || p[i] == '.')
            continue;
        if (k + 1 == sizeof folded)
            return false;
        folded[k++] = lower(p[i]);
    }
    folded[k] = 0;
    for (const char* name : names)
        if (std::strcmp(folded, name) == 0)
            return true;
    return false;
}

// The length of the encoding name at p (name bytes only).
size_t nameLength(const unsigned char* p, size_t n)
{
    size_t k = 0;
    while (k < n && isNameByte(p[k]))
        ++k;
    return k;
}

size_t skipBlanks(const unsigned char* p, size_t n, size_t at)
{
    while (at < n && (isBlank(p[at]) || p[at] == '\r' || p[at] == '\n'))
        ++at;
    return at;
}

// Case-insensitive match of word at p[at]; returns the offset after it or 0.
size_t matchWord(const unsigned char* p, size_t n, size_t at, const char* word)
{
    for (; *word; ++word, ++at)
        if (at >= n || lower(p[at]) != *word)
            return 0;
    return at;
}

// A Python or Ruby coding comment: '#' first on the line (after blanks),
// then "coding" followed by ':' or '=' somewhere on it, as in "# coding:
// cp932", "# -*- coding: sjis -*-", "# vim: set fileencoding=cp932 :".
// Returns whether the line declares an encoding; shiftJis tells which.
bool codingComment(const unsigned char* line, size_t n, bool& shiftJis)
{
    size_t at = 0;
    while (at < n && isBlank(line[at]))
        ++at;
    if (at == n || line[at] != '#')
        return false;
    for (; at + 7 <= n; ++at) {
        const size_t after = matchWord(line, n, at, "coding");
        if (after == 0 || after >= n || (line[after] != ':' && line[after] != '='))
            continue;
        size_t name = after + 1;
        while (name < n && isBlank(line[name]))
            ++name;
        const size_t k = nameLength(line + name, n - name);
        if (k == 0)
            continue;
        shiftJis = namesShiftJis(line + name, k);
        return true;
    }
    return false;
}

// The name after an opening quote at p[at] (or a bare one), and whether it
// names Shift-JIS.
bool quotedShiftJis(const unsigned char* p, size_t n, size_t at)
{
    if (at < n && (p[at] == '\'' || p[at] == '"'))
        ++at;
    return namesShiftJis(p + at, nameLength(p + at, n - at));
}

}  // namespace

const char* describeRefusal(Refusal refusal)
{
    switch (refusal) {
    case Refusal::none: return "plain Shift-JIS or ASCII";
    case Refusal::utf8Mark: return "starts with a UTF-8 byte-order mark";
    case Refusal::utf16leMark: return "starts with a UTF-16LE byte-order mark";
    case Refusal::utf16beMark: return "starts with a UTF-16BE byte-order mark";
    case Refusal::utf32leMark: return "starts with a UTF-32LE byte-order mark";
    case Refusal::utf32beMark: return "starts with a UTF-32BE byte-order mark";
    case Refusal::utf16le: return "looks like UTF-16LE text (NUL bytes) without a byte-order mark";
    case Refusal::utf16be: return "looks like UTF-16BE text (NUL bytes) without a byte-order mark";
    case Refusal::utf32le: return "looks like UTF-32LE text without a byte-order mark";
    case Refusal::utf32be: return "looks like UTF-32BE text without a byte-order mark";
    case Refusal::utf8: return "is valid UTF-8 with characters beyond ASCII, not Shift-JIS";
    case Refusal::codingLine:
        return "declares a Shift-JIS encoding on its coding line, so Python or Ruby decodes it itself";
    case Refusal::phpDeclare:
        return "declares a Shift-JIS encoding with declare(encoding=...), so PHP decodes it itself";
    case Refusal::perlUseEncoding:
        return "declares a Shift-JIS encoding with 'use encoding', so Perl decodes it itself";
    }
    return "";
}

// Text as UTF-16 carries it: no NUL character, no control character but
// tab, line ends and form feed, surrogates only in pairs, no U+FFFE or
// U+FFFF. Random bytes, or Shift-JIS read two at a time, fail soon.
void RefusalCheck::Utf16Text::take(unsigned unit)
{
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    const bool control = (unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\f' &&
                          unit != '\r') || (unit >= 0x7F && unit < 0xA0);
    if (control || unit >= 0xFFFE || low != highSurrogate)
        valid = false;
    highSurrogate = high;
}

void RefusalCheck::take(const unsigned char* bytes, size_t n)
{
    if (headLength_ < kRefusalHead) {
        const size_t k = n < kRefusalHead - headLength_ ? n : kRefusalHead - headLength_;
        std::memcpy(head_ + headLength_, bytes, k);
        headLength_ += k;
    }
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = bytes[i];
        const uint64_t at = length_ + i;
        if (b == 0)
            ++((at & 1) ? nulOdd_ : nulEven_);
        unit_[at & 3] = b;
        if (at & 1) {
            const unsigned first = unit_[(at - 1) & 3];
            utf16le_.take(first | unsigned(b) << 8);
            utf16be_.take(first << 8 | b);
        }
        if ((at & 3) == 3) {
            ++units_;
            const bool zero = (unit_[0] | unit_[1] | unit_[2] | unit_[3]) == 0;
            // Code points up to U+10FFFF: the top byte zero, the next at most 0x10.
            if (!zero && unit_[3] == 0 && unit_[2] <= 0x10)
                ++unitsLe_;
            if (!zero && unit_[0] == 0 && unit_[1] <= 0x10)
                ++unitsBe_;
        }
        if (!utf8Valid_)
            continue;
        // UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates,
        // nothing above U+10FFFF.
        if (owed_ > 0) {
            if (b < low_ || b > high_) {
                utf8Valid_ = false;
                continue;
            }
            low_ = 0x80;
            high_ = 0xBF;
            --owed_;
        } else if (b >= 0x80) {
            multiByte_ = true;
            if (b >= 0xC2 && b <= 0xDF) {
                owed_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                owed_ = 2;
                low_ = b == 0xE0 ? 0xA0 : 0x80;
                high_ = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                owed_ = 3;
                low_ = b == 0xF0 ? 0x90 : 0x80;
                high_ = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                utf8Valid_ = false;
            }
        }
    }
    length_ += n;
}

Refusal RefusalCheck::decide(bool complete) const
{
    const unsigned char* h = head_;
    const size_t n = headLength_;
    // The four-byte marks first: FF FE 00 00 also begins with FF FE.
    if (n >= 4 && std::memcmp(h, "\xFF\xFE\0\0", 4) == 0)
        return Refusal::utf32leMark;
    if (n >= 4 && std::memcmp(h, "\0\0\xFE\xFF", 4) == 0)
        return Refusal::utf32beMark;
    if (startsWith(h, n, "\xEF\xBB\xBF"))
        return Refusal::utf8Mark;
    if (startsWith(h, n, "\xFF\xFE"))
        return Refusal::utf16leMark;
    if (startsWith(h, n, "\xFE\xFF"))
        return Refusal::utf16beMark;

    // Every complete unit a character of UTF-32; Shift-JIS text has no run
    // of NUL bytes at all.
    if (units_ > 0 && unitsLe_ == units_)
        return Refusal::utf32le;
    if (units_ > 0 && unitsBe_ == units_)
        return Refusal::utf32be;
    // UTF-16 puts a NUL beside every ASCII character, so a text with line
    // ends has them in plenty; Shift-JIS text has none, or a stray one.
    // One NUL in 64 bytes is well below the line ends of any UTF-16 text.
    // The NULs must favour one side, the high bytes of ASCII characters, and
    // the text must read as UTF-16 in that byte order (a pair cut at the
    // end of a head may go on behind it).
    const uint64_t nuls = nulEven_ + nulOdd_;
    if (nuls * 64 >= length_ && nulOdd_ != nulEven_ && !(complete && (length_ & 1))) {
        const bool little = nulOdd_ >= nulEven_;
        const Utf16Text& text = little ? utf16le_ : utf16be_;
        if (text.valid && (!complete || !text.highSurrogate))
            return little ? Refusal::utf16le : Refusal::utf16be;
    }

    // A sequence cut at the end of the head may go on behind it.
    if (utf8Valid_ && multiByte_ && (owed_ == 0 || !complete))
        return Refusal::utf8;
    return declaration();
}

Refusal RefusalCheck::declaration() const
{
    const unsigned char* h = head_;
    const size_t n = headLength_;
    // Lines 1 and 2: the first that declares an encoding decides.
    size_t start = 0;
    for (int line = 0; line < 2 && start < n; ++line) {
        const void* nl = std::memchr(h + start, '\n', n - start);
        const size_t end = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - h) : n;
        bool shiftJis = false;
        if (codingComment(h + start, end - start, shiftJis))
            return shiftJis ? Refusal::codingLine : Refusal::none;
        start = end + 1;
    }
    for (size_t at = 0; at < n; ++at) {
        // declare ( encoding = 'NAME' ), keywords in any case.
        size_t k = matchWord(h, n, at, "declare");
        if (k != 0 && (at == 0 || !isNameByte(h[at - 1]))) {
            k = skipBlanks(h, n, k);
            if (k < n && h[k] == '(') {
                k = matchWord(h, n, skipBlanks(h, n, k + 1), "encoding");
                if (k != 0) {
                    k = skipBlanks(h, n, k);
                    if (k < n && h[k] == '=' && quotedShiftJis(h, n, skipBlanks(h, n, k + 1)))
                        return Refusal::phpDeclare;
                }
            }
        }
        // use encoding 'NAME' (or qw(NAME)) at the start of a line.
        size_t lineStart = at;
        while (lineStart > 0 && isBlank(h[lineStart - 1]))
            --lineStart;
        if (lineStart != 0 && h[lineStart - 1] != '\n')
            continue;
        k = matchWord(h, n, at, "use");
        if (k == 0 || k >= n || !isBlank(h[k]))
            continue;
        k = matchWord(h, n, skipBlanks(h, n, k), "encoding");
        if (k == 0 || k >= n || !isBlank(h[k]))
            continue;
        k = skipBlanks(h, n, k);
        if (matchWord(h, n, k, "qw(") != 0)
            k = skipBlanks(h, n, k + 3);
        if (quotedShiftJis(h, n, k))
            return Refusal::perlUseEncoding;
    }
    return Refusal::none;
}

Refusal refusalOf(const unsigned char* bytes, size_t n, bool complete)
{
    RefusalCheck check;
    check.take(bytes, n);
    return check.decide(complete);
}
