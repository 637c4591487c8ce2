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

namespace {

struct CState {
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
    bool afterStar = false;   // block comment: a * that a / ends it
    bool escaping = false;    // literal: a backslash escapes the next byte
    bool lineStart = true;    // code: only blanks since the line began
    // A 0x5C the compiler sees, and only blanks since: a line end takes
    // them out. heldBackslash: it is a backslash the tokens see when no line
    // end comes (a character's trail byte never is); blanksHeld: blanks came.
    bool spliceWaits = false;
    bool heldBackslash = false;
    bool blanksHeld = false;
    bool afterSplicedCr = false;  // a splice ended at a CR: an LF after it is that line end's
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

struct CPolicy {
    using State = CState;
    static constexpr const char* kReported = "C line splice";

    static bool isBlank(unsigned char b) { return b == ' ' || b == '\t' || b == '\f' || b == '\v'; }
    static bool isLineEnd(unsigned char b) { return b == '\n' || b == '\r'; }
    static bool isWordByte(unsigned char b)
    {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '.';
    }

    // --- the identifier or number that a quote follows

    static void endWord(State& s)
    {
        s.wordLength = 0;
        s.wordNumber = false;
    }
    static void takeWordByte(State& s, unsigned char b)
    {
        if (b == '.' && !s.wordNumber) {
            endWord(s);
            return;
        }
        if (s.wordLength == 0)
            s.wordNumber = b >= '0' && b <= '9';
        if (s.wordLength < 4)
            ++s.wordLength;
        s.word[0] = s.word[1];
        s.word[1] = s.word[2];
        s.word[2] = b;
    }
    // R, LR, uR, UR or u8R right before a quote opens a raw string.
    static bool rawPrefix(const State& s)
    {
        if (s.wordNumber || s.word[2] != 'R')
            return false;
        if (s.wordLength == 1)
            return true;
        if (s.wordLength == 2)
            return s.word[1] == 'L' || s.word[1] == 'u' || s.word[1] == 'U';
        return s.wordLength == 3 && s.word[0] == 'u' && s.word[1] == '8';
    }

    // --- the tokens, after splicing

    static void enter(State& s, State::Context context)
    {
        s.context = context;
        s.afterSlash = s.afterStar = s.escaping = false;
        endWord(s);
    }

    static void newLine(State& s)
    {
        enter(s, State::code);
        s.lineStart = true;
    }

    static bool isDirective(const State& s, const char* name)
    {
        size_t k = 0;
        for (; name[k]; ++k)
            if (k >= s.textLength || s.text[k] != static_cast<unsigned char>(name[k]))
                return false;
        return k == s.textLength && !s.textTooLong;
    }

    static void takeInCode(State& s, unsigned char b)
    {
        const bool afterSlash = s.afterSlash;
        const bool lineStart = s.lineStart;
        s.afterSlash = false;
        s.lineStart = lineStart && isBlank(b);
        if (afterSlash && b == '/') {
            enter(s, State::lineComment);
        } else if (afterSlash && b == '*') {
            enter(s, State::blockComment);
        } else if (b == '/') {
            endWord(s);
            s.afterSlash = true;
        } else if (b == '"') {
            const bool raw = rawPrefix(s);
            enter(s, raw ? State::rawOpening : State::string);
            s.textLength = 0;
        } else if (b == '\'' && s.wordLength > 0 && s.wordNumber) {
            // a digit separator, 1'000
        } else if (b == '\'') {
            enter(s, State::character);
        } else if (b == '#' && lineStart) {
            enter(s, State::directiveName);
            s.textLength = 0;
            s.textTooLong = false;
        } else if (isLineEnd(b)) {
            newLine(s);
        } else if (isWordByte(b)) {
            takeWordByte(s, b);
        } else {
            endWord(s);
        }
    }

    static void takeDirectiveName(State& s, unsigned char b)
    {
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
        if (letter) {
            if (s.textLength < sizeof s.text)
                s.text[s.textLength++] = b;
            else
                s.textTooLong = true;
            return;
        }
        if (isBlank(b) && s.textLength == 0)
            return;
        const bool include = isDirective(s, "include") || isDirective(s, "include_next") || isDirective(s, "import");
        s.context = include ? State::includeWait : State::code;
        s.lineStart = false;
        take(s, b);
    }

    static void takeIncludeWait(State& s, unsigned char b)
    {
        if (isBlank(b))
            return;
        if (b == '<' || b == '"') {
            enter(s, State::headerName);
            s.closer = b == '<' ? '>' : '"';
            return;
        }
        s.context = State::code;
        take(s, b);
    }

    static void takeInLiteral(State& s, unsigned char b, unsigned char closer)
    {
        if (s.escaping)
            s.escaping = false;
        else if (b == '\\')
            s.escaping = true;
        else if (b == closer)
            enter(s, State::code);
        else if (isLineEnd(b))
            newLine(s);  // unterminated
    }

    // The delimiter of R"d(, at most 16 bytes of the basic set; any other
    // byte makes it no raw string, read then as an ordinary one.
    static void takeRawOpening(State& s, unsigned char b)
    {
        if (b == '(') {
            s.context = State::rawString;
            s.matched = -1;
            return;
        }
        const bool delimiter = b > ' ' && b < 0x7F && b != ')' && b != '\\';
        if (delimiter && s.textLength < sizeof s.text) {
            s.text[s.textLength++] = b;
            return;
        }
        s.context = State::string;
        takeInLiteral(s, b, '"');
    }

    static void takeRawString(State& s, unsigned char b)
    {
        if (s.matched == s.textLength && b == '"') {
            enter(s, State::code);
            return;
        }
        if (s.matched >= 0 && s.matched < s.textLength && b == s.text[s.matched])
            ++s.matched;
        else
            s.matched = b == ')' ? 0 : -1;
    }

    // One byte as the tokens see it.
    static void take(State& s, unsigned char b)
    {
        switch (s.context) {
        case State::code: takeInCode(s, b); break;
        case State::directiveName: takeDirectiveName(s, b); break;
        case State::includeWait: takeIncludeWait(s, b); break;
        case State::headerName:
            if (b == s.closer)
                enter(s, State::code);
            else if (isLineEnd(b))
                newLine(s);
            break;
        case State::lineComment:
            if (isLineEnd(b))
                newLine(s);
            break;
        case State::blockComment:
            if (s.afterStar && b == '/')
                enter(s, State::code);
            else
                s.afterStar = b == '*';
            break;
        case State::string: takeInLiteral(s, b, '"'); break;
        case State::character: takeInLiteral(s, b, '\''); break;
        case State::rawOpening: takeRawOpening(s, b); break;
        case State::rawString: takeRawString(s, b); break;
        }
    }

    // A double-byte character as the tokens see it: no byte of any token.
    static void takeCharacter(State& s)
    {
        switch (s.context) {
        case State::code:
            s.afterSlash = s.lineStart = false;
            endWord(s);
            break;
        case State::directiveName:
        case State::includeWait:
            s.context = State::code;
            s.lineStart = false;
            endWord(s);
            break;
        case State::rawOpening:
            s.context = State::string;
            s.escaping = false;
            break;
        case State::rawString: s.matched = -1; break;
        case State::blockComment: s.afterStar = false; break;
        case State::string:
        case State::character: s.escaping = false; break;
        case State::headerName:
        case State::lineComment: break;
        }
    }

    // --- the splicing before them

    // No line end came: what waited goes to the tokens.
    static void release(State& s)
    {
        s.spliceWaits = false;
        if (s.heldBackslash)
            take(s, '\\');
        if (s.blanksHeld)
            take(s, ' ');
        s.heldBackslash = s.blanksHeld = false;
    }

    // The compiler sees a 0x5C here: a line end after it and blanks splices.
    static void waitForLineEnd(State& s, bool backslash)
    {
        s.spliceWaits = s.context != State::rawString;
        s.heldBackslash = backslash && s.spliceWaits;
        s.blanksHeld = false;
    }

    // --- the policy

    static Verdict character(State& s, unsigned char, unsigned char trail)
    {
        s.afterSplicedCr = false;
        if (s.spliceWaits)
            release(s);
        const State::Context at = s.context;
        takeCharacter(s);
        if (trail != kBackslash)
            return Verdict::leave;
        waitForLineEnd(s, false);
        switch (at) {
        case State::string:
        case State::character:
        case State::rawOpening: return Verdict::selectUnlessLineEnd;
        case State::rawString: return Verdict::leave;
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
        if (s.spliceWaits) {
            if (isLineEnd(b)) {
                s.spliceWaits = s.heldBackslash = s.blanksHeld = false;
                s.afterSplicedCr = b == '\r';
                return;
            }
            if (isBlank(b)) {
                s.blanksHeld = true;
                return;
            }
            release(s);
        }
        if (b == kBackslash && s.context != State::rawString) {
            waitForLineEnd(s, true);
            return;
        }
        take(s, b);
    }

    // The author's backslash is one the tokens see; the one a conversion
    // added pairs with the character's trail byte, and splices only.
    static void followingBackslash(State& s, bool counts)
    {
        s.afterSplicedCr = false;
        if (s.spliceWaits)
            release(s);
        waitForLineEnd(s, counts);
    }

    static unsigned context(const State& s) { return s.context; }
    static const char* contextName(unsigned context)
    {
        switch (context) {
        case State::lineComment: return "in a C // comment";
        case State::blockComment: return "in a C /* */ comment";
        case State::string:
        case State::rawOpening: return "in a C string";
        case State::character: return "in a C character constant";
        case State::rawString: return "in a C++ raw string";
        case State::headerName: return "in an #include name";
        default: return "in C code";
        }
    }

    // In each context the bytes that may change it, besides the 0x5C of any
    // escape or character; while a decision waits on the next byte, none.
    static size_t plainRun(const State& s, const unsigned char* in, size_t n)
    {
        if (s.spliceWaits || s.afterSplicedCr)
            return 0;
        switch (s.context) {
        case State::code: return s.afterSlash ? 0 : bytesBeforeAny<'/', '"', '\'', '#', '\\'>(in, n);
        case State::lineComment: return bytesBeforeAny<'\n', '\r', '\\'>(in, n);
        case State::blockComment: return s.afterStar ? 0 : bytesBeforeAny<'*', '\\'>(in, n);
        case State::string: return s.escaping ? 0 : bytesBeforeAny<'"', '\\', '\n', '\r'>(in, n);
        case State::character: return s.escaping ? 0 : bytesBeforeAny<'\'', '\\', '\n', '\r'>(in, n);
        case State::rawString: return s.matched >= 0 ? 0 : bytesBeforeAny<')', '\\'>(in, n);
        case State::headerName:
            return s.closer == '>' ? bytesBeforeAny<'>', '\\', '\n', '\r'>(in, n)
                                   : bytesBeforeAny<'"', '\\', '\n', '\r'>(in, n);
        default: return 0;
        }
    }

    // Only code keeps anything of a plain run: the identifier or number at
    // its end (not the trail byte of a character, which pairs with the lead
    // bytes before it), and whether a line starts with nothing but blanks.
    static void takePlain(State& s, const unsigned char* run, size_t k)
    {
        if (s.context != State::code)
            return;
        size_t start = k;
        while (start > 0 && isWordByte(run[start - 1]) && (leadsAtEnd(run + start - 1, start - 1) & 1) == 0)
            --start;
        if (start < k) {
            s.lineStart = false;
            if (start > 0)
                endWord(s);
            for (size_t i = start; i < k; ++i)
                takeWordByte(s, run[i]);
            return;
        }
        endWord(s);
        size_t blank = k;
        while (blank > 0 && isBlank(run[blank - 1]))
            --blank;
        if (blank > 0)
            s.lineStart = isLineEnd(run[blank - 1]);
    }
};

}  // namespace
