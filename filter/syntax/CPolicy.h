// C and C++ as a policy of the walk: a character with trail byte 0x5C gets
// a backslash in string and character literals of every prefix (L u u8 U),
// where its 0x5C would escape the byte after it, and nowhere else: not in
// raw strings R"d(...)d", #include names, comments or code. Before the end
// of a line its 0x5C splices the next line onto this one wherever the
// compiler sees it, inside a literal too, and no backslash mends that: it is
// reported and left as it is.
//
// The lexing follows the compiler's phases as far as they decide a range:
// a backslash with only blanks before a line end is taken out first
// (splicing lines, also in literals and comments, but not in raw strings,
// where the compiler takes the splice back), then the tokens: comments,
// literals with their escapes (a literal ends, unterminated, at its line
// end), raw strings with their delimiter, a directive's #include name, and
// the prefixes and digit separators (1'000) that tell a quote's meaning.
// Private to the files that include it (anonymous namespace), for the
// reason ByteLanes.h gives.
#pragma once

#include <stddef.h>

#include "convert/ByteLanes.h"
#include "convert/CharacterWalk.h"
#include "filter/syntax/ScanBytes.h"

namespace {

// What the tokens keep between bytes, after splicing.
struct CTokens {
    enum Context : unsigned char {
        code,
        directiveName,  // after a # that starts a line
        includeWait,    // after #include, before its name
        headerName,     // <...> or "..." after #include
        lineComment,
        blockComment,
        string,
        character,
        rawOpening,  // R" and the delimiter, up to its (
        rawString,
    };
    Context context = code;
    bool afterSlash = false;  // code: a / that a / or * makes a comment
    bool afterStar = false;   // block comment: a * that / ends it
    bool escaping = false;    // literal: a backslash escapes the next byte
    bool lineStart = true;    // code: only blanks since the line began
    // The identifier or number before the next byte: its length (4 for any
    // longer), its last three bytes, and whether it is a number.
    unsigned char wordLength = 0;
    unsigned char word[3] = {};
    bool wordNumber = false;
    // The directive's name, the raw string's delimiter, or the byte that
    // closes a header name.
    unsigned char text[16] = {};
    unsigned char textLength = 0;
    bool textTooLong = false;
    signed char matched = -1;  // raw string: bytes of ")delimiter" seen, -1 none
    unsigned char closer = 0;
};

// What of the tokens a 0x5C and the blanks after it can change.
struct CSpliceMark {
    CTokens::Context context = CTokens::code;
    bool afterSlash = false, afterStar = false, escaping = false, lineStart = false, wordNumber = false;
    unsigned char wordLength = 0;
};

struct CState {
    CTokens tokens;
    // A 0x5C that the compiler sees, and only blanks since: a line end
    // takes them out, and the tokens are again what they were before it.
    bool spliceWaits = false;
    CSpliceMark beforeSplice;
    bool afterSplicedCr = false;  // a splice ended at a CR: an LF after it is that line end's
};

struct CPolicy {
    using State = CState;
    using Tokens = CTokens;
    static constexpr const char* kReported = "C line splice";

    static bool isBlank(unsigned char b) { return b == ' ' || b == '\t' || b == '\f' || b == '\v'; }
    static bool isLineEnd(unsigned char b) { return b == '\n' || b == '\r'; }
    static bool isWordByte(unsigned char b)
    {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '.';
    }

    // --- the identifier or number that a quote follows

    static void endWord(Tokens& t)
    {
        t.wordLength = 0;
        t.wordNumber = false;
    }
    static void takeWordByte(Tokens& t, unsigned char b)
    {
        if (b == '.' && !t.wordNumber) {
            endWord(t);
            return;
        }
        if (t.wordLength == 0)
            t.wordNumber = b >= '0' && b <= '9';
        if (t.wordLength < 4)
            ++t.wordLength;
        t.word[0] = t.word[1];
        t.word[1] = t.word[2];
        t.word[2] = b;
    }
    // R, LR, uR, UR or u8R right before a quote opens a raw string.
    static bool rawPrefix(const Tokens& t)
    {
        if (t.wordNumber || t.word[2] != 'R')
            return false;
        if (t.wordLength == 1)
            return true;
        if (t.wordLength == 2)
            return t.word[1] == 'L' || t.word[1] == 'u' || t.word[1] == 'U';
        return t.wordLength == 3 && t.word[0] == 'u' && t.word[1] == '8';
    }

    // --- the tokens, after splicing

    static void enter(Tokens& t, Tokens::Context context)
    {
        t.context = context;
        t.afterSlash = t.afterStar = t.escaping = false;
        endWord(t);
    }

    static void newLine(Tokens& t)
    {
        enter(t, Tokens::code);
        t.lineStart = true;
    }

    static bool isDirective(const Tokens& t, const char* name)
    {
        size_t k = 0;
        for (; name[k]; ++k)
            if (k >= t.textLength || t.text[k] != static_cast<unsigned char>(name[k]))
                return false;
        return k == t.textLength && !t.textTooLong;
    }

    static void takeInCode(Tokens& t, unsigned char b)
    {
        const bool afterSlash = t.afterSlash;
        const bool lineStart = t.lineStart;
        t.afterSlash = false;
        t.lineStart = lineStart && isBlank(b);
        if (afterSlash && b == '/') {
            enter(t, Tokens::lineComment);
        } else if (afterSlash && b == '*') {
            enter(t, Tokens::blockComment);
        } else if (b == '/') {
            endWord(t);
            t.afterSlash = true;
        } else if (b == '"') {
            const bool raw = rawPrefix(t);
            enter(t, raw ? Tokens::rawOpening : Tokens::string);
            t.textLength = 0;
        } else if (b == '\'' && t.wordLength > 0 && t.wordNumber) {
            // a digit separator, 1'000
        } else if (b == '\'') {
            enter(t, Tokens::character);
        } else if (b == '#' && lineStart) {
            enter(t, Tokens::directiveName);
            t.textLength = 0;
            t.textTooLong = false;
        } else if (isLineEnd(b)) {
            newLine(t);
        } else if (isWordByte(b)) {
            takeWordByte(t, b);
        } else {
            endWord(t);
        }
    }

    static void takeDirectiveName(Tokens& t, unsigned char b)
    {
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
        if (letter) {
            if (t.textLength < sizeof t.text)
                t.text[t.textLength++] = b;
            else
                t.textTooLong = true;
            return;
        }
        if (isBlank(b) && t.textLength == 0)
            return;
        const bool include = isDirective(t, "include") || isDirective(t, "include_next") || isDirective(t, "import");
        t.context = include ? Tokens::includeWait : Tokens::code;
        t.lineStart = false;
        take(t, b);
    }

    static void takeIncludeWait(Tokens& t, unsigned char b)
    {
        if (isBlank(b))
            return;
        if (b == '<' || b == '"') {
            enter(t, Tokens::headerName);
            t.closer = b == '<' ? '>' : '"';
            return;
        }
        t.context = Tokens::code;
        take(t, b);
    }

    static void takeInLiteral(Tokens& t, unsigned char b, unsigned char closer)
    {
        if (t.escaping)
            t.escaping = false;
        else if (b == '\\')
            t.escaping = true;
        else if (b == closer)
            enter(t, Tokens::code);
        else if (isLineEnd(b))
            newLine(t);  // unterminated
    }

    // The delimiter of R"d(, at most 16 bytes of the basic set; any other
    // byte makes it no raw string, read then as an ordinary one.
    static void takeRawOpening(Tokens& t, unsigned char b)
    {
        if (b == '(') {
            t.context = Tokens::rawString;
            t.matched = -1;
            return;
        }
        const bool delimiter = b > ' ' && b < 0x7F && b != ')' && b != '\\';
        if (delimiter && t.textLength < sizeof t.text) {
            t.text[t.textLength++] = b;
            return;
        }
        t.context = Tokens::string;
        takeInLiteral(t, b, '"');
    }

    static void takeRawString(Tokens& t, unsigned char b)
    {
        if (t.matched == t.textLength && b == '"') {
            enter(t, Tokens::code);
            return;
        }
        if (t.matched >= 0 && t.matched < t.textLength && b == t.text[t.matched])
            ++t.matched;
        else
            t.matched = b == ')' ? 0 : -1;
    }

    // One byte as the tokens see it.
    static void take(Tokens& t, unsigned char b)
    {
        switch (t.context) {
        case Tokens::code: takeInCode(t, b); break;
        case Tokens::directiveName: takeDirectiveName(t, b); break;
        case Tokens::includeWait: takeIncludeWait(t, b); break;
        case Tokens::headerName:
            if (b == t.closer)
                enter(t, Tokens::code);
            else if (isLineEnd(b))
                newLine(t);
            break;
        case Tokens::lineComment:
            if (isLineEnd(b))
                newLine(t);
            break;
        case Tokens::blockComment:
            if (t.afterStar && b == '/')
                enter(t, Tokens::code);
            else
                t.afterStar = b == '*';
            break;
        case Tokens::string: takeInLiteral(t, b, '"'); break;
        case Tokens::character: takeInLiteral(t, b, '\''); break;
        case Tokens::rawOpening: takeRawOpening(t, b); break;
        case Tokens::rawString: takeRawString(t, b); break;
        }
    }

    // A double-byte character as the tokens see it: no byte of any token.
    static void takeCharacter(Tokens& t)
    {
        switch (t.context) {
        case Tokens::code:
            t.afterSlash = t.lineStart = false;
            endWord(t);
            break;
        case Tokens::directiveName:
        case Tokens::includeWait:
            t.context = Tokens::code;
            t.lineStart = false;
            endWord(t);
            break;
        case Tokens::rawOpening:
            t.context = Tokens::string;
            t.escaping = false;
            break;
        case Tokens::rawString: t.matched = -1; break;
        case Tokens::blockComment: t.afterStar = false; break;
        case Tokens::string:
        case Tokens::character: t.escaping = false; break;
        case Tokens::headerName:
        case Tokens::lineComment: break;
        }
    }

    // --- the splicing before them

    // The fields of the tokens a splice mark keeps (CSpliceMark), from the
    // tokens to their mark or back.
    template <class From, class To>
    static void copyMarked(const From& from, To& to)
    {
        to.context = from.context;
        to.afterSlash = from.afterSlash;
        to.afterStar = from.afterStar;
        to.escaping = from.escaping;
        to.lineStart = from.lineStart;
        to.wordNumber = from.wordNumber;
        to.wordLength = from.wordLength;
    }

    // The compiler sees a 0x5C: should a line end follow, after blanks or
    // none, the tokens are again what they were before it (its byte and
    // the line end taken out), but in a raw string, where the compiler
    // takes the splice back.
    static void seeBackslash(State& s, bool asToken)
    {
        const Tokens& t = s.tokens;
        s.spliceWaits = t.context != Tokens::rawString;
        copyMarked(t, s.beforeSplice);
        if (asToken)
            take(s.tokens, kBackslash);
    }

    // The byte after that 0x5C and its blanks; true when it spliced.
    static bool spliced(State& s, unsigned char b)
    {
        if (!s.spliceWaits || isBlank(b))
            return false;
        s.spliceWaits = false;
        if (!isLineEnd(b))
            return false;
        copyMarked(s.beforeSplice, s.tokens);
        s.afterSplicedCr = b == '\r';
        return true;
    }

    // --- the policy

    static Verdict character(State& s, unsigned char, unsigned char trail)
    {
        s.afterSplicedCr = s.spliceWaits = false;
        const Tokens::Context at = s.tokens.context;
        takeCharacter(s.tokens);
        if (trail != kBackslash)
            return Verdict::leave;
        // Its trail byte: a 0x5C the compiler sees, before a line end too
        // when the character is left as it is.
        seeBackslash(s, false);
        switch (at) {
        case Tokens::string:
        case Tokens::character:
        case Tokens::rawOpening: return Verdict::selectUnlessLineEnd;
        case Tokens::rawString: return Verdict::leave;
        default: return Verdict::reportAtLineEnd;
        }
    }

    static void single(State& s, unsigned char b)
    {
        if (s.afterSplicedCr) {
            s.afterSplicedCr = false;
            if (b == '\n')
                return;
        }
        if (spliced(s, b))
            return;
        if (b == kBackslash) {
            seeBackslash(s, true);
            return;
        }
        take(s.tokens, b);
    }

    // The author's backslash is one the tokens see; the one a conversion
    // added pairs with the character's trail byte, and splices only.
    static void followingBackslash(State& s, bool counts)
    {
        s.afterSplicedCr = s.spliceWaits = false;
        seeBackslash(s, counts);
    }

    static unsigned context(const State& s) { return s.tokens.context; }
    static const char* contextName(unsigned context)
    {
        switch (context) {
        case Tokens::lineComment: return "in a C // comment";
        case Tokens::blockComment: return "in a C /* */ comment";
        case Tokens::string:
        case Tokens::rawOpening: return "in a C string";
        case Tokens::character: return "in a C character constant";
        case Tokens::rawString: return "in a C++ raw string";
        case Tokens::headerName: return "in an #include name";
        default: return "in C code";
        }
    }

    // --- runs between 0x5C bytes

    // Every byte but a 0x5C goes in a run: the tokens take the bytes of a
    // run themselves, a context's bytes of no meaning in bulk.
    static size_t plainRun(const State&, const unsigned char* in, size_t n) { return bytesBefore<'\\'>(in, n); }

    // Whether the next byte or character is taken alone (takeOne), for what
    // waits on the byte after: a 0x5C's line end, a /, a *, an escape, a
    // raw string's end, a directive.
    static bool waitsOnByte(const State& s)
    {
        // The contexts whose bytes are taken one at a time.
        static constexpr bool kByteLevel[] = {false, true, true, false, false, false, false, false, true, false};
        const Tokens& t = s.tokens;
        const bool flags = s.spliceWaits | s.afterSplicedCr | t.afterSlash | t.afterStar | t.escaping;
        return flags | kByteLevel[t.context] | (t.matched >= 0);
    }

    // In the other contexts, the bytes before one of meaning. No byte of
    // meaning in any context is ever a trail byte, so each one found is a
    // byte of its own.
    static size_t bytesOfNoMeaning(const Tokens& t, const unsigned char* in, size_t n)
    {
        switch (t.context) {
        case Tokens::rawString: return bytesBefore<')'>(in, n);
        case Tokens::headerName:
            return t.closer == '>' ? bytesBefore<'>', '\n', '\r'>(in, n) : bytesBefore<'"', '\n', '\r'>(in, n);
        default: return 0;
        }
    }

    // Of a span of code with no byte of meaning, starting where a character
    // may start: the identifier or number at its end (not a letter that is
    // the trail byte of a character, pairing with the lead bytes before it),
    // which a quote after it reads.
    static void takeWordAtEnd(Tokens& t, const unsigned char* run, size_t k)
    {
        size_t start = k;
        while (start > 0 && isWordByte(run[start - 1]) &&
               !(isTrailByte(run[start - 1]) && (leadsAtEnd(run + start - 1, start - 1) & 1) != 0))
            --start;
        if (start < k)
            t.lineStart = false;
        if (start > 0)
            endWord(t);
        for (size_t i = start; i < k; ++i)
            takeWordByte(t, run[i]);
    }

    // Whether a line starts with nothing but blanks at the end of the span,
    // which a # after it reads.
    static void takeLineStartAtEnd(Tokens& t, const unsigned char* run, size_t k)
    {
        size_t blank = k;
        while (blank > 0 && isBlank(run[blank - 1]))
            --blank;
        if (blank > 0)
            t.lineStart = isLineEnd(run[blank - 1]);
    }

    // The contexts most text stands in, each up to its next byte of
    // meaning and that byte; they return where they stopped.
    // What a span of code leaves is looked at only where a byte after it
    // reads it, and at the end of the run.
    static size_t codeUpTo(Tokens& t, const unsigned char* run, size_t i, size_t k)
    {
        const size_t span = bytesBefore<'/', '"', '\'', '#'>(run + i, k - i);
        const unsigned char* from = run + i;
        i += span;
        if (i == k) {
            if (span > 0) {
                takeLineStartAtEnd(t, from, span);
                takeWordAtEnd(t, from, span);
            }
            return k;
        }
        const unsigned char b = run[i];
        if (b == '/') {
            // A comment's two bytes, when both are here, at once.
            if (i + 1 < k && (run[i + 1] == '/' || run[i + 1] == '*')) {
                t.lineStart = false;
                enter(t, run[i + 1] == '/' ? Tokens::lineComment : Tokens::blockComment);
                return commentUpTo(t, run, i + 2, k);
            }
        } else if (span > 0) {
            if (b == '#')
                takeLineStartAtEnd(t, from, span);
            else
                takeWordAtEnd(t, from, span);
        }
        takeInCode(t, b);
        // A literal that opens goes on here, up to its end, most of them.
        if (t.context == Tokens::string || t.context == Tokens::character)
            return literalUpTo(t, run, i + 1, k);
        return i + 1;
    }

    static size_t literalUpTo(Tokens& t, const unsigned char* run, size_t i, size_t k)
    {
        i += t.context == Tokens::string ? bytesBefore<'"', '\n', '\r'>(run + i, k - i)
                                         : bytesBefore<'\'', '\n', '\r'>(run + i, k - i);
        if (i == k)
            return k;
        if (isLineEnd(run[i]))
            newLine(t);  // unterminated
        else
            enter(t, Tokens::code);
        return i + 1;
    }

    static size_t commentUpTo(Tokens& t, const unsigned char* run, size_t i, size_t k)
    {
        if (t.context == Tokens::lineComment) {
            i += bytesBefore<'\n', '\r'>(run + i, k - i);
            if (i == k)
                return k;
            newLine(t);
            return i + 1;
        }
        i += bytesBefore<'*'>(run + i, k - i);
        if (i == k)
            return k;
        if (i + 1 < k && run[i + 1] == '/') {
            enter(t, Tokens::code);
            return i + 2;
        }
        t.afterStar = true;
        return i + 1;
    }

    static void takePlain(State& s, const unsigned char* run, size_t k)
    {
        Tokens& t = s.tokens;
        size_t i = 0;
        while (i < k) {
            if (waitsOnByte(s)) {
                i += takeOne<CPolicy>(s, run + i, k - i);
                continue;
            }
            // Most runs stand in code, and come back to it.
            if (t.context == Tokens::code) {
                i = codeUpTo(t, run, i, k);
                continue;
            }
            switch (t.context) {
            case Tokens::string:
            case Tokens::character: i = literalUpTo(t, run, i, k); break;
            case Tokens::lineComment:
            case Tokens::blockComment: i = commentUpTo(t, run, i, k); break;
            default:
                i += bytesOfNoMeaning(t, run + i, k - i);
                if (i < k)
                    take(t, run[i++]);
                break;
            }
        }
    }
};

}  // namespace
