// The sh and bash language as a policy of the walk (convert/WalkPolicy.h):
// a character with trail byte 0x5C gets a backslash where the shell reads
// that byte as an escape (words, "…", $'…', ${…}, $((…)), here-documents
// with a bare delimiter) and none where it takes it as it stands ('…',
// here-documents with a quoted delimiter, comments). Inside ` … ` the shell
// takes one level of backslashes out before it reads the command, so one
// added backslash serves only where the command takes the byte literally;
// elsewhere there the character is reported. The lexer keeps a stack of the
// ranges it is in, the here-documents a line has announced, and the case
// clauses of a $( … ), all in fixed room: a text deeper than that is read
// as if the excess openers were ordinary bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "convert/ByteLanes.h"
#include "convert/ShiftJis.h"
#include "convert/WalkPolicy.h"
#include "filter/syntax/ScanBytes.h"

namespace shell {

// A range of the text, with its own reading of a backslash and its own end.
enum class Frame : uint8_t {
    script,              // the commands of the text itself
    commandSub,          // $( … ), up to its )
    backquote,           // ` … `, up to the next backquote no backslash escapes
    doubleQuote,         // "…", and bash's $"…"
    singleQuote,         // '…'
    ansiQuote,           // bash's $'…'
    keptQuote,           // '…' in the word of "${name:-…}": the quotes stay, escapes as in "…"
    expansion,           // ${ … }, up to the first } that nothing quotes
    arithmetic,          // $(( … )) and (( … ))
    comment,             // from a # that starts a word to the end of the line
    hereDocument,        // the body of <<WORD: escapes as in "…", expansions
    quotedHereDocument,  // the body of <<'WORD', <<"WORD", <<\WORD: as it stands
};

// How far a ${ … } has come: its name, and then the word after the
// operator, which reads quotes one way after :- = + ? and another after a
// pattern operator (# % / ^ , @).
enum class Operand : uint8_t { start, prefix, name, subscript, word, pattern };

// Where a case clause of a $( … ) stands: its ) and ;; decide where the
// command substitution ends.
enum class Clause : uint8_t { subject, expectIn, patterns, pattern, body };

// A byte that decides only with the one after it.
enum class Pending : uint8_t {
    none,
    dollar,       // $: ( { ' " may follow
    dollarParen,  // $(: a second ( makes it arithmetic
    less,         // <: a second < makes a here-document
    lessLess,     // <<: - strips tabs, < is a here-string, else the delimiter starts
    openParen,    // (: a second ( starts arithmetic
    closeParen,   // ) in arithmetic at its own level: a second ) ends it
    semicolon,    // ; in a case body: a second ; or & ends the clause
};

enum class DelimiterMode : uint8_t { none, blanks, plain, single, dbl };

struct FrameEntry {
    Frame kind;
    // commandSub, script, backquote: the open ( of subshells; arithmetic:
    // its open (; expansion: its Operand.
    uint8_t depth;
    // arithmetic: opened by $((; expansion: inside "…" or a here-document.
    bool flag;
    // The case clauses below this frame's own.
    uint8_t caseBase;
};

// A here-document announced on a line, by its delimiter: the word after <<
// with its quotes taken out, kept as its length and a hash.
struct HereDocument {
    uint64_t hash;
    uint32_t length;
    bool quoted;
    bool stripTabs;
};

constexpr size_t kMaxFrames = 32;
constexpr size_t kMaxClauses = 16;
constexpr size_t kMaxHereDocuments = 8;
constexpr unsigned char kNoBody = 0xFF;
constexpr uint64_t kHashStart = 14695981039346656037ull;

inline uint64_t hashed(uint64_t hash, unsigned char b) { return (hash ^ b) * 1099511628211ull; }

struct ShellState {
    // A byte that waits for the next, the backslash a backquote range holds,
    // a delimiter being read, a backslash that may join two lines of a body:
    // while any of them is set every byte is walked alone. They lie together
    // and are zero when unset, so that one look tells (plainRun).
    Pending pending = Pending::none;
    bool backquoteHolds = false;
    DelimiterMode delimiter = DelimiterMode::none;
    bool bodyEscaped = false;

    FrameEntry frames[kMaxFrames] = {{Frame::script, 0, false, 0}};
    uint8_t depth = 1;  // frames in use; frames[depth - 1] is the innermost
    // The byte before was a backslash that escapes this one.
    bool escaped = false;
    // Command frames: a word is open (a # continues it), and was before
    // the escaping backslash, for a line continuation that joins nothing.
    bool inWord = false;
    bool inWordBeforeEscape = false;
    // A backquote range is open; the backslash that its first reading
    // holds for the byte after it; the range opened inside "…".
    bool inBackquote = false;
    bool backquoteInDoubleQuotes = false;

    // The words of a $( … ): the first bytes of the open word, whether it
    // has no quote or expansion, and whether it stands where a command
    // starts (where case and esac are words of the language).
    unsigned char word[5] = {};
    uint8_t wordLength = 0;
    bool wordPlain = true;
    bool commandStart = true;
    Clause clauses[kMaxClauses] = {};
    uint8_t clauseDepth = 0;

    // The delimiter word being read after <<, and the here-documents whose
    // bodies start at the end of the line.
    bool delimiterEscaped = false;
    HereDocument reading = {kHashStart, 0, false, false};
    HereDocument queued[kMaxHereDocuments] = {};
    uint8_t queuedCount = 0;

    // The body being read: its frame, and the line so far while it may
    // still be the delimiter.
    uint8_t bodyFrame = kNoBody;
    bool lineLive = false;
    bool lineStart = false;
    uint32_t lineLength = 0;
    uint64_t lineHash = kHashStart;
};

static_assert(offsetof(ShellState, pending) == 0 && offsetof(ShellState, backquoteHolds) == 1 &&
                  offsetof(ShellState, delimiter) == 2 && offsetof(ShellState, bodyEscaped) == 3,
              "the bytes that stop every run lie together at the start");

}  // namespace shell

struct ShellPolicy {
    using State = shell::ShellState;

    // Inside backquotes the shell takes one level of backslashes out before
    // the command reads its own escapes: one added backslash is not enough.
    static constexpr const char* kReported = "two backslashes needed";

    enum Context : unsigned {
        word,
        doubleQuoted,
        ansiQuoted,
        expansion,
        arithmetic,
        hereDocument,
        singleQuoted,
        comment,
        quotedHereDocument,
        backquoted,
        backquotedTwice,
    };

    static Verdict character(State& s, unsigned char lead, unsigned char trail);
    static void single(State& s, unsigned char b);
    // A backslash of the text itself escapes as any other; the one the
    // conversion added is not part of the text the shell reads.
    static void followingBackslash(State& s, bool counts)
    {
        if (counts)
            single(s, 0x5C);
    }

    static unsigned context(const State& s);
    static const char* contextName(unsigned context);

    // The common case first and inline: no byte waits, no backquote range,
    // here-document or escape is open, and the commands or a quoted string
    // run on.
    static size_t plainRun(const State& s, const unsigned char* in, size_t n)
    {
        using shell::Frame;
        uint32_t waiting;
        __builtin_memcpy(&waiting, &s, sizeof waiting);
        if (waiting == 0 && !s.escaped && !s.inBackquote && s.queuedCount == 0 && s.bodyFrame == shell::kNoBody) {
            const Frame kind = s.frames[s.depth - 1].kind;
            if (kind == Frame::script)
                return commandRun<'\\'>(in, n);
            if (kind == Frame::doubleQuote)
                return quotedRun<'"', '`'>(in, n);
            if (kind == Frame::singleQuote)
                return bytesBefore<'\\', '\''>(in, n);
        }
        return runInFrame(s, in, n);
    }

private:
    // Every state: the bytes each range decides on, or none while a byte
    // waits or a body's line may still be its delimiter.
    __attribute__((noinline)) static size_t runInFrame(const State& s, const unsigned char* in, size_t n)
    {
        using shell::Frame;
        uint32_t waiting;
        __builtin_memcpy(&waiting, &s, sizeof waiting);
        if (waiting != 0 || (s.bodyFrame != shell::kNoBody && s.lineLive))
            return 0;
        const shell::FrameEntry& top = s.frames[s.depth - 1];
        // A byte that a backslash escapes inside quotes is part of the run,
        // but for a backslash or a line feed (where a line may start).
        size_t skip = 0;
        if (s.escaped) {
            const bool quoted = top.kind == Frame::doubleQuote || top.kind == Frame::hereDocument ||
                                top.kind == Frame::ansiQuote || top.kind == Frame::keptQuote;
            if (!quoted || s.inBackquote || in[0] == 0x5C || in[0] == '\n')
                return 0;
            skip = 1;
        }
        const bool lines = s.queuedCount > 0 || s.bodyFrame != shell::kNoBody;
        switch (top.kind) {
        case Frame::script:
        case Frame::backquote:
            if (skip)
                return 0;
            return lines ? commandRun<'\n'>(in, n) : commandRun<'\\'>(in, n);
        case Frame::commandSub:
            return 0;  // its words decide where a case clause stands
        case Frame::doubleQuote:
        case Frame::hereDocument:
            return skip + (lines ? quotedRun<'"', '`', '\n'>(in + skip, n - skip)
                                 : quotedRun<'"', '`'>(in + skip, n - skip));
        case Frame::singleQuote:
        case Frame::ansiQuote:
        case Frame::keptQuote:
            return skip + (s.inBackquote || lines ? bytesBefore<'\\', '\'', '`', '\n'>(in + skip, n - skip)
                                                  : bytesBefore<'\\', '\''>(in + skip, n - skip));
        case Frame::expansion:
            if (skip || top.depth < static_cast<uint8_t>(shell::Operand::word))
                return 0;
            return bytesBefore<'\\', '}', '\'', '"', '$', '`', '\n'>(in, n);
        case Frame::arithmetic:
            return skip ? 0 : bytesBefore<'\\', '(', ')', '\'', '"', '$', '`', '\n'>(in, n);
        case Frame::comment:
        case Frame::quotedHereDocument:
            if (skip)
                return 0;
            return s.inBackquote ? bytesBefore<'\\', '`', '\n'>(in, n) : bytesBefore<'\\', '\n'>(in, n);
        }
        return 0;
    }

public:
    // A run of words and blanks: the last byte says whether a word is open.
    // Of the bytes that end a word only | can be a trail byte.
    static void takePlain(State& s, const unsigned char* run, size_t k)
    {
        const shell::Frame kind = s.frames[s.depth - 1].kind;
        s.escaped = false;
        if (kind != shell::Frame::script && kind != shell::Frame::backquote)
            return;
        const unsigned char last = run[k - 1];
        s.inWord = last == '|' ? endsInCharacter(run, k) : !surelyEndsWord(last);
    }

private:
    // Blanks and the operators' bytes, none of them a trail byte; | (a
    // trail byte too) apart.
    static bool surelyEndsWord(unsigned char b)
    {
        return b == ' ' || b == '\t' || b == '\n' || b == ';' || b == '&' || b == '<' || b == '>' || b == '(' ||
               b == ')';
    }

    static bool endsInCharacter(const unsigned char* run, size_t k)
    {
        bool trail = false;
        for (size_t j = 0; j < k; ++j) {
            trail = j + 1 < k && isLeadByte(run[j]) && isTrailByte(run[j + 1]);
            if (trail)
                ++j;
        }
        return trail;
    }

    // Commands: quotes, backslashes, backquotes and # always decide (the
    // byte before a # is known only after it); $ only before ( { ' ", < before
    // <, ( before (. Line is the line feed where it counts, else a byte of
    // the set again.
    template <unsigned char Line>
    static bool decidesInCommand(const unsigned char* in, size_t n, size_t i)
    {
        const unsigned char b = in[i];
        if (b == '\\' || b == '\'' || b == '"' || b == '`' || b == '#' || b == Line)
            return true;
        if (b != '$' && b != '<' && b != '(')
            return false;
        if (i + 1 == n)
            return true;  // the byte after it decides
        const unsigned char next = in[i + 1];
        return b == '$' ? next == '(' || next == '{' || next == '\'' || next == '"' : next == b;
    }

    // The same test on whole lanes, with the bytes after each; the marks
    // are spelt out so that the whole scan inlines where it is asked.
    template <unsigned char Line>
    __attribute__((always_inline)) static size_t commandRun(const unsigned char* in, size_t n)
    {
        using L = BaselineLanes;
        size_t i = 0;
        for (; i + L::kWidth < n; i += L::kWidth) {
            const typename L::Vector v = L::load(in + i), after = L::load(in + i + 1);
            const auto always = L::either(L::either(L::either(L::equal(v, '\\'), L::equal(v, '\'')),
                                                    L::either(L::equal(v, '"'), L::equal(v, '`'))),
                                          L::either(L::equal(v, '#'), L::equal(v, Line)));
            const auto opener = L::either(L::either(L::equal(after, '('), L::equal(after, '{')),
                                          L::either(L::equal(after, '\''), L::equal(after, '"')));
            auto m = L::marks(always);
            m |= L::marks(L::equal(v, '(')) & L::marks(L::equal(after, '('));
            m |= L::marks(L::equal(v, '<')) & L::marks(L::equal(after, '<'));
            m |= L::marks(L::equal(v, '$')) & L::marks(opener);
            if (m)
                return i + L::firstMarked(m);
        }
        for (; i < n; ++i)
            if (decidesInCommand<Line>(in, n, i))
                return i;
        return n;
    }

    // "…" and here-documents: $ decides only before ( and {.
    template <unsigned char... More>
    __attribute__((always_inline)) static size_t quotedRun(const unsigned char* in, size_t n)
    {
        using L = BaselineLanes;
        size_t i = 0;
        for (; i + L::kWidth < n; i += L::kWidth) {
            const typename L::Vector v = L::load(in + i), after = L::load(in + i + 1);
            auto m = L::marks(markAnyOf<L, '\\', More...>(v));
            m |= L::marks(L::equal(v, '$')) & L::marks(markAnyOf<L, '(', '{'>(after));
            if (m)
                return i + L::firstMarked(m);
        }
        for (; i < n; ++i) {
            const unsigned char b = in[i];
            if (b == '\\' || ((b == More) || ...))
                return i;
            if (b == '$' && (i + 1 == n || in[i + 1] == '(' || in[i + 1] == '{'))
                return i;
        }
        return n;
    }
};
