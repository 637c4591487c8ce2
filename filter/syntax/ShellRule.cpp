// The lexer behind ShellPolicy: one byte at a time, the ranges of a shell
// text as bash's parser reads them, in the state that ShellPolicy.h lays
// out. Where dash reads a construct otherwise, the comment there says so.
// The rule of the filter is made here too, where the walk can inline the
// policy's steps.
#include "filter/syntax/ShellPolicy.h"

#include "filter/syntax/LanguageRule.h"
#include "filter/syntax/ShellRule.h"

namespace {

using namespace shell;
using State = ShellState;

// A byte that every range takes as part of a word and nothing more: what
// a double-byte character or a backquote of a deeper level amounts to.
constexpr unsigned char kWordByte = 'a';

FrameEntry& innermost(State& s) { return s.frames[s.depth - 1]; }

bool isCommandFrame(Frame kind)
{
    return kind == Frame::script || kind == Frame::commandSub || kind == Frame::backquote;
}

bool isBlank(unsigned char b) { return b == ' ' || b == '\t'; }

// The bytes that end an unquoted word: blanks and the operators.
bool endsWord(unsigned char b)
{
    return isBlank(b) || b == '\n' || b == ';' || b == '&' || b == '|' || b == '(' || b == ')' || b == '<' ||
           b == '>';
}

bool isNameByte(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

// The one-byte names of special parameters: ${#}, ${?}, ${-}, ...
bool isSpecialParameter(unsigned char b)
{
    return b == '@' || b == '*' || b == '#' || b == '?' || b == '-' || b == '$' || b == '!' || (b >= '0' && b <= '9');
}

// A range that is inside "…" or a here-document, where a ${ … } reads
// single quotes in its word as ordinary bytes.
bool isQuotedRange(const FrameEntry& f)
{
    return f.kind == Frame::doubleQuote || f.kind == Frame::hereDocument || (f.kind == Frame::expansion && f.flag);
}

void dropFirstHereDocument(State& s)
{
    if (s.queuedCount == 0)
        return;
    for (uint8_t i = 1; i < s.queuedCount; ++i)
        s.queued[i - 1] = s.queued[i];
    --s.queuedCount;
}

// Takes the innermost frame away, and what it alone kept.
void popFrame(State& s)
{
    if (s.depth <= 1)
        return;
    const FrameEntry f = s.frames[--s.depth];
    s.clauseDepth = f.caseBase;
    if (f.kind == Frame::backquote) {
        s.inBackquote = false;
        s.backquoteHolds = false;
    }
    if (s.depth == s.bodyFrame) {  // a body that a backquote range cut short
        s.bodyFrame = kNoBody;
        dropFirstHereDocument(s);
    }
}

// Opens a range from the one the text is in; false when there is no room,
// and the opener is then an ordinary byte.
bool enter(State& s, Frame kind, uint8_t depth = 0, bool flag = false)
{
    if (s.depth == kMaxFrames)
        return false;
    if (isCommandFrame(innermost(s).kind) && kind != Frame::comment) {
        s.inWord = true;  // a quote or an expansion is part of the word around it
        s.wordPlain = false;
    }
    s.frames[s.depth++] = {kind, depth, flag, s.clauseDepth};
    if (kind == Frame::backquote) {
        s.inBackquote = true;
        s.backquoteInDoubleQuotes = flag;
    }
    if (isCommandFrame(kind)) {
        s.inWord = false;
        s.wordLength = 0;
        s.wordPlain = true;
        s.commandStart = true;
    }
    return true;
}

// Closes the innermost range; the word it stood in goes on.
void leave(State& s)
{
    popFrame(s);
    if (isCommandFrame(innermost(s).kind)) {
        s.inWord = true;
        s.wordPlain = false;
        s.commandStart = false;
    }
}

Clause* openClause(State& s)
{
    return s.clauseDepth > innermost(s).caseBase ? &s.clauses[s.clauseDepth - 1] : nullptr;
}

bool wordIs(const State& s, const char* w)
{
    if (!s.wordPlain)
        return false;
    size_t i = 0;
    for (; w[i] != 0; ++i)
        if (i >= s.wordLength || i >= sizeof s.word || s.word[i] != static_cast<unsigned char>(w[i]))
            return false;
    return i == s.wordLength;
}

// The reserved words after which another command starts at once.
bool leadsToCommand(const State& s)
{
    static const char* const kWords[] = {"then", "do", "else", "elif", "if", "while", "until", "time", "!", "{"};
    for (const char* w : kWords)
        if (wordIs(s, w))
            return true;
    return false;
}

// A word of a $( … ) ended: where it moves its case clause.
void wordEnded(State& s)
{
    const bool atCommand = s.commandStart;
    s.commandStart = false;
    Clause* clause = openClause(s);
    if (clause && *clause == Clause::subject) {
        *clause = Clause::expectIn;
    } else if (clause && *clause == Clause::expectIn) {
        if (wordIs(s, "in"))
            *clause = Clause::patterns;
    } else if (clause && *clause == Clause::patterns) {
        if (wordIs(s, "esac"))
            --s.clauseDepth;
        else
            *clause = Clause::pattern;
    } else if (clause && *clause == Clause::pattern) {
        // the next pattern after |, or more of this one
    } else if (atCommand) {
        if (wordIs(s, "case")) {
            if (s.clauseDepth < kMaxClauses)
                s.clauses[s.clauseDepth++] = Clause::subject;
        } else if (clause && wordIs(s, "esac")) {
            --s.clauseDepth;
        } else {
            s.commandStart = leadsToCommand(s);
        }
    }
    s.wordLength = 0;
    s.wordPlain = true;
}

void endWord(State& s)
{
    if (!s.inWord)
        return;
    s.inWord = false;
    if (innermost(s).kind == Frame::commandSub)
        wordEnded(s);
}

void wordByte(State& s, unsigned char b)
{
    s.inWord = true;
    if (innermost(s).kind != Frame::commandSub)
        return;
    if (s.wordLength < sizeof s.word)
        s.word[s.wordLength] = b;
    if (s.wordLength < 0xFF)
        ++s.wordLength;
}

bool clauseIs(State& s, Clause c)
{
    const Clause* clause = openClause(s);
    return clause && *clause == c;
}

// The start of the first announced here-document's body, at the line feed
// that ends the line of its <<.
void startBody(State& s)
{
    const HereDocument& h = s.queued[0];
    if (s.depth == kMaxFrames) {
        dropFirstHereDocument(s);
        return;
    }
    s.bodyFrame = s.depth;
    s.frames[s.depth++] = {h.quoted ? Frame::quotedHereDocument : Frame::hereDocument, 0, false, s.clauseDepth};
    s.lineLive = true;
    s.lineStart = true;
    s.lineLength = 0;
    s.lineHash = kHashStart;
    s.bodyEscaped = false;
}

// The delimiter line ended the body: every range opened inside it closes,
// and the next here-document of the same line starts.
void endBody(State& s)
{
    const uint8_t at = s.bodyFrame;
    s.bodyFrame = kNoBody;
    while (s.depth > at)
        popFrame(s);
    dropFirstHereDocument(s);
    s.escaped = false;
    s.pending = Pending::none;
    s.delimiter = DelimiterMode::none;
    s.inWord = false;
    if (s.queuedCount > 0)
        startBody(s);
}

// Follows the lines of a body, before any range reads the byte; true when
// this line feed ends the body. backslash: the byte escapes a line feed
// after it (in a body with a bare delimiter).
bool followBodyLine(State& s, unsigned char b, bool backslash)
{
    if (s.bodyFrame == kNoBody)
        return false;
    const HereDocument& h = s.queued[0];
    const bool unquoted = s.frames[s.bodyFrame].kind == Frame::hereDocument;
    if (b == '\n') {
        if (s.lineLive && s.lineLength == h.length && s.lineHash == h.hash) {
            endBody(s);
            return true;
        }
        // After a line continuation the next line is part of this one.
        s.lineLive = !(unquoted && s.bodyEscaped);
        s.bodyEscaped = false;
        s.lineStart = true;
        s.lineLength = 0;
        s.lineHash = kHashStart;
        return false;
    }
    s.bodyEscaped = unquoted && backslash && !s.bodyEscaped;
    if (!s.lineLive)
        return false;
    if (s.lineStart && b == '\t' && h.stripTabs)
        return false;
    s.lineStart = false;
    if (++s.lineLength > h.length) {
        s.lineLive = false;
        return false;
    }
    s.lineHash = hashed(s.lineHash, b);
    return false;
}

void addToDelimiter(State& s, unsigned char b)
{
    s.reading.hash = hashed(s.reading.hash, b);
    ++s.reading.length;
}

void finishDelimiter(State& s)
{
    s.delimiter = DelimiterMode::none;
    s.delimiterEscaped = false;
    if (s.reading.length == 0 && !s.reading.quoted)
        return;
    // Inside a body the shell reads no here-document of its own.
    if (s.bodyFrame == kNoBody && s.queuedCount < kMaxHereDocuments)
        s.queued[s.queuedCount++] = s.reading;
}

// A byte of the word after <<: its quotes are taken out, and any of them
// makes the body read as it stands. False when the byte ends the word and
// the range around it reads it.
bool delimiterByte(State& s, unsigned char b)
{
    switch (s.delimiter) {
    case DelimiterMode::none:
        return false;
    case DelimiterMode::blanks:
        if (isBlank(b))
            return true;
        s.delimiter = DelimiterMode::plain;
        [[fallthrough]];
    case DelimiterMode::plain:
        if (s.delimiterEscaped) {
            s.delimiterEscaped = false;
            if (b != '\n')
                addToDelimiter(s, b);
            return true;
        }
        if (b == '\\' || b == '\'' || b == '"') {
            s.reading.quoted = true;
            if (b == '\\')
                s.delimiterEscaped = true;
            else
                s.delimiter = b == '\'' ? DelimiterMode::single : DelimiterMode::dbl;
            return true;
        }
        if (endsWord(b)) {
            finishDelimiter(s);
            return false;
        }
        addToDelimiter(s, b);
        return true;
    case DelimiterMode::single:
        if (b == '\'')
            s.delimiter = DelimiterMode::plain;
        else
            addToDelimiter(s, b);
        return true;
    case DelimiterMode::dbl:
        if (s.delimiterEscaped) {
            s.delimiterEscaped = false;
            if (b == '\n')
                return true;
            if (b != '$' && b != '`' && b != '"' && b != '\\')
                addToDelimiter(s, '\\');
            addToDelimiter(s, b);
        } else if (b == '\\') {
            s.delimiterEscaped = true;
        } else if (b == '"') {
            s.delimiter = DelimiterMode::plain;
        } else {
            addToDelimiter(s, b);
        }
        return true;
    }
    return true;
}

// Settles a byte that waited for this one; true when this one is part of
// what it made.
bool settlePending(State& s, unsigned char b)
{
    const Pending pending = s.pending;
    s.pending = Pending::none;
    FrameEntry& f = innermost(s);
    switch (pending) {
    case Pending::none:
        return false;
    case Pending::dollar:
        if (b == '(') {
            s.pending = Pending::dollarParen;
            return true;
        }
        if (b == '{')
            return enter(s, Frame::expansion, static_cast<uint8_t>(Operand::start), isQuotedRange(f));
        // $'…' and $"…" are bash's; dash reads a $ and a quoted string.
        if ((b == '\'' || b == '"') && (isCommandFrame(f.kind) || f.kind == Frame::expansion))
            return enter(s, b == '\'' ? Frame::ansiQuote : Frame::doubleQuote);
        return false;
    case Pending::dollarParen:
        if (b == '(')
            return enter(s, Frame::arithmetic, 0, true);
        enter(s, Frame::commandSub);
        return false;
    case Pending::less:
        if (b != '<')
            return false;
        s.pending = Pending::lessLess;
        return true;
    case Pending::lessLess:
        if (b == '<')
            return true;  // <<<, bash's here-string: a word follows
        s.reading = {kHashStart, 0, false, b == '-'};
        s.delimiter = DelimiterMode::blanks;
        return b == '-';
    case Pending::openParen:
        if (b == '(')
            return enter(s, Frame::arithmetic, 0, false);
        if (f.depth < 0xFF)
            ++f.depth;
        return false;
    case Pending::closeParen:
        if (b == ')') {
            leave(s);
            return true;
        }
        // Not arithmetic after all, as bash then reads it: $( and a
        // subshell that just closed, or two subshells, one closed.
        if (f.flag) {
            f = {Frame::commandSub, 0, false, f.caseBase};
            s.inWord = false;
            s.wordLength = 0;
            s.wordPlain = true;
            s.commandStart = false;
        } else {
            leave(s);
            FrameEntry& around = innermost(s);
            if (around.depth < 0xFF)
                ++around.depth;
        }
        return false;
    case Pending::semicolon:
        if (b != ';' && b != '&')
            return false;
        if (Clause* clause = openClause(s))
            *clause = Clause::patterns;
        return true;
    }
    return false;
}

void closeParenthesis(State& s)
{
    FrameEntry& f = innermost(s);
    if (f.kind == Frame::commandSub) {
        Clause* clause = openClause(s);
        if (clause && (*clause == Clause::patterns || *clause == Clause::pattern)) {
            *clause = Clause::body;
            s.commandStart = true;
            return;
        }
    }
    if (f.depth > 0) {
        --f.depth;
        s.commandStart = false;
        return;
    }
    if (f.kind == Frame::commandSub)
        leave(s);
}

void commandByte(State& s, unsigned char b)
{
    if (s.escaped) {
        s.escaped = false;
        if (b == '\n') {
            s.inWord = s.inWordBeforeEscape;  // a line continuation joins the words around it
            return;
        }
        wordByte(s, b);
        s.wordPlain = false;
        return;
    }
    switch (b) {
    case '\\':
        s.inWordBeforeEscape = s.inWord;
        s.escaped = true;
        return;
    case '\'':
        enter(s, Frame::singleQuote);
        return;
    case '"':
        enter(s, Frame::doubleQuote);
        return;
    case '`':
        enter(s, Frame::backquote);
        return;
    case '$':
        wordByte(s, b);
        s.wordPlain = false;
        s.pending = Pending::dollar;
        return;
    case '#':
        if (!s.inWord && enter(s, Frame::comment))
            return;
        wordByte(s, b);
        return;
    case ' ':
    case '\t':
        endWord(s);
        return;
    case '\n':
        endWord(s);
        s.commandStart = true;
        if (s.queuedCount > 0 && s.bodyFrame == kNoBody)
            startBody(s);
        return;
    case ';':
        endWord(s);
        s.commandStart = true;
        if (innermost(s).kind == Frame::commandSub && clauseIs(s, Clause::body))
            s.pending = Pending::semicolon;
        return;
    case '&':
    case '|':
        endWord(s);
        s.commandStart = true;
        return;
    case '>':
        endWord(s);
        return;
    case '<':
        endWord(s);
        s.pending = Pending::less;
        return;
    case '(':
        endWord(s);
        if (innermost(s).kind == Frame::commandSub && clauseIs(s, Clause::patterns))
            return;  // the ( that may open a pattern
        s.commandStart = true;
        s.pending = Pending::openParen;
        return;
    case ')':
        endWord(s);
        closeParenthesis(s);
        return;
    default:
        wordByte(s, b);
        return;
    }
}

// The name of a ${ … } up to its operator; false once the word after the
// operator has started (or the name is over without one), for the rest.
bool expansionName(State& s, FrameEntry& f, unsigned char b)
{
    const Operand at = static_cast<Operand>(f.depth);
    const auto set = [&f](Operand op) { f.depth = static_cast<uint8_t>(op); };
    switch (at) {
    case Operand::start:
        if (b == '#' || b == '!') {  // ${#name}, ${!name}
            set(Operand::prefix);
            return true;
        }
        [[fallthrough]];
    case Operand::prefix:
        if (b == '}') {
            leave(s);
            return true;
        }
        if (isNameByte(b) || isSpecialParameter(b)) {
            set(Operand::name);
            return true;
        }
        break;
    case Operand::name:
        if (isNameByte(b))
            return true;
        if (b == '[') {
            set(Operand::subscript);
            return true;
        }
        break;
    case Operand::subscript:
        if (b == ']') {
            set(Operand::name);
            return true;
        }
        return false;
    case Operand::word:
    case Operand::pattern:
        return false;
    }
    if (b == '}') {
        leave(s);
        return true;
    }
    // :- - := = :+ + :? ? keep quotes of "…" in their word; # % / ^ , @
    // take a pattern, where quotes quote.
    const bool defaults = b == ':' || b == '-' || b == '=' || b == '+' || b == '?';
    set(defaults ? Operand::word : Operand::pattern);
    return true;
}

void expansionByte(State& s, unsigned char b)
{
    FrameEntry& f = innermost(s);
    if (s.escaped) {
        s.escaped = false;
        if (f.depth < static_cast<uint8_t>(Operand::subscript))
            f.depth = static_cast<uint8_t>(Operand::pattern);
        return;
    }
    if (b != '\\' && expansionName(s, f, b))
        return;
    switch (b) {
    case '\\':
        s.escaped = true;
        return;
    case '}':
        leave(s);
        return;
    case '\'':
        // bash keeps these quotes in "${name:-'…'}", and a } between them
        // does not close it; dash closes at that }.
        enter(s, f.flag && f.depth == static_cast<uint8_t>(Operand::word) ? Frame::keptQuote : Frame::singleQuote);
        return;
    case '"':
        enter(s, Frame::doubleQuote);
        return;
    case '$':
        s.pending = Pending::dollar;
        return;
    case '`':
        enter(s, Frame::backquote, 0, f.flag);
        return;
    default:
        return;
    }
}

void arithmeticByte(State& s, unsigned char b)
{
    FrameEntry& f = innermost(s);
    if (s.escaped) {
        s.escaped = false;
        return;
    }
    switch (b) {
    case '\\':
        s.escaped = true;
        return;
    case '(':
        if (f.depth < 0xFF)
            ++f.depth;
        return;
    case ')':
        if (f.depth > 0)
            --f.depth;
        else
            s.pending = Pending::closeParen;
        return;
    case '\'':
        enter(s, Frame::singleQuote);
        return;
    case '"':
        enter(s, Frame::doubleQuote);
        return;
    case '$':
        s.pending = Pending::dollar;
        return;
    case '`':
        enter(s, Frame::backquote);
        return;
    default:
        return;
    }
}

// "…" and the body of a here-document with a bare delimiter: a backslash
// escapes the byte after it, $ and ` expand.
void quotingByte(State& s, unsigned char b, bool inDoubleQuotes)
{
    if (s.escaped) {
        s.escaped = false;
        return;
    }
    if (b == '\\')
        s.escaped = true;
    else if (b == '$')
        s.pending = Pending::dollar;
    else if (b == '`')
        enter(s, Frame::backquote, 0, inDoubleQuotes);
    else if (b == '"' && inDoubleQuotes)
        leave(s);
}

void frameByte(State& s, unsigned char b)
{
    switch (innermost(s).kind) {
    case Frame::script:
    case Frame::commandSub:
    case Frame::backquote:
        commandByte(s, b);
        return;
    case Frame::doubleQuote:
        quotingByte(s, b, true);
        return;
    case Frame::hereDocument:
        quotingByte(s, b, false);
        return;
    case Frame::singleQuote:
        if (b == '\'')
            leave(s);
        return;
    case Frame::ansiQuote:
    case Frame::keptQuote:
        if (s.escaped)
            s.escaped = false;
        else if (b == '\\')
            s.escaped = true;
        else if (b == '\'')
            leave(s);
        return;
    case Frame::expansion:
        expansionByte(s, b);
        return;
    case Frame::arithmetic:
        arithmeticByte(s, b);
        return;
    case Frame::comment:
        if (b == '\n') {
            popFrame(s);
            frameByte(s, b);
        }
        return;
    case Frame::quotedHereDocument:
        return;
    }
}

// A byte as the command in its range reads it.
void feed(State& s, unsigned char b)
{
    if (s.pending != Pending::none && settlePending(s, b))
        return;
    if (s.delimiter != DelimiterMode::none && delimiterByte(s, b))
        return;
    frameByte(s, b);
}

// The backquote range ends at its first backquote that no backslash
// escapes, inside a quote or a comment too.
void endBackquote(State& s)
{
    s.pending = Pending::none;
    s.escaped = false;
    s.delimiter = DelimiterMode::none;
    while (s.depth > 1 && innermost(s).kind != Frame::backquote)
        popFrame(s);
    leave(s);
}

// The contexts before singleQuoted read a backslash as an escape.
bool readsEscapes(unsigned context)
{
    return context < ShellPolicy::singleQuoted;
}

Verdict verdictIn(unsigned context)
{
    if (context == ShellPolicy::backquotedTwice)
        return Verdict::report;
    return context == ShellPolicy::backquoted || readsEscapes(context) ? Verdict::select : Verdict::leave;
}

// A byte in any state: the lines of a body, the first reading of a
// backquote range, then the range it stands in.
__attribute__((noinline)) void singleInAnyState(State& s, unsigned char b)
{
    if (s.bodyFrame != kNoBody && followBodyLine(s, b, b == '\\'))
        return;
    if (s.inBackquote) {
        // The shell's first reading of a backquote range: \$ \` \\ (and \"
        // inside "…") lose their backslash, any other keeps it.
        if (s.backquoteHolds) {
            s.backquoteHolds = false;
            if (b == '`') {  // a backquote range inside this one: not followed
                feed(s, kWordByte);
                return;
            }
            if (!(b == '$' || b == '\\' || (b == '"' && s.backquoteInDoubleQuotes)))
                feed(s, '\\');
            feed(s, b);
            return;
        }
        if (b == '\\') {
            s.backquoteHolds = true;
            return;
        }
        if (b == '`') {
            endBackquote(s);
            return;
        }
    }
    feed(s, b);
}

}  // namespace

// The walk asks it at every byte a run stops at: with nothing waiting and
// no body or backquote range open, the byte goes to its range at once.
void ShellPolicy::single(State& s, unsigned char b)
{
    uint32_t waiting;
    __builtin_memcpy(&waiting, &s, sizeof waiting);
    if (waiting == 0 && s.bodyFrame == kNoBody && !s.inBackquote) {
        frameByte(s, b);
        return;
    }
    singleInAnyState(s, b);
}

Verdict ShellPolicy::character(State& s, unsigned char lead, unsigned char trail)
{
    const unsigned where = context(s);
    if (s.bodyFrame != kNoBody) {
        followBodyLine(s, lead, false);
        followBodyLine(s, trail, false);
    }
    if (s.backquoteHolds) {
        s.backquoteHolds = false;
        feed(s, '\\');
    }
    if (s.pending != Pending::none)
        settlePending(s, kWordByte);
    if (s.delimiter != DelimiterMode::none) {
        if (s.delimiter == DelimiterMode::blanks)
            s.delimiter = DelimiterMode::plain;
        s.delimiterEscaped = false;
        addToDelimiter(s, lead);
        addToDelimiter(s, trail);
    } else {
        FrameEntry& f = innermost(s);
        if (isCommandFrame(f.kind)) {
            wordByte(s, lead);
            wordByte(s, trail);
        } else if (f.kind == Frame::expansion && f.depth < static_cast<uint8_t>(Operand::word)) {
            f.depth = static_cast<uint8_t>(Operand::pattern);
        }
        s.escaped = false;
    }
    return verdictIn(where);
}

unsigned ShellPolicy::context(const State& s)
{
    unsigned inner = word;
    const FrameEntry& f = s.frames[s.depth - 1];
    if (s.delimiter != DelimiterMode::none) {
        inner = s.delimiter == DelimiterMode::single ? singleQuoted
                : s.delimiter == DelimiterMode::dbl  ? doubleQuoted
                                                     : word;
    } else if (s.pending == Pending::lessLess || s.pending == Pending::closeParen ||
               (s.pending == Pending::dollarParen && s.depth < kMaxFrames)) {
        inner = word;  // the character starts a delimiter or a command
    } else {
        switch (f.kind) {
        case Frame::script:
        case Frame::commandSub:
        case Frame::backquote: inner = word; break;
        case Frame::doubleQuote: inner = doubleQuoted; break;
        case Frame::singleQuote: inner = singleQuoted; break;
        case Frame::ansiQuote: inner = ansiQuoted; break;
        case Frame::keptQuote:
        case Frame::expansion: inner = expansion; break;
        case Frame::arithmetic: inner = arithmetic; break;
        case Frame::comment: inner = comment; break;
        case Frame::hereDocument: inner = hereDocument; break;
        case Frame::quotedHereDocument: inner = quotedHereDocument; break;
        }
    }
    if (!s.inBackquote)
        return inner;
    // One backslash survives the backquotes' first reading; the command
    // inside then needs one of its own where it reads a backslash.
    return readsEscapes(inner) ? backquotedTwice : backquoted;
}

const char* ShellPolicy::contextName(unsigned context)
{
    switch (static_cast<Context>(context)) {
    case word: return "in an sh word";
    case doubleQuoted: return "in sh double quotes";
    case ansiQuoted: return "in an sh $'...' string";
    case expansion: return "in an sh ${...} expansion";
    case arithmetic: return "in sh arithmetic";
    case hereDocument: return "in an sh here-document";
    case singleQuoted: return "in sh single quotes";
    case comment: return "in an sh comment";
    case quotedHereDocument: return "in a quoted sh here-document";
    case backquoted: return "in sh quotes or a comment inside backquotes";
    case backquotedTwice: return "in an sh word or string inside backquotes";
    }
    return "";
}

const ConversionRule& shellRule(bool everywhere)
{
    return languageRule<ShellPolicy>(everywhere);
}
