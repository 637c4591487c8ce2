// The tests behind the refusal: marks and declarations in the head of the
// text, UTF-8 validity and the NUL bytes of UTF-16 and UTF-32 over every
// byte taken.
#include "filter/Refusal.h"

#include <cstring>

#include "filter/MultiByte.h"

namespace {

// The characters of two UTF-8 bytes that Japanese text holds: Latin-1's
// symbols and letters and Latin Extended-A (foreign names, romanized
// Japanese with macrons), and the Greek and Cyrillic letters of JIS X
// 0208. Not C1 controls, IPA, combining marks, other Greek and Cyrillic,
// Armenian, Hebrew, Arabic and the rest.
bool heldByJapaneseText(unsigned cp)
{
    return (cp >= 0xA0 && cp <= 0x17F) || (cp >= 0x391 && cp <= 0x3A9) ||
           (cp >= 0x3B1 && cp <= 0x3C9) || cp == 0x401 || (cp >= 0x410 && cp <= 0x44F) ||
           cp == 0x451;
}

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

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Case-insensitive equality of the name p[0..n) with word.
bool sameFolded(const unsigned char* p, size_t n, const char* word)
{
    for (size_t i = 0; i < n; ++i, ++word)
        if (*word == 0 || lower(p[i]) != *word)
            return false;
    return *word == 0;
}

bool inList(const unsigned char* p, size_t n, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (sameFolded(p, n, names[i]))
            return true;
    return false;
}

// Each language's names for Shift-JIS and its variants, as the language's
// own lookup takes them: the names and aliases of its codecs, matched the
// way it matches them. Lower case.

// Python: lower case, each run of characters other than letters, digits
// and '.' as one '_', none at either end; then the name or, with '.' as
// '_', an alias of the codecs shift_jis, cp932, shift_jis_2004 and
// shift_jisx0213 (encodings.aliases).
bool pythonNamesShiftJis(const unsigned char* p, size_t n)
{
    static const char* const names[] = {
        "shift_jis", "csshiftjis", "shiftjis", "sjis", "s_jis", "x_mac_japanese",
        "cp932", "932", "ms932", "mskanji", "ms_kanji",
        "shift_jis_2004", "shiftjis2004", "sjis_2004", "s_jis_2004",
        "shift_jisx0213", "shiftjisx0213", "sjisx0213", "s_jisx0213",
    };
    char normal[40];
    size_t k = 0;
    bool gap = false;
    for (size_t i = 0; i < n; ++i) {
        const char c = lower(p[i]);
        if (!isWordByte(p[i]) && c != '.') {
            gap = true;
            continue;
        }
        if (c == '_') {
            gap = true;
            continue;
        }
        if (k + 2 >= sizeof normal)
            return false;
        if (gap && k > 0)
            normal[k++] = '_';
        normal[k++] = c;
        gap = false;
    }
    const auto* folded = reinterpret_cast<const unsigned char*>(normal);
    if (inList(folded, k, names, sizeof names / sizeof names[0]))
        return true;
    for (size_t i = 0; i < k; ++i)
        if (normal[i] == '.')
            normal[i] = '_';
    return inList(folded, k, names, sizeof names / sizeof names[0]);
}

// Ruby: any case, the names of Shift_JIS, Windows-31J, MacJapanese and the
// phone carriers' variants (Encoding.name_list).
bool rubyNamesShiftJis(const unsigned char* p, size_t n)
{
    static const char* const names[] = {
        "shift_jis", "windows-31j", "cp932", "cswindows31j", "sjis", "pck",
        "macjapanese", "macjapan", "sjis-docomo", "sjis-kddi", "sjis-softbank",
    };
    return inList(p, n, names, sizeof names / sizeof names[0]);
}

// PHP (mbstring): any case, the names, MIME names and aliases of its
// Shift-JIS encodings (mb_list_encodings, mb_encoding_aliases).
bool phpNamesShiftJis(const unsigned char* p, size_t n)
{
    static const char* const names[] = {
        "sjis", "x-sjis", "shift-jis", "shift_jis",
        "cp932", "ms932", "windows-31j", "ms_kanji",
        "sjis-win", "sjis-ms", "sjis-open",
        "sjis-mac", "macjapanese", "x-mac-japanese",
        "sjis-2004", "sjis2004", "shift_jis-2004",
        "sjis-mobile#docomo", "sjis-docomo", "shift_jis-imode", "x-sjis-emoji-docomo",
        "sjis-mobile#kddi", "sjis-kddi", "shift_jis-kddi", "x-sjis-emoji-kddi",
        "sjis-mobile#softbank", "sjis-softbank", "shift_jis-softbank", "x-sjis-emoji-softbank",
    };
    return inList(p, n, names, sizeof names / sizeof names[0]);
}

// Whether word starts at p[at] at a word boundary of Perl's regexes.
bool wordAt(const unsigned char* p, size_t n, size_t at, const char* word)
{
    if (at > 0 && isWordByte(p[at - 1]))
        return false;
    const size_t k = std::strlen(word);
    return at + k <= n && sameFolded(p + at, k, word);
}

bool endsWith(const unsigned char* p, size_t n, const char* word)
{
    const size_t k = std::strlen(word);
    return n >= k && sameFolded(p + n - k, k, word);
}

// Perl (Encode::find_encoding), on the name without its white space: any
// case, shiftjis, cp932 and MacJapanese, and the patterns of Encode::Alias
// that lead to them: /\bshift.*jis$/, /\bsjis$/, /\bwindows-31j$/,
// /\b(?:cp|ibm|ms|windows)[-_ ]?932$/, /^(?:x[_-])?mac[_-]japanese$/; and
// last, a name of two parts between '_' tried again with '-' there.
bool perlMatchesShiftJis(const unsigned char* p, size_t n)
{
    static const char* const names[] = {"shiftjis", "cp932", "macjapanese"};
    if (inList(p, n, names, sizeof names / sizeof names[0]))
        return true;
    if (endsWith(p, n, "jis"))
        for (size_t at = 0; at + 8 <= n; ++at)
            if (wordAt(p, n, at, "shift"))
                return true;
    if ((n >= 4 && wordAt(p, n, n - 4, "sjis")) || (n >= 11 && wordAt(p, n, n - 11, "windows-31j")))
        return true;
    if (endsWith(p, n, "932")) {
        size_t at = n - 3;
        if (at > 0 && (p[at - 1] == '-' || p[at - 1] == '_'))
            --at;
        static const char* const prefixes[] = {"cp", "ibm", "ms", "windows"};
        for (const char* prefix : prefixes) {
            const size_t k = std::strlen(prefix);
            if (at >= k && wordAt(p, n, at - k, prefix))
                return true;
        }
    }
    size_t at = 0;
    if (n >= 2 && lower(p[0]) == 'x' && (p[1] == '_' || p[1] == '-'))
        at = 2;
    return n == at + 12 && sameFolded(p + at, 3, "mac") && (p[at + 3] == '_' || p[at + 3] == '-') &&
           sameFolded(p + at + 4, 8, "japanese");
}

bool perlNamesShiftJis(const unsigned char* p, size_t n)
{
    unsigned char name[64] = {};
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (isBlank(p[i]) || p[i] == '\r' || p[i] == '\n')
            continue;
        if (k == sizeof name)
            return false;
        name[k++] = p[i];
    }
    if (perlMatchesShiftJis(name, k))
        return true;
    // ^([^_]+)_+([^_]*)$ as "$1-$2"
    size_t first = 0;
    while (first < k && name[first] != '_')
        ++first;
    size_t second = first;
    while (second < k && name[second] == '_')
        ++second;
    if (first == 0 || first == k)
        return false;
    for (size_t i = second; i < k; ++i)
        if (name[i] == '_')
            return false;
    unsigned char joined[64] = {};
    std::memcpy(joined, name, first);
    joined[first] = '-';
    std::memcpy(joined + first + 1, name + second, k - second);
    return perlMatchesShiftJis(joined, first + 1 + k - second);
}

// The length of an encoding name on a coding line at p.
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

// A coding comment: '#' first on the line (after blanks), then "coding"
// followed by ':' or '=' somewhere on it, as in "# coding: cp932", "# -*-
// coding: sjis -*-", "# vim: set fileencoding=cp932 :". Python takes
// "coding" in lower case with the separator right after it; Ruby in any
// case, blanks before the separator too ("# -*- coding : sjis -*-").
// Returns whether the line declares an encoding; shiftJis tells which.
bool codingComment(const unsigned char* line, size_t n, bool ruby, bool& shiftJis)
{
    size_t at = 0;
    while (at < n && isBlank(line[at]))
        ++at;
    if (at == n || line[at] != '#')
        return false;
    for (; at + 7 <= n; ++at) {
        size_t after = ruby ? matchWord(line, n, at, "coding")
                            : (std::memcmp(line + at, "coding", 6) == 0 ? at + 6 : 0);
        if (after == 0)
            continue;
        while (ruby && after < n && isBlank(line[after]))
            ++after;
        if (after >= n || (line[after] != ':' && line[after] != '='))
            continue;
        size_t name = after + 1;
        while (name < n && isBlank(line[name]))
            ++name;
        const size_t k = nameLength(line + name, n - name);
        if (k == 0)
            continue;
        shiftJis = ruby ? rubyNamesShiftJis(line + name, k) : pythonNamesShiftJis(line + name, k);
        return true;
    }
    return false;
}

// Line 1 or 2 of the head, without its line end; false past the end.
bool lineOf(const unsigned char* h, size_t n, int number, size_t& start, size_t& length)
{
    start = 0;
    for (int line = 1;; ++line) {
        const void* nl = std::memchr(h + start, '\n', n - start);
        const size_t end = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - h) : n;
        if (line == number) {
            length = end - start;
            return start < n || (line == 1 && n == 0);
        }
        if (!nl)
            return false;
        start = end + 1;
    }
}

// Python's coding line: line 1, or line 2 after a blank or comment line 1.
bool pythonDeclaresShiftJis(const unsigned char* h, size_t n)
{
    size_t start = 0, length = 0;
    for (int line = 1; line <= 2 && lineOf(h, n, line, start, length); ++line) {
        bool shiftJis = false;
        if (codingComment(h + start, length, false, shiftJis))
            return shiftJis;
        size_t at = start;
        while (at < start + length && isBlank(h[at]))
            ++at;
        if (at < start + length && h[at] != '#' && h[at] != '\r')
            return false;
    }
    return false;
}

// Ruby's magic comment: line 1, or line 2 after a #! line.
bool rubyDeclaresShiftJis(const unsigned char* h, size_t n)
{
    size_t start = 0, length = 0;
    const int line = startsWith(h, n, "#!") ? 2 : 1;
    bool shiftJis = false;
    return lineOf(h, n, line, start, length) && codingComment(h + start, length, true, shiftJis) &&
           shiftJis;
}

// The name in a quoted string at p[at] ('...' or "..."), or a bare one;
// returns the offset after it.
size_t quotedName(const unsigned char* p, size_t n, size_t at, size_t& name, size_t& length)
{
    if (at < n && (p[at] == '\'' || p[at] == '"')) {
        const void* close = std::memchr(p + at + 1, p[at], n - at - 1);
        name = at + 1;
        if (!close) {
            length = 0;
            return n;
        }
        length = static_cast<size_t>(static_cast<const unsigned char*>(close) - p) - name;
        return name + length + 1;
    }
    name = at;
    length = nameLength(p + at, n - at);
    return at + length;
}

// declare(NAME=VALUE, ...) at p[at] with an encoding directive naming
// Shift-JIS, as in declare(strict_types=1, encoding='SJIS'); keywords in
// any case.
bool phpDeclaresShiftJisAt(const unsigned char* h, size_t n, size_t at)
{
    size_t k = matchWord(h, n, at, "declare");
    if (k == 0 || (at > 0 && isNameByte(h[at - 1])))
        return false;
    k = skipBlanks(h, n, k);
    if (k >= n || h[k] != '(')
        return false;
    for (k = skipBlanks(h, n, k + 1); k < n; k = skipBlanks(h, n, k + 1)) {
        const size_t key = k;
        while (k < n && isWordByte(h[k]))
            ++k;
        const bool encoding = k - key == 8 && sameFolded(h + key, 8, "encoding");
        k = skipBlanks(h, n, k);
        if (k >= n || h[k] != '=')
            return false;
        size_t name = 0, length = 0;
        k = skipBlanks(h, n, quotedName(h, n, skipBlanks(h, n, k + 1), name, length));
        if (encoding)
            return phpNamesShiftJis(h + name, length);
        if (k >= n || h[k] != ',')
            return false;
    }
    return false;
}

// use encoding NAME at the start of a line at p[at], NAME as 'cp932',
// "cp932", q(cp932), qw(cp932) or any of them in parentheses, e.g.
// use encoding ('cp932', Filter => 1).
bool perlUsesShiftJisAt(const unsigned char* h, size_t n, size_t at)
{
    size_t lineStart = at;
    while (lineStart > 0 && isBlank(h[lineStart - 1]))
        --lineStart;
    if (lineStart != 0 && h[lineStart - 1] != '\n')
        return false;
    size_t k = matchWord(h, n, at, "use");
    if (k == 0 || k >= n || !isBlank(h[k]))
        return false;
    k = matchWord(h, n, skipBlanks(h, n, k), "encoding");
    if (k == 0 || k >= n || isNameByte(h[k]))
        return false;
    k = skipBlanks(h, n, k);
    if (k < n && h[k] == '(')
        k = skipBlanks(h, n, k + 1);
    // q and qw with any delimiter: the name runs to the first blank or
    // the closing delimiter.
    const size_t quoteWord = matchWord(h, n, k, "qw") ? k + 2 : matchWord(h, n, k, "q") ? k + 1 : 0;
    if (quoteWord != 0 && quoteWord < n && !isNameByte(h[quoteWord]) && !isBlank(h[quoteWord])) {
        const unsigned char open = h[quoteWord];
        const unsigned char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}'
                                  : open == '<' ? '>' : open;
        const size_t name = skipBlanks(h, n, quoteWord + 1);
        size_t end = name;
        while (end < n && h[end] != close && !isBlank(h[end]) && h[end] != '\n')
            ++end;
        return perlNamesShiftJis(h + name, end - name);
    }
    size_t name = 0, length = 0;
    quotedName(h, n, k, name, length);
    return perlNamesShiftJis(h + name, length);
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
    case Refusal::eucJp: return "is valid EUC-JP, not Shift-JIS (code page 932)";
    case Refusal::gbk: return "is valid GBK, not Shift-JIS (code page 932)";
    case Refusal::big5: return "is valid Big5, not Shift-JIS (code page 932)";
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
            if (lead_ != 0 && !heldByJapaneseText(unsigned(lead_ & 0x1F) << 6 | (b & 0x3F)))
                utf8Foreign_ = true;
            lead_ = 0;
        } else if (b >= 0x80) {
            multiByte_ = true;
            utf8Wide_ = utf8Wide_ || b >= 0xE0;
            if (b >= 0xC2 && b <= 0xDF) {
                owed_ = 1;
                lead_ = b;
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

Refusal RefusalCheck::decide(bool complete, Language language) const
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

    const bool headComplete = complete && length_ == headLength_;
    // A sequence cut at the end of the head may go on behind it. Short
    // Shift-JIS text of half-width katakana can form UTF-8 too ("ﾏｲﾅｽ" is
    // CF B2 C5 BD, "ϲŽ"): UTF-8 with no character of three or four bytes,
    // so nothing Japanese, and one at least that Japanese text does not
    // hold, is Shift-JIS where it is valid code page 932.
    if (utf8Valid_ && multiByte_ && (owed_ == 0 || !complete) &&
        !(utf8Foreign_ && !utf8Wide_ && isTextOf(MultiByte::cp932, h, n, headComplete)))
        return Refusal::utf8;
    const Refusal other = otherEncoding(headComplete);
    return other != Refusal::none ? other : declaration(language);
}

// Text of another double-byte encoding read as Shift-JIS pairs its bytes
// wrongly, so an ASCII backslash after a character becomes a trail byte.
// Real Shift-JIS decodes as code page 932 with every code assigned; a head
// that does not, but does as EUC-JP, GBK or Big5, is that text. Where it
// is valid in several: EUC-JP with kana (rows 4 and 5, or half-width after
// 0x8E) is Japanese; then GBK, whose text is hardly ever valid Big5 (nor
// Big5's valid GBK); EUC-JP without kana last. GBK assigns nearly every
// pair that Shift-JIS has, so for GBK the text must hold a character of
// GB2312, in which Chinese text is written, and must not be valid
// Shift_JIS-2004 (JIS X 0213 beside code page 932) either.
Refusal RefusalCheck::otherEncoding(bool headComplete) const
{
    const unsigned char* h = head_;
    const size_t n = headLength_;
    if (isTextOf(MultiByte::cp932, h, n, headComplete))
        return Refusal::none;
    const bool eucJp = isTextOf(MultiByte::eucJp, h, n, headComplete);
    if (eucJp && (holdsPairIn(MultiByte::eucJp, h, n, 0xA4, 0xA5, 0xA1, 0xFE) ||
                  holdsPairIn(MultiByte::eucJp, h, n, 0x8E, 0x8E, 0xA1, 0xDF)))
        return Refusal::eucJp;
    if (isTextOf(MultiByte::gbk, h, n, headComplete) &&
        holdsPairIn(MultiByte::gbk, h, n, 0xA1, 0xF7, 0xA1, 0xFE) &&
        !isTextOf(MultiByte::shiftJis2004, h, n, headComplete))
        return Refusal::gbk;
    if (isTextOf(MultiByte::big5, h, n, headComplete))
        return Refusal::big5;
    return eucJp ? Refusal::eucJp : Refusal::none;
}

// A coding line counts for Python and Ruby, declare(encoding=...) for PHP,
// use encoding for Perl; Perl, sh and C read the bytes as they are whatever
// a comment says. A text whose language is not known (standard input, a
// name of no known extension, no #! line) keeps every declaration: a
// coding line that names Shift-JIS is written for a language that honours
// it, most likely Python or Ruby, and the refusal is the safe side.
Refusal RefusalCheck::declaration(Language language) const
{
    const unsigned char* h = head_;
    const size_t n = headLength_;
    const bool unknown = language == Language::unknown;
    if ((unknown || language == Language::python) && pythonDeclaresShiftJis(h, n))
        return Refusal::codingLine;
    if ((unknown || language == Language::ruby) && rubyDeclaresShiftJis(h, n))
        return Refusal::codingLine;
    const bool php = unknown || language == Language::php;
    const bool perl = unknown || language == Language::perl;
    for (size_t at = 0; (php || perl) && at < n; ++at) {
        if (php && phpDeclaresShiftJisAt(h, n, at))
            return Refusal::phpDeclare;
        if (perl && perlUsesShiftJisAt(h, n, at))
            return Refusal::perlUseEncoding;
    }
    return Refusal::none;
}

Refusal refusalOf(const unsigned char* bytes, size_t n, bool complete, Language language)
{
    RefusalCheck check;
    check.take(bytes, n);
    return check.decide(complete, language);
}
