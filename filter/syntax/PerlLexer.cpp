// The Perl lexer's steps. Each byte is read as perl's tokenizer reads it
// where that decides a quote-like range; everything else about Perl (what
// an expression means, which names are subroutines) is not needed and not
// kept. Where perl's reading depends on what the program declared, the
// reading for a program that declares its subroutines before use is taken:
// see the notes at finishWord and at the < of a here-document.
#include "filter/syntax/PerlLexer.h"

#include <string.h>

#include "convert/ByteLanes.h"
#include "convert/CharacterWalk.h"
#include "convert/ShiftJis.h"
#include "filter/syntax/ScanBytes.h"

namespace perl {
namespace {

constexpr bool isAsciiLetter(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

constexpr bool isDigit(unsigned char b)
{
    return b >= '0' && b <= '9';
}

// A byte of a name or number. Bytes from 0x80 up belong to words too: perl
// rejects them in code, and taken as words they end nothing.
constexpr bool isWordByte(unsigned char b)
{
    return isAsciiLetter(b) || isDigit(b) || b == '_' || b >= 0x80;
}

// A byte that can start a name after a package quote or in a bare
// here-document terminator.
bool isNameStart(unsigned char b)
{
    return isAsciiLetter(b) || b == '_';
}

bool isBlank(unsigned char b)
{
    return b == ' ' || b == '\t' || b == '\r' || b == '\f' || b == '\v';
}

// The letters of the file tests (-e $file), which perl reads before a word.
bool isFileTest(unsigned char b)
{
    return b != 0 && strchr("rwxoRWXOezsfdlpSbctugkTBAMC", b) != nullptr;
}

// ---- words ----------------------------------------------------------------

enum class Word : uint8_t {
    unknown,   // not a keyword: a subroutine, a constant, a handle, a class
    term,      // a keyword after which a term comes
    value,     // a keyword that is a term itself
    list,      // print and its kind: a handle may come first
    blockArg,  // map, grep
    doBlock,   // do, eval
    sub,
    block,     // else, BEGIN, ...
    shift,     // shift, pop
    repeat,    // x
    format,
    prototype, // the :prototype(...) attribute, whose list is read as sub's
    end,       // __END__, __DATA__
    q, qq, qw, qr, qx, m, s, tr,
};

struct Keyword {
    const char* name;
    Word word;
};

// Perl's keywords, in byte order.
constexpr Keyword kKeywords[] = {
    {"BEGIN", Word::block}, {"CHECK", Word::block}, {"END", Word::block}, {"INIT", Word::block},
    {"UNITCHECK", Word::block}, {"__DATA__", Word::end}, {"__END__", Word::end},
    {"__FILE__", Word::value}, {"__LINE__", Word::value}, {"__PACKAGE__", Word::value},
    {"__SUB__", Word::value}, {"abs", Word::term}, {"accept", Word::term}, {"alarm", Word::term},
    {"and", Word::term}, {"atan2", Word::term}, {"bind", Word::term}, {"binmode", Word::term},
    {"bless", Word::term}, {"break", Word::value}, {"caller", Word::term}, {"catch", Word::block},
    {"chdir", Word::term}, {"chmod", Word::term}, {"chomp", Word::term}, {"chop", Word::term},
    {"chown", Word::term}, {"chr", Word::term}, {"chroot", Word::term}, {"close", Word::term},
    {"closedir", Word::term}, {"cmp", Word::term}, {"connect", Word::term}, {"continue", Word::block},
    {"cos", Word::term}, {"crypt", Word::term}, {"dbmclose", Word::term}, {"dbmopen", Word::term},
    {"default", Word::block}, {"defer", Word::block}, {"defined", Word::term}, {"delete", Word::term},
    {"die", Word::term}, {"do", Word::doBlock}, {"dump", Word::term}, {"each", Word::term},
    {"else", Word::block}, {"elsif", Word::term}, {"endgrent", Word::value},
    {"endhostent", Word::value}, {"endnetent", Word::value}, {"endprotoent", Word::value},
    {"endpwent", Word::value}, {"endservent", Word::value}, {"eof", Word::term}, {"eq", Word::term},
    {"eval", Word::doBlock}, {"evalbytes", Word::term}, {"exec", Word::list}, {"exists", Word::term},
    {"exit", Word::term}, {"exp", Word::term}, {"fc", Word::term}, {"fcntl", Word::term},
    {"fileno", Word::term}, {"finally", Word::block}, {"flock", Word::term}, {"for", Word::term},
    {"foreach", Word::term}, {"fork", Word::value}, {"format", Word::format}, {"formline", Word::term},
    {"ge", Word::term}, {"getc", Word::term}, {"getgrent", Word::value}, {"getgrgid", Word::term},
    {"getgrnam", Word::term}, {"gethostbyaddr", Word::term}, {"gethostbyname", Word::term},
    {"gethostent", Word::value}, {"getlogin", Word::value}, {"getnetbyaddr", Word::term},
    {"getnetbyname", Word::term}, {"getnetent", Word::value}, {"getpeername", Word::term},
    {"getpgrp", Word::term}, {"getppid", Word::value}, {"getpriority", Word::term},
    {"getprotobyname", Word::term}, {"getprotobynumber", Word::term}, {"getprotoent", Word::value},
    {"getpwent", Word::value}, {"getpwnam", Word::term}, {"getpwuid", Word::term},
    {"getservbyname", Word::term}, {"getservbyport", Word::term}, {"getservent", Word::value},
    {"getsockname", Word::term}, {"getsockopt", Word::term}, {"given", Word::term},
    {"glob", Word::term}, {"gmtime", Word::term}, {"goto", Word::term}, {"grep", Word::blockArg},
    {"gt", Word::term}, {"hex", Word::term}, {"if", Word::term}, {"index", Word::term},
    {"int", Word::term}, {"ioctl", Word::term}, {"isa", Word::term}, {"join", Word::term},
    {"keys", Word::term}, {"kill", Word::term}, {"last", Word::term}, {"lc", Word::term},
    {"lcfirst", Word::term}, {"le", Word::term}, {"length", Word::term}, {"link", Word::term},
    {"listen", Word::term}, {"local", Word::term}, {"localtime", Word::term}, {"lock", Word::term},
    {"log", Word::term}, {"lstat", Word::term}, {"lt", Word::term}, {"m", Word::m},
    {"map", Word::blockArg}, {"mkdir", Word::term}, {"msgctl", Word::term}, {"msgget", Word::term},
    {"msgrcv", Word::term}, {"msgsnd", Word::term}, {"my", Word::term}, {"ne", Word::term},
    {"next", Word::term}, {"no", Word::term}, {"not", Word::term}, {"oct", Word::term},
    {"open", Word::term}, {"opendir", Word::term}, {"or", Word::term}, {"ord", Word::term},
    {"our", Word::term}, {"pack", Word::term}, {"package", Word::term}, {"pipe", Word::term},
    {"pop", Word::shift}, {"pos", Word::term}, {"print", Word::list}, {"printf", Word::list},
    {"prototype", Word::prototype}, {"push", Word::term}, {"q", Word::q}, {"qq", Word::qq},
    {"qr", Word::qr}, {"quotemeta", Word::term}, {"qw", Word::qw}, {"qx", Word::qx},
    {"rand", Word::term}, {"read", Word::term}, {"readdir", Word::term}, {"readline", Word::term},
    {"readlink", Word::term}, {"readpipe", Word::term}, {"recv", Word::term}, {"redo", Word::term},
    {"ref", Word::term}, {"rename", Word::term}, {"require", Word::term}, {"reset", Word::term},
    {"return", Word::term}, {"reverse", Word::term}, {"rewinddir", Word::term}, {"rindex", Word::term},
    {"rmdir", Word::term}, {"s", Word::s}, {"say", Word::list}, {"scalar", Word::term},
    {"seek", Word::term}, {"seekdir", Word::term}, {"select", Word::term}, {"semctl", Word::term},
    {"semget", Word::term}, {"semop", Word::term}, {"send", Word::term}, {"setgrent", Word::value},
    {"sethostent", Word::term}, {"setnetent", Word::term}, {"setpgrp", Word::term},
    {"setpriority", Word::term}, {"setprotoent", Word::term}, {"setpwent", Word::value},
    {"setservent", Word::term}, {"setsockopt", Word::term}, {"shift", Word::shift},
    {"shmctl", Word::term}, {"shmget", Word::term}, {"shmread", Word::term}, {"shmwrite", Word::term},
    {"shutdown", Word::term}, {"sin", Word::term}, {"sleep", Word::term}, {"socket", Word::term},
    {"socketpair", Word::term}, {"sort", Word::list}, {"splice", Word::term}, {"split", Word::term},
    {"sprintf", Word::term}, {"sqrt", Word::term}, {"srand", Word::term}, {"stat", Word::term},
    {"state", Word::term}, {"study", Word::term}, {"sub", Word::sub}, {"substr", Word::term},
    {"symlink", Word::term}, {"syscall", Word::term}, {"sysopen", Word::term}, {"sysread", Word::term},
    {"sysseek", Word::term}, {"system", Word::list}, {"syswrite", Word::term}, {"tell", Word::term},
    {"telldir", Word::term}, {"tie", Word::term}, {"tied", Word::term}, {"time", Word::value},
    {"times", Word::value}, {"tr", Word::tr}, {"truncate", Word::term}, {"try", Word::block},
    {"uc", Word::term}, {"ucfirst", Word::term}, {"umask", Word::term}, {"undef", Word::term},
    {"unless", Word::term}, {"unlink", Word::term}, {"unpack", Word::term}, {"unshift", Word::term},
    {"untie", Word::term}, {"until", Word::term}, {"use", Word::term}, {"utime", Word::term},
    {"values", Word::term}, {"vec", Word::term}, {"wait", Word::value}, {"waitpid", Word::term},
    {"wantarray", Word::value}, {"warn", Word::term}, {"when", Word::term}, {"while", Word::term},
    {"write", Word::term}, {"x", Word::repeat}, {"xor", Word::term}, {"y", Word::tr},
};

// The keywords by a hash of their length and end bytes, each slot the
// index of a keyword plus one (0 for none), collisions in the next slots.
constexpr size_t kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];
constexpr size_t kSlots = 1024;

constexpr size_t nameLength(const char* name)
{
    size_t n = 0;
    while (name[n] != 0)
        ++n;
    return n;
}

constexpr size_t slotOf(unsigned char first, unsigned char last, size_t n)
{
    return (first * 31u + last * 7u + n * 131u) % kSlots;
}

struct KeywordSlots {
    uint16_t slot[kSlots] = {};
};

constexpr KeywordSlots makeSlots()
{
    KeywordSlots t;
    for (size_t k = 0; k < kKeywordCount; ++k) {
        const char* name = kKeywords[k].name;
        const size_t n = nameLength(name);
        size_t at = slotOf(static_cast<unsigned char>(name[0]), static_cast<unsigned char>(name[n - 1]), n);
        while (t.slot[at] != 0)
            at = (at + 1) % kSlots;
        t.slot[at] = static_cast<uint16_t>(k + 1);
    }
    return t;
}

constexpr KeywordSlots kSlotTable = makeSlots();

// For each length, the first bytes of the keywords that long (all of them
// 0x40-0x7F), one bit each: most names are turned away by it alone.
struct KeywordStarts {
    uint64_t byLength[kWordKept + 1] = {};
};

constexpr KeywordStarts makeStarts()
{
    KeywordStarts t;
    for (const Keyword& k : kKeywords)
        t.byLength[nameLength(k.name)] |= uint64_t(1) << (static_cast<unsigned char>(k.name[0]) - 0x40);
    return t;
}

constexpr KeywordStarts kStarts = makeStarts();

Word lookup(const State& s)
{
    const size_t n = s.wordLength;
    if (n > kWordKept || s.word[0] < 0x40 || s.word[0] >= 0x80 ||
        (kStarts.byLength[n] & (uint64_t(1) << (s.word[0] - 0x40))) == 0)
        return Word::unknown;
    for (size_t at = slotOf(s.word[0], s.word[n - 1], n); kSlotTable.slot[at] != 0; at = (at + 1) % kSlots) {
        const char* name = kKeywords[kSlotTable.slot[at] - 1].name;
        size_t k = 0;
        while (k < n && static_cast<unsigned char>(name[k]) == s.word[k])
            ++k;
        if (k == n && name[n] == 0)
            return kKeywords[kSlotTable.slot[at] - 1].word;
    }
    return Word::unknown;
}

bool isQuoteWord(Word w)
{
    return w >= Word::q;
}

// ---- what comes next --------------------------------------------------------

bool expectsTerm(Prev p)
{
    switch (p) {
    case Prev::value:
    case Prev::variable:
    case Prev::closeParen:
    case Prev::bareword:
    case Prev::handleVar:
    case Prev::subName:
        return false;
    default:
        return true;
    }
}

// What an open brace is, by what its close makes of the token after it.
enum Brace : unsigned {
    statementBlock = 0,  // a statement may follow its }
    argumentBlock = 1,   // map { ... } LIST: a term follows
    termBlock = 2,       // do { ... }, an anonymous hash or sub: an operator follows
    subscriptBrace = 3,  // $h{...}, ${...}: a subscript may follow
};

Brace braceAfter(Prev p)
{
    switch (p) {
    case Prev::variable:
    case Prev::handleVar:
    case Prev::arrow:
        return subscriptBrace;
    case Prev::keyBlockArg:
    case Prev::keyList:
        return argumentBlock;
    case Prev::keyDo:
    case Prev::keySub:
    case Prev::term:
    case Prev::keyShift:
    case Prev::subscript:
    case Prev::handle:
        return termBlock;
    default:
        return statementBlock;
    }
}

void openBrace(State& s, Brace kind)
{
    if (s.braceDepth < kBracesKept)
        s.braces = (s.braces << 2) | kind;
    ++s.braceDepth;
    s.prev = kind == subscriptBrace ? Prev::subscript : Prev::start;
}

void closeBrace(State& s)
{
    Brace kind = statementBlock;
    if (s.braceDepth > 0) {
        --s.braceDepth;
        if (s.braceDepth < kBracesKept) {
            kind = static_cast<Brace>(s.braces & 3);
            s.braces >>= 2;
        }
    }
    static const Prev after[] = {Prev::start, Prev::term, Prev::value, Prev::variable};
    s.prev = after[kind];
}

// ---- quote-like bodies ------------------------------------------------------

void setDelimiters(State& s, unsigned char d)
{
    s.depth = 1;
    switch (d) {
    case '(': s.open = '('; s.close = ')'; return;
    case '[': s.open = '['; s.close = ']'; return;
    case '{': s.open = '{'; s.close = '}'; return;
    case '<': s.open = '<'; s.close = '>'; return;
    default: s.open = 0; s.close = d; return;
    }
}

void startQuote(State& s, Quote kind, unsigned char delimiter, bool secondPart, bool modifiers)
{
    s.mode = Mode::quote;
    s.pending = Pending::none;
    s.quote = kind;
    s.secondPart = secondPart;
    s.takesModifiers = modifiers;
    s.escaped = false;
    setDelimiters(s, delimiter);
}

// The quote-like operator in s.word takes d as its delimiter.
void startQuoteOfWord(State& s, unsigned char d)
{
    switch (lookup(s)) {
    case Word::q: startQuote(s, Quote::single, d, false, false); return;
    case Word::qq: startQuote(s, Quote::interpolated, d, false, false); return;
    case Word::qw: startQuote(s, Quote::words, d, false, false); return;
    case Word::qx: startQuote(s, Quote::command, d, false, false); return;
    case Word::qr:
    case Word::m: startQuote(s, Quote::regex, d, false, true); return;
    case Word::s: startQuote(s, Quote::regex, d, true, true); return;
    default: startQuote(s, Quote::translation, d, true, true); return;
    }
}

void newline(State& s);

void endPart(State& s)
{
    if (s.secondPart) {
        s.secondPart = false;
        if (s.quote == Quote::regex)
            s.quote = Quote::replacement;
        // s{...}{...}: white space and comments may come before the second
        // part's own delimiters; s/.../.../ goes on with the same one.
        if (s.open != 0) {
            s.mode = Mode::between;
            s.spaceBefore = false;
        }
        return;
    }
    s.mode = Mode::code;
    s.prev = Prev::value;
    s.spaceBefore = false;
    s.lineStart = false;
    if (s.takesModifiers)
        s.pending = Pending::modifiers;
}

void quoteByte(State& s, unsigned char b)
{
    if (s.escaped) {
        s.escaped = false;
        if (b == '\n')
            newline(s);
        return;
    }
    if (b == kBackslash) {
        s.escaped = true;
        return;
    }
    if (b == '\n') {
        // <...> is a glob only up to the end of its line.
        if (s.quote == Quote::glob) {
            s.mode = Mode::code;
            s.prev = Prev::value;
        }
        newline(s);
        return;
    }
    if (s.open != 0 && b == s.open) {
        ++s.depth;
        return;
    }
    if (b == s.close && (s.open == 0 || --s.depth == 0))
        endPart(s);
}

void betweenByte(State& s, unsigned char b)
{
    if (b == '\n') {
        newline(s);
        return;
    }
    if (isBlank(b)) {
        s.spaceBefore = true;
        return;
    }
    if (b == '#' && s.spaceBefore) {
        s.resume = Mode::between;
        s.mode = Mode::comment;
        return;
    }
    s.mode = Mode::quote;
    s.escaped = false;
    setDelimiters(s, b);
}

// ---- lines: here-documents, POD, formats -----------------------------------

// A line has ended in the mode s is in: here-documents announced on it
// start on the next line, as does a format whose header it held.
void newline(State& s)
{
    s.spaceBefore = true;
    if (s.mode == Mode::code || s.mode == Mode::between)
        s.lineStart = true;
    if (s.heredocCount > 0) {
        s.resume = s.mode;
        s.mode = Mode::heredoc;
        s.line = Line::start;
        s.matched = 0;
        return;
    }
    if (s.mode == Mode::code && s.formatHeader) {
        s.formatHeader = false;
        s.mode = Mode::format;
        s.line = Line::start;
    }
}

void heredocByte(State& s, unsigned char b)
{
    const Heredoc& h = s.heredocs[0];
    if (b == '\n') {
        const bool ends = s.line == Line::cr || (s.line != Line::body && s.matched == h.length);
        s.line = Line::start;
        s.matched = 0;
        if (!ends)
            return;
        --s.heredocCount;
        memmove(s.heredocs, s.heredocs + 1, s.heredocCount * sizeof s.heredocs[0]);
        if (s.heredocCount > 0)
            return;
        s.mode = s.resume;
        if (s.mode == Mode::code || s.mode == Mode::between) {
            s.lineStart = true;
            s.spaceBefore = true;
        }
        return;
    }
    switch (s.line) {
    case Line::start:
        if (h.indented && (b == ' ' || b == '\t')) {
            s.line = Line::indent;
            return;
        }
        s.line = Line::matching;
        break;
    case Line::indent:
        if (b == ' ' || b == '\t')
            return;
        s.line = Line::matching;
        break;
    case Line::matching:
        break;
    case Line::cr:
    case Line::body:
        s.line = Line::body;
        return;
    }
    if (s.matched < h.length && (s.matched >= kTerminatorKept || h.terminator[s.matched] == b)) {
        ++s.matched;
        return;
    }
    s.line = s.matched == h.length && b == '\r' ? Line::cr : Line::body;
}

void podByte(State& s, unsigned char b)
{
    if (b == '\n') {
        if (s.cut == 4 || s.cut == 5) {
            s.mode = Mode::code;
            s.prev = Prev::start;
            s.lineStart = true;
            s.spaceBefore = true;
        }
        s.cut = 0;
        return;
    }
    if (s.cut < 4)
        s.cut = "=cut"[s.cut] == b ? s.cut + 1 : 6;
    else if (s.cut == 4)
        s.cut = isAsciiLetter(b) ? 6 : 5;
}

// A format's lines end at one that holds a single "." (white space may follow).
void formatByte(State& s, unsigned char b)
{
    if (b == '\n') {
        if (s.line == Line::matching) {
            s.mode = Mode::code;
            s.prev = Prev::start;
            s.lineStart = true;
            s.spaceBefore = true;
        }
        s.line = Line::start;
        return;
    }
    if (s.line == Line::start)
        s.line = b == '.' ? Line::matching : Line::body;
    else if (s.line == Line::matching && !isBlank(b))
        s.line = Line::body;
}

// ---- code -------------------------------------------------------------------

void codeByte(State& s, unsigned char b);

void appendWord(State& s, unsigned char b)
{
    if (s.wordLength < kWordKept)
        s.word[s.wordLength++] = b;
    else
        s.wordLength = kWordKept + 1;
}

void finishWord(State& s);

void startWord(State& s, unsigned char b, unsigned char sigil, bool minus)
{
    if (s.prev == Prev::word)
        finishWord(s);  // the word before this one
    s.pending = Pending::word;
    s.wordLength = 0;
    s.wordPrev = s.prev;
    s.wordSigil = sigil;
    s.wordMinus = minus;
    s.wordQualified = false;
    appendWord(s, b);
}

bool isKeyword(const State& s)
{
    return s.wordSigil == 0 && !s.wordQualified && lookup(s) != Word::unknown;
}

// The word in s.word has ended. A word perl does not know is taken for a
// subroutine called without parentheses or a constant, as perl takes a
// word it has not seen declared: an operator comes next, so a / after it
// divides. A bareword right after print and its kind is a file handle.
void finishWord(State& s)
{
    s.pending = Pending::none;
    const Prev before = s.wordPrev;
    if (s.wordSigil != 0) {
        s.prev = s.wordSigil == '$' && before == Prev::keyList ? Prev::handleVar : Prev::variable;
        return;
    }
    if (before == Prev::arrow) {
        s.prev = Prev::value;  // a method name
        return;
    }
    if (s.wordQualified) {
        s.prev = before == Prev::keyList ? Prev::handle : Prev::bareword;
        return;
    }
    if (isDigit(s.word[0])) {
        s.prev = Prev::value;
        return;
    }
    if (before == Prev::keySub) {
        s.prev = Prev::subName;
        return;
    }
    if (before == Prev::keyFormat)
        return;  // the format's name
    const Word w = lookup(s);
    // -s is the file test whatever follows; -q(...) negates a string.
    const bool fileTest = s.wordMinus && s.wordLength == 1 && isFileTest(s.word[0]);
    if (isQuoteWord(w) && !fileTest) {
        s.pending = Pending::quoteWord;
        s.spaceBefore = false;
        return;
    }
    if (fileTest) {
        s.prev = Prev::term;
        return;
    }
    switch (w) {
    case Word::end:
        if (before == Prev::subscript)
            s.prev = Prev::bareword;  // $h{__END__}
        else
            s.mode = Mode::data;
        return;
    case Word::format: s.prev = before == Prev::start ? Prev::keyFormat : Prev::bareword; return;
    case Word::prototype: s.prev = Prev::subName; return;
    case Word::repeat: s.prev = expectsTerm(before) ? Prev::bareword : Prev::term; return;
    case Word::value: s.prev = Prev::value; return;
    case Word::list: s.prev = Prev::keyList; return;
    case Word::blockArg: s.prev = Prev::keyBlockArg; return;
    case Word::doBlock: s.prev = Prev::keyDo; return;
    case Word::sub: s.prev = Prev::keySub; return;
    case Word::block: s.prev = Prev::keyBlock; return;
    case Word::shift: s.prev = Prev::keyShift; return;
    case Word::unknown:
        s.prev = before == Prev::keyList ? Prev::handle : s.wordMinus ? Prev::value : Prev::bareword;
        return;
    default: s.prev = Prev::term; return;
    }
}

// Whether the n bytes at w are a word that acts at once: a quote-like
// operator, the end of the code, format, or sub and :prototype, after
// which ( opens a prototype.
bool actsAtOnce(const unsigned char* w, size_t n)
{
    switch (n) {
    case 1: return w[0] == 'q' || w[0] == 's' || w[0] == 'm' || w[0] == 'y';
    case 2: return (w[0] == 'q' && strchr("qwrx", w[1]) != nullptr && w[1] != 0) || (w[0] == 't' && w[1] == 'r');
    case 3: return memcmp(w, "sub", 3) == 0;
    case 6: return memcmp(w, "format", 6) == 0;
    case 7: return memcmp(w, "__END__", 7) == 0;
    case 8: return memcmp(w, "__DATA__", 8) == 0;
    case 9: return memcmp(w, "prototype", 9) == 0;
    default: return false;
    }
}

// The word has ended. Most words only tell what kind of token the next one
// is, and most next tokens do not ask: the word waits as Prev::word until
// one does (settle). A word that acts at once, or names a sub or format, is
// classified now.
void endWord(State& s)
{
    if ((s.wordLength <= kWordKept && actsAtOnce(s.word, s.wordLength)) || s.wordPrev == Prev::keyFormat ||
        s.wordPrev == Prev::keySub) {
        finishWord(s);
        return;
    }
    s.pending = Pending::none;
    s.prev = Prev::word;
}

void settle(State& s)
{
    if (s.prev == Prev::word)
        finishWord(s);
}

// Whether b goes on with the word being read.
bool wordGoesOn(State& s, unsigned char b)
{
    if (isWordByte(b)) {
        appendWord(s, b);
        return true;
    }
    if (b == ':') {
        s.pending = Pending::colon;
        return true;
    }
    // Old code writes Package'name for Package::name; after a keyword the
    // quote opens a string (print'x').
    if (b == '\'' && !isKeyword(s)) {
        s.pending = Pending::packageQuote;
        return true;
    }
    return false;
}

void enterSigil(State& s, unsigned char sigil)
{
    s.pending = Pending::sigil;
    s.sigil = sigil;
    s.dollars = sigil == '$' ? 1 : 0;
}

// The bytes of code that ask what the token before them was.
struct AsksBefore {
    bool is[256] = {};
    constexpr AsksBefore()
    {
        const char bytes[] = "%&*-+/<{(=";
        for (const char* b = bytes; *b != 0; ++b)
            is[static_cast<unsigned char>(*b)] = true;
    }
};
constexpr AsksBefore kAsksBefore;

// A byte of code with nothing pending.
void token(State& s, unsigned char b)
{
    if (b == '\n') {
        newline(s);
        return;
    }
    if (isBlank(b)) {
        s.spaceBefore = true;
        s.lineStart = false;  // POD starts in the first column only
        return;
    }
    const bool afterSpace = s.spaceBefore;
    const bool atLineStart = s.lineStart;
    s.spaceBefore = false;
    s.lineStart = false;
    if (isWordByte(b)) {
        startWord(s, b, 0, false);
        return;
    }
    if (kAsksBefore.is[b])
        settle(s);
    switch (b) {
    case '$':
    case '@':
        enterSigil(s, b);
        return;
    case '%':
    case '&':
    case '*':
        if (expectsTerm(s.prev))
            enterSigil(s, b);
        else
            s.prev = Prev::term;
        return;
    case '-':
        s.pending = expectsTerm(s.prev) ? Pending::minusTerm : Pending::minusOp;
        return;
    case '+':
        if (expectsTerm(s.prev))
            s.prev = Prev::term;
        else
            s.pending = Pending::plusOp;
        return;
    case '/':
        if (s.prev == Prev::keyShift)
            s.pending = Pending::slashShift;
        else if (expectsTerm(s.prev))
            startQuote(s, Quote::regex, '/', false, true);
        else if (s.prev == Prev::handleVar && afterSpace)
            s.pending = Pending::slashHandle;  // print $fh /x/ or print $n / 2
        else
            s.pending = Pending::slashOp;
        return;
    case '<':
        s.pending = expectsTerm(s.prev) ? Pending::ltTerm : Pending::ltOp;
        return;
    case '{':
        openBrace(s, braceAfter(s.prev));
        return;
    case '}':
        closeBrace(s);
        return;
    case '(':
        if (s.prev == Prev::subName || s.prev == Prev::keySub) {
            s.pending = Pending::prototype;
            s.sigil = 0;
            return;
        }
        s.prev = Prev::term;
        return;
    case ')':
        s.prev = Prev::closeParen;
        return;
    case ']':
        s.prev = Prev::variable;
        return;
    case ';':
        s.prev = Prev::start;
        s.formatHeader = false;
        return;
    case '=':
        if (atLineStart && s.prev == Prev::start) {
            s.pending = Pending::lineStartEq;
            return;
        }
        if (s.prev == Prev::keyFormat)
            s.formatHeader = true;
        s.prev = Prev::term;
        return;
    case '#':
        s.resume = Mode::code;
        s.mode = Mode::comment;
        return;
    case '\'':
        startQuote(s, Quote::single, b, false, false);
        return;
    case '"':
        startQuote(s, Quote::interpolated, b, false, false);
        return;
    case '`':
        startQuote(s, Quote::command, b, false, false);
        return;
    case 0x04:  // ^D and ^Z end the program as the end of the file does
    case 0x1A:
        s.mode = Mode::data;
        return;
    default:
        s.prev = Prev::term;
        return;
    }
}

// After $ @ % & * (or $#): b names the variable, opens a block that
// yields it, or is itself the name of a punctuation variable ($' $" $/).
void sigilByte(State& s, unsigned char b)
{
    const unsigned char sigil = s.sigil;
    if (isWordByte(b)) {
        startWord(s, b, sigil == '#' ? '@' : sigil, false);
        return;
    }
    if (b == '{') {
        s.pending = Pending::none;
        openBrace(s, subscriptBrace);
        return;
    }
    if (b == '$') {
        ++s.dollars;
        return;
    }
    if (sigil == '$' && s.dollars == 1) {
        switch (b) {
        case ':': s.pending = Pending::sigilColon; return;
        case '^': s.pending = Pending::caret; return;
        case '#': s.sigil = '#'; return;
        default: break;
        }
    }
    s.pending = Pending::none;
    s.prev = Prev::variable;
    if (sigil == '$' && s.dollars == 1 && !isBlank(b) && b != '\n')
        return;  // the punctuation variable, b its name
    if ((sigil == '@' || sigil == '%' || sigil == '#') && (b == '-' || b == '+'))
        return;  // @- @+ %- %+ $#- $#+
    if (sigil == '$' || sigil == '#') {
        token(s, b);  // $$ (the process id) or $# before b
        return;
    }
    s.prev = Prev::term;  // a lone @, or % & * as operators
    token(s, b);
}

void startHeredocIntro(State& s)
{
    s.pending = Pending::heredocIntro;
    s.spaceBefore = false;
    s.announced.length = 0;
    s.announced.indented = false;
    s.announced.interpolates = true;
}

void terminatorByte(State& s, unsigned char b)
{
    Heredoc& h = s.announced;
    if (h.length < kTerminatorKept)
        h.terminator[h.length] = b;
    if (h.length < UINT16_MAX)
        ++h.length;
}

// More here-documents on one line than are kept lose their bodies to code.
void endTerminator(State& s)
{
    s.pending = Pending::none;
    s.prev = Prev::value;
    if (s.heredocCount < kHeredocsKept)
        s.heredocs[s.heredocCount++] = s.announced;
}

// The byte after <<: what can start a here-document's terminator.
void heredocIntroByte(State& s, unsigned char b)
{
    Heredoc& h = s.announced;
    if (b == '~' && !h.indented && !s.spaceBefore) {
        h.indented = true;
        return;
    }
    if (b == '"' || b == '\'' || b == '`') {
        s.pending = Pending::heredocQuoted;
        s.heredocQuote = b;
        h.interpolates = b != '\'';
        return;
    }
    if ((b == kBackslash || isNameStart(b)) && !s.spaceBefore) {
        s.pending = Pending::heredocBare;
        h.interpolates = b != kBackslash;
        if (b != kBackslash)
            terminatorByte(s, b);
        return;
    }
    if (isBlank(b)) {
        s.spaceBefore = true;  // << "END" may have blanks before a quote
        return;
    }
    s.pending = Pending::none;  // a shift
    s.prev = Prev::term;
    token(s, b);
}

void codeByte(State& s, unsigned char b)
{
    switch (s.pending) {
    case Pending::none:
        token(s, b);
        return;
    case Pending::word:
        if (wordGoesOn(s, b))
            return;
        endWord(s);
        if (s.mode == Mode::code)
            codeByte(s, b);
        return;
    case Pending::sigil:
        sigilByte(s, b);
        return;
    case Pending::sigilColon:
        s.pending = Pending::sigil;  // $::name is $main::name
        if (b == ':')
            return;
        s.pending = Pending::none;
        s.prev = Prev::variable;
        token(s, b);
        return;
    case Pending::caret:
        s.pending = Pending::none;
        s.prev = Prev::variable;
        if ((b >= 'A' && b <= 'Z') || (b != 0 && strchr("[]^_?\\", b) != nullptr))
            return;
        token(s, b);
        return;
    case Pending::minusTerm:
        s.pending = Pending::none;
        if (isWordByte(b) && !isDigit(b)) {
            startWord(s, b, 0, true);
            return;
        }
        if (b == '>') {
            s.prev = Prev::arrow;  // shift->method
            return;
        }
        s.prev = Prev::term;
        if (b != '-')
            token(s, b);
        return;
    case Pending::minusOp:
        s.pending = Pending::none;
        s.prev = b == '>' ? Prev::arrow : b == '-' ? Prev::value : Prev::term;
        if (b != '>' && b != '-' && b != '=')
            token(s, b);
        return;
    case Pending::plusOp:
        s.pending = Pending::none;
        s.prev = b == '+' ? Prev::value : Prev::term;
        if (b != '+')
            token(s, b);
        return;
    case Pending::colon:
        if (b == ':') {
            s.wordQualified = true;
            s.pending = Pending::word;
            return;
        }
        finishWord(s);
        if (s.pending == Pending::quoteWord) {
            startQuoteOfWord(s, ':');  // s:a:b:
            quoteByte(s, b);
            return;
        }
        if (s.mode != Mode::code)
            return;
        // A word and a colon where a statement starts are a label.
        s.prev = s.prev == Prev::bareword && s.wordPrev == Prev::start ? Prev::start : Prev::term;
        token(s, b);
        return;
    case Pending::packageQuote:
        if (isNameStart(b)) {
            s.wordQualified = true;
            s.pending = Pending::word;
            return;
        }
        finishWord(s);
        startQuote(s, Quote::single, '\'', false, false);
        quoteByte(s, b);
        return;
    case Pending::slashOp:
        s.pending = Pending::none;
        s.prev = Prev::term;
        if (b != '/' && b != '=')
            token(s, b);
        return;
    case Pending::slashHandle:
        if (isBlank(b) || b == '\n' || b == '=') {
            s.pending = Pending::slashOp;
            codeByte(s, b);
            return;
        }
        startQuote(s, Quote::regex, '/', false, true);
        quoteByte(s, b);
        return;
    case Pending::slashShift:
        if (b == '/') {
            s.pending = Pending::none;
            s.prev = Prev::term;  // shift // 0
            return;
        }
        startQuote(s, Quote::regex, '/', false, true);
        quoteByte(s, b);
        return;
    case Pending::ltTerm:
        if (b == '<') {
            startHeredocIntro(s);
            return;
        }
        if (b == '=') {
            s.pending = Pending::none;
            s.prev = Prev::term;
            return;
        }
        // <STDIN>, <$fh>, <*.c>; s.open stays 0: <<a>> does not nest
        startQuote(s, Quote::glob, '>', false, false);
        quoteByte(s, b);
        return;
    case Pending::ltOp:
        if (b == '<') {
            s.pending = Pending::ltltOp;
            s.spaceBefore = false;
            return;
        }
        s.pending = Pending::none;
        s.prev = Prev::term;
        if (b != '=')
            token(s, b);
        return;
    case Pending::ltltOp:
        // After a handle or a word that names a subroutine perl has seen
        // declared, << starts a here-document (croak <<EOF, croak << "EOF");
        // after any other term it shifts.
        if ((s.prev == Prev::bareword || s.prev == Prev::handleVar || s.prev == Prev::handle) &&
            (b == '"' || b == '\'' || b == '`' ||
             (!s.spaceBefore && (b == '~' || isNameStart(b) || b == kBackslash)))) {
            startHeredocIntro(s);
            heredocIntroByte(s, b);
            return;
        }
        if (isBlank(b)) {
            s.spaceBefore = true;
            return;
        }
        s.pending = Pending::none;
        s.prev = Prev::term;
        if (b != '=')
            token(s, b);
        return;
    case Pending::heredocIntro:
        heredocIntroByte(s, b);
        return;
    case Pending::heredocQuoted:
        if (b == s.heredocQuote) {
            endTerminator(s);
            return;
        }
        if (b == '\n') {
            endTerminator(s);
            token(s, b);
            return;
        }
        terminatorByte(s, b);
        return;
    case Pending::heredocBare:
        if (isAsciiLetter(b) || isDigit(b) || b == '_') {
            terminatorByte(s, b);
            return;
        }
        endTerminator(s);
        token(s, b);
        return;
    case Pending::quoteWord:
        if (b == '\n') {
            newline(s);
            return;
        }
        if (isBlank(b)) {
            s.spaceBefore = true;
            return;
        }
        if (b == '#' && s.spaceBefore) {
            s.resume = Mode::code;
            s.mode = Mode::comment;
            return;
        }
        if (b == '=') {
            s.pending = Pending::quoteWordEq;
            return;
        }
        if (b == '}' && s.wordPrev == Prev::subscript) {
            s.pending = Pending::none;  // $h{s}: the word is the key
            s.prev = Prev::value;
            token(s, b);
            return;
        }
        startQuoteOfWord(s, b);
        return;
    case Pending::quoteWordEq:
        if (b == '>') {
            s.pending = Pending::none;  // q => 1: the word is a string
            s.prev = Prev::term;
            return;
        }
        startQuoteOfWord(s, '=');
        quoteByte(s, b);
        return;
    case Pending::lineStartEq:
        s.pending = Pending::none;
        if (isAsciiLetter(b)) {
            s.mode = Mode::pod;
            s.cut = 1;
            podByte(s, b);
            return;
        }
        s.prev = Prev::term;
        token(s, b);
        return;
    case Pending::prototype:
        // ($$;@) is no code: $) and $; there are no variables. A sigil
        // before a name makes it a signature, which is code.
        if (b == ')') {
            s.pending = Pending::none;
            s.prev = Prev::closeParen;
            return;
        }
        if (s.sigil != 0 && isNameStart(b)) {
            s.pending = Pending::none;
            s.prev = Prev::term;
            enterSigil(s, s.sigil);
            codeByte(s, b);
            return;
        }
        s.sigil = b == '$' || b == '@' || b == '%' ? b : 0;
        return;
    case Pending::modifiers:
        if (isAsciiLetter(b))
            return;
        s.pending = Pending::none;
        token(s, b);
        return;
    }
}

}  // namespace

void step(State& s, unsigned char b)
{
    switch (s.mode) {
    case Mode::code:
        // A backslash after a name or between tokens, most of the 0x5C
        // bytes in code: a reference, or the start of the next line's escape.
        if (b == kBackslash && (s.pending == Pending::word || s.pending == Pending::none)) {
            if (s.pending == Pending::word)
                endWord(s);
            if (s.mode == Mode::code && s.pending == Pending::none) {
                s.spaceBefore = false;
                s.lineStart = false;
                s.prev = Prev::term;
                return;
            }
        }
        codeByte(s, b);
        return;
    case Mode::comment:
        if (b == '\n') {
            s.mode = s.resume;
            newline(s);
        }
        return;
    case Mode::pod:
        podByte(s, b);
        return;
    case Mode::data:
        return;
    case Mode::quote:
        quoteByte(s, b);
        return;
    case Mode::between:
        betweenByte(s, b);
        return;
    case Mode::heredoc:
        heredocByte(s, b);
        return;
    case Mode::format:
        formatByte(s, b);
        return;
    }
}

bool stepCharacter(State& s, unsigned char lead, unsigned char trail)
{
    // In code a character is two more bytes of a word (perl refuses it
    // there); elsewhere perl reads its trail byte as the byte it is. Its
    // lead byte may start the body a pending decision waited for (<表>).
    const bool whole = s.mode == Mode::code;
    step(s, lead);
    const bool inEscapingBody = escapes(s);
    if (whole) {
        if (s.mode == Mode::code && s.pending == Pending::word)
            appendWord(s, trail);
    } else if (trail != kBackslash) {
        step(s, trail);
    }
    return inEscapingBody;
}

namespace {

// How many bytes at in the mode s is in passes over unchanged, whatever
// characters they form: in a body, up to its delimiters and line ends.
size_t unchangedBytes(const State& s, const unsigned char* in, size_t n)
{
    switch (s.mode) {
    case Mode::quote:
        if (s.escaped)
            return 0;
        return bytesBeforeOneOf(in, n, s.close, s.open != 0 ? s.open : s.close,
                                s.heredocCount > 0 || s.quote == Quote::glob ? '\n' : s.close);
    case Mode::comment:
        return bytesBefore<'\n'>(in, n);
    case Mode::data:
        return n;
    case Mode::pod:
        return s.cut >= 5 ? bytesBefore<'\n'>(in, n) : 0;
    case Mode::heredoc:
    case Mode::format:
        return s.line == Line::body ? bytesBefore<'\n'>(in, n) : 0;
    default:
        return 0;
    }
}


// What a byte of code is to the lexer's run through code, when nothing is
// pending: most of them make the token after them a term, as token does.
enum CodeByte : uint8_t { other, name, blank, operatorByte, semicolon, closeParen, closeBracket, quote };

struct CodeBytes {
    CodeByte of[256] = {};
    constexpr void set(const char* bytes, CodeByte kind)
    {
        for (const char* b = bytes; *b != 0; ++b)
            of[static_cast<unsigned char>(*b)] = kind;
    }
    constexpr CodeBytes()
    {
        for (unsigned b = 0; b < 0x80; ++b)
            if (isWordByte(static_cast<unsigned char>(b)))
                of[b] = name;
        set(" \t\r\f\v", blank);
        set(",[.!~^|?>:", operatorByte);
        set(";", semicolon);
        set(")", closeParen);
        set("]", closeBracket);
        set("\"'`", quote);
    }
};
constexpr CodeBytes kCodeBytes;

// The bytes at in before the first that can end a word: one that is no
// name byte and below 0x80.
size_t nameOrHighBytes(const unsigned char* in, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const auto inRange = [](__m128i v, char lo, int count) {
        return _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(128 - lo))),
                              _mm_set1_epi8(static_cast<char>(-128 + count)));
    };
    const auto ends = [&](size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i word = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), inRange(v, '0', 10)),
            _mm_or_si128(inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
        return ~static_cast<unsigned>(_mm_movemask_epi8(word)) & 0xFFFF;
    };
    for (; i + 16 <= n; i += 16)
        if (const unsigned e = ends(i))
            return i + static_cast<size_t>(__builtin_ctz(e));
    if (i < n && n >= 16) {
        const unsigned e = ends(n - 16);
        return e != 0 ? n - 16 + static_cast<size_t>(__builtin_ctz(e)) : n;
    }
#endif
    while (i < n && (in[i] >= 0x80 || kCodeBytes.of[in[i]] == name))
        ++i;
    return i;
}

// The bytes of the word at in, which starts at a character boundary: names,
// numbers and characters (which may end in a trail byte such as @ or {).
// Returns how many; they go on s.word as they are.
size_t wordBytes(State& s, const unsigned char* in, size_t n)
{
    size_t i = 0;
    for (;;) {
        i += nameOrHighBytes(in + i, n - i);
        // A lead byte that the bytes before leave waiting takes the next
        // byte as its trail, whatever it is.
        if (i == n || !isTrailByte(in[i]))
            break;
        if ((leadsAtEnd(in + i, i) & 1) == 0)
            break;
        ++i;
    }
    const size_t room = s.wordLength <= kWordKept ? kWordKept - s.wordLength : 0;
    if (i > room) {
        s.wordLength = kWordKept + 1;
        return i;
    }
    for (size_t k = 0; k < i; ++k)
        s.word[s.wordLength + k] = in[k];
    s.wordLength = static_cast<uint8_t>(s.wordLength + i);
    return i;
}

// How many bytes of code at in the lexer takes here, token by token, up to
// one that a pending decision waits for or that leaves code: what step and
// stepCharacter would make of them one by one.
size_t codeBytes(State& s, const unsigned char* in, size_t n)
{
    size_t i = 0;
    while (i < n) {
        if (s.pending == Pending::word) {
            i += wordBytes(s, in + i, n - i);
            if (i == n)
                return i;
            if (in[i] == ':' && i + 1 < n && in[i + 1] != ':' && s.wordPrev != Prev::start) {
                // name: where no label can be, the colon is an operator.
                endWord(s);
                if (s.mode != Mode::code || s.pending != Pending::none)
                    return i;
                s.spaceBefore = false;
                s.lineStart = false;
                s.prev = Prev::term;
                ++i;
                continue;
            }
            if ((in[i] == ':' || in[i] == '\'') && wordGoesOn(s, in[i]))
                return i + 1;
            endWord(s);
            if (s.mode != Mode::code || s.pending != Pending::none)
                return i;
        } else if (s.pending != Pending::none) {
            // The decision waits for this byte; a character is the walk's.
            if (in[i] >= 0x80)
                return i;
            codeByte(s, in[i]);
            ++i;
            if (s.mode != Mode::code)
                return i;
            continue;
        }
        const unsigned char b = in[i];
        switch (kCodeBytes.of[b]) {
        case blank:
            s.spaceBefore = true;
            s.lineStart = false;
            ++i;
            continue;
        case name:
            s.spaceBefore = false;
            s.lineStart = false;
            startWord(s, b, 0, false);
            ++i;
            continue;
        case quote:
            // Most strings end in the run that opens them: walked past at
            // once, as quoteByte and endPart would walk them.
            if (s.heredocCount == 0) {
                const size_t end = i + 1 + bytesBeforeOneOf(in + i + 1, n - i - 1, b, b, b);
                if (end < n) {
                    s.spaceBefore = false;
                    s.lineStart = false;
                    s.prev = Prev::value;
                    i = end + 1;
                    continue;
                }
            }
            break;
        case other:
            if (b >= 0x80) {
                // A character is a word's two bytes, whatever its trail byte is.
                s.spaceBefore = false;
                s.lineStart = false;
                startWord(s, b, 0, false);
                ++i;
                if (i < n && isLeadByte(b) && isTrailByte(in[i]))
                    appendWord(s, in[i++]);
                continue;
            }
            break;
        case operatorByte:
        case semicolon:
        case closeParen:
        case closeBracket: {
            static const Prev after[] = {Prev::term, Prev::start, Prev::closeParen, Prev::variable};
            s.spaceBefore = false;
            s.lineStart = false;
            s.prev = after[kCodeBytes.of[b] - operatorByte];
            if (b == ';')
                s.formatHeader = false;
            ++i;
            continue;
        }
        }
        token(s, b);
        ++i;
        if (s.mode != Mode::code)
            return i;
    }
    return i;
}

}  // namespace

void walkRun(State& s, const unsigned char* in, size_t n)
{
    size_t i = 0;
    while (i < n) {
        i += s.mode == Mode::code ? codeBytes(s, in + i, n - i) : unchangedBytes(s, in + i, n - i);
        if (i == n)
            return;
        const unsigned char b = in[i];
        if (isLeadByte(b) && i + 1 < n && isTrailByte(in[i + 1])) {
            stepCharacter(s, b, in[i + 1]);
            i += 2;
        } else {
            if (s.mode == Mode::quote)
                quoteByte(s, b);
            else
                step(s, b);
            ++i;
        }
    }
}

bool escapes(const State& s)
{
    return s.mode == Mode::quote || (s.mode == Mode::heredoc && s.heredocs[0].interpolates);
}

namespace {

Context contextOf(const State& s)
{
    switch (s.mode) {
    case Mode::comment: return Context::comment;
    case Mode::pod: return Context::pod;
    case Mode::data: return Context::data;
    case Mode::format: return Context::format;
    case Mode::heredoc: return s.heredocs[0].interpolates ? Context::heredoc : Context::literalHeredoc;
    case Mode::quote:
        switch (s.quote) {
        case Quote::single: return Context::single;
        case Quote::interpolated: return Context::interpolated;
        case Quote::words: return Context::words;
        case Quote::regex: return Context::regex;
        case Quote::replacement: return Context::replacement;
        case Quote::translation: return Context::translation;
        case Quote::command: return Context::command;
        case Quote::glob: return Context::glob;
        }
        break;
    default: break;
    }
    return Context::code;
}

}  // namespace

Context context(const State& s)
{
    switch (s.mode == Mode::code ? s.pending : Pending::none) {
    case Pending::ltTerm:
    case Pending::slashHandle:
    case Pending::slashShift:
    case Pending::quoteWordEq:
    case Pending::colon:
    case Pending::packageQuote:
        break;
    default:
        return contextOf(s);
    }
    // A decision waits for the character: where its lead byte takes it.
    State after = s;
    step(after, 0x81);
    return contextOf(after);
}

const char* contextName(Context c)
{
    switch (c) {
    case Context::code: return "in Perl code";
    case Context::comment: return "in a Perl comment";
    case Context::pod: return "in Perl POD";
    case Context::data: return "in the Perl data after __END__ or __DATA__";
    case Context::format: return "in a Perl format";
    case Context::literalHeredoc: return "in a Perl <<'EOF' here-document";
    case Context::heredoc: return "in a Perl here-document";
    case Context::single: return "in a Perl '...' or q string";
    case Context::interpolated: return "in a Perl \"...\" or qq string";
    case Context::words: return "in a Perl qw list";
    case Context::regex: return "in a Perl regex";
    case Context::replacement: return "in a Perl s/// replacement";
    case Context::translation: return "in a Perl tr/// list";
    case Context::command: return "in a Perl `...` or qx command";
    case Context::glob: return "in a Perl <...> glob";
    }
    return "";
}

}  // namespace perl
