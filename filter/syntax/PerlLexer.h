// Where a Perl program stands, byte by byte, as far as a backslash is
// concerned: in code, in a comment, in POD, in the data after __END__, in
// the body of a quote-like operator or of a here-document. The lexer keeps
// what perl's own tokenizer keeps to find those ranges (whether a term or
// an operator comes next, what each open brace is, the delimiters of the
// open quote, the here-documents announced on the line) in a state of
// fixed size, so that a text can be given in pieces of any size.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace perl {

enum class Mode : uint8_t {
    code,
    comment,    // # up to the end of the line
    pod,        // from a =word line up to the line of =cut
    data,       // everything after __END__ or __DATA__
    quote,      // the body of a string, regex or other quote-like operator
    between,    // between the two parts of s{...}{...} or tr{...}{...}
    heredoc,    // the lines of a here-document
    format,     // the picture and argument lines of a format, up to "."
};

// What a quote-like body is; every kind reads a backslash as an escape.
enum class Quote : uint8_t {
    single,       // '...' q
    interpolated, // "..." qq
    words,        // qw
    regex,        // m qr // and the pattern of s
    replacement,  // the second part of s
    translation,  // both parts of tr and y
    command,      // `...` qx
    glob,         // <...> where a term is expected
};

// The kind of the last token in code, which decides what a / < { or =
// after it is.
enum class Prev : uint8_t {
    start,        // a statement may start here
    term,         // an operator or a keyword that takes a term after it
    value,        // a term has ended: an operator comes next
    variable,     // a variable or subscript: { or [ after it is a subscript
    closeParen,   // ): a { after it opens a block
    bareword,     // a word perl does not know: an operator comes next
    handle,       // a bareword file handle after print: a term comes next
    handleVar,    // $name after print: a handle if a term follows a space
    keyList,      // print, printf, say, exec, system, sort
    keyBlockArg,  // map, grep: { opens a block and a term follows it
    keyDo,        // do, eval: { opens a block that is a term itself
    keySub,       // sub: a name follows, or { opens an anonymous sub
    keyBlock,     // else, BEGIN and the like: { opens a block
    keyShift,     // shift, pop: a term may follow, but // is an operator
    keyFormat,    // format at the start of a statement
    subName,      // the name after sub: ( a prototype or { the body follows
    subscript,    // just inside a subscript's {: a lone word up to } is a string
    arrow,        // ->: a method name or a subscript follows
    word,         // the word in State::word, not classified until asked
};

// A decision that waits for the next byte.
enum class Pending : uint8_t {
    none,
    word,           // a word is being read (its first bytes are in word)
    sigil,          // $ @ % & * or $# read: a name, { or $ may follow
    sigilColon,     // $: read: a second : makes $::name
    caret,          // $^ read: a letter makes $^W
    minusTerm,      // unary -: a word after it may be a file test
    minusOp,        // binary -: > makes ->, - makes a postfix --
    plusOp,         // binary +: + makes a postfix ++
    colon,          // : read: a second : joins a qualified name
    slashOp,        // / as an operator: / or = after it belong to it
    slashHandle,    // / after print $fh and a space: a regex unless a space follows
    slashShift,     // / after shift or pop: / makes //, else a regex starts
    ltTerm,         // < where a term is expected: << or a <glob>
    ltOp,           // < as an operator
    ltltOp,         // << as an operator: a quote after it still starts a here-document
    heredocIntro,   // << that may start a here-document
    heredocQuoted,  // a quoted here-document terminator being read
    heredocBare,    // a bare here-document terminator being read
    quoteWord,      // a quote-like operator: its delimiter comes next
    quoteWordEq,    // its = may be the delimiter or the start of =>
    packageQuote,   // ' right after a name: a name start makes it ::
    lineStartEq,    // = at the start of a line: a letter starts POD
    prototype,      // the ( of sub NAME ( or sub (: a prototype, or a signature
    modifiers,      // the letters after a regex or substitution
};

// How the lines of a here-document or format are matched against their end.
enum class Line : uint8_t {
    start,     // at the start of a line
    indent,    // in the leading white space of an indented terminator
    matching,  // the bytes so far are the terminator's
    cr,        // the whole terminator and a CR
    body,      // the line cannot end the here-document
};

constexpr size_t kWordKept = 16;
constexpr size_t kTerminatorKept = 40;
constexpr size_t kHeredocsKept = 4;
constexpr size_t kBracesKept = 32;

// A here-document announced on a line, whose body starts on the next one.
// A terminator longer than kept is matched by its first bytes and length.
struct Heredoc {
    unsigned char terminator[kTerminatorKept] = {};
    uint16_t length = 0;
    bool interpolates = true;
    bool indented = false;
};

struct State {
    Mode mode = Mode::code;
    // Where a comment or here-document returns to at its end.
    Mode resume = Mode::code;

    // Code.
    Prev prev = Prev::start;
    Pending pending = Pending::none;
    bool spaceBefore = false;  // white space since the last token
    bool lineStart = true;     // nothing yet on this line
    bool formatHeader = false; // format NAME = read: its lines start after this one
    unsigned char sigil = 0;   // the sigil of Pending::sigil, '#' for $#
    unsigned char dollars = 0; // $ signs in a row, to tell $$ from $$name
    // The word being read: its first bytes, its length (kWordKept + 1 when
    // longer), and what stood before it.
    unsigned char word[kWordKept] = {};
    uint8_t wordLength = 0;
    Prev wordPrev = Prev::start;
    unsigned char wordSigil = 0;
    bool wordMinus = false;      // after a unary minus
    bool wordQualified = false;  // after :: or a package quote
    // Open braces, innermost in the low bits, two bits each; deeper ones
    // are counted and taken for blocks.
    uint64_t braces = 0;
    uint32_t braceDepth = 0;

    // The open quote-like body.
    Quote quote = Quote::single;
    unsigned char open = 0, close = 0;  // open is 0 when the delimiter does not nest
    uint32_t depth = 0;
    bool escaped = false;
    bool secondPart = false;   // s and tr have one more part after this one
    bool takesModifiers = false;

    // Here-documents announced and not yet read, the first one being read
    // when mode is heredoc.
    Heredoc heredocs[kHeredocsKept];
    uint8_t heredocCount = 0;
    Heredoc announced;               // the one whose terminator is being read
    unsigned char heredocQuote = 0;  // the quote of a terminator being read
    Line line = Line::start;
    uint16_t matched = 0;

    // POD: how much of "=cut" the line has shown; 5 once it has ended POD.
    uint8_t cut = 0;
};

// Walks one byte that is not part of a double-byte character.
void step(State& s, unsigned char b);
// Walks a double-byte character, taken whole: its trail byte is read as
// perl reads it unless it is 0x5C, which the conversion pairs with a
// backslash of its own. Returns whether the character stands where a
// backslash after it makes perl read it whole (see escapes).
bool stepCharacter(State& s, unsigned char lead, unsigned char trail);
// Walks n bytes that start at a character boundary and end at one, none of
// them 0x5C; the same as stepping them one by one.
void walkRun(State& s, const unsigned char* in, size_t n);

// Whether a backslash after a character makes perl read it whole where
// the lexer stands: in every quote-like body and interpolating here-document.
bool escapes(const State& s);

// Where the lexer stands, for the findings: where the next character
// would stand.
enum class Context : unsigned {
    code,
    comment,
    pod,
    data,
    format,
    literalHeredoc,
    heredoc,
    single,
    interpolated,
    words,
    regex,
    replacement,
    translation,
    command,
    glob,
};
Context context(const State& s);
const char* contextName(Context c);

}  // namespace perl
