// PHP as a policy of the walk: a character with trail byte 0x5C gets a
// backslash in '...', "...", heredocs <<<EOF and backtick commands, where a
// backslash escapes the byte after it, and nowhere else: not in nowdocs
// <<<'EOF', not in the inline HTML outside <?php ... ?> and <?= ... ?>, not
// in comments or code.
//
// The lexing follows what PHP 8's own tokenizer does where it decides a
// range: the open tags <?php (any case, then a blank or a line end) and <?=
// (short tags are off, as php.ini ships them), ?> ending code and also a
// // or # comment, #[ opening an attribute rather than a comment, the
// escapes of each kind of string, {$...} and ${...} in "...", heredocs and
// backticks holding code with strings of its own, and a heredoc or nowdoc
// ending at a line that holds its label after any indentation, followed by
// a byte that cannot go on a label. Private to the files that include it
// (anonymous namespace), for the reason ByteLanes.h gives.
#pragma once

#include <stddef.h>

#include "convert/ByteLanes.h"
#include "convert/CharacterWalk.h"
#include "filter/syntax/ScanBytes.h"

namespace {

struct PhpState {
    enum Kind : unsigned char {
        html,
        code,
        interpolation,  // code inside {$...} or ${...} of a string
        single,
        doubleQuoted,
        backtick,
        heredoc,
        nowdoc,
        lineComment,
        blockComment,
    };
    // What encloses what, the innermost last. The first frame is the
    // inline HTML or the code between the tags. Deeper nesting than this
    // (strings in code in strings, eight deep) is read as the innermost.
    static constexpr unsigned kDepth = 8;
    static constexpr unsigned kLabel = 32;  // a longer label is told by these bytes and its length
    Kind frames[kDepth] = {html};
    unsigned char depth = 1;
    unsigned char braces[kDepth] = {};  // interpolation: the { } open inside it
    unsigned char labels[kDepth][kLabel] = {};
    unsigned char labelLengths[kDepth] = {};

    // What the last bytes began, in the innermost frame.
    unsigned char tag = 0;      // html: bytes of "<?php" seen
    unsigned char angles = 0;   // code: < in a row, toward <<<
    bool afterSlash = false;    // code: a / that / or * makes a comment
    bool afterHash = false;     // code: a # that [ makes an attribute
    bool afterQuestion = false;  // code or line comment: a ? that > makes ?>
    bool afterStar = false;     // block comment: a * that / ends it
    bool escaping = false;      // string: a backslash escapes the next byte
    bool afterDollar = false;   // string: $ that { makes ${
    bool afterBrace = false;    // string: { that $ makes {$
    // After <<<: the label of the heredoc or nowdoc it opens.
    enum Opening : unsigned char { notOpening, beforeLabel, inLabel, afterLabel } opening = notOpening;
    unsigned char openingQuote = 0;  // ' for a nowdoc, " or none for a heredoc
    unsigned char openingLength = 0;
    unsigned char openingLabel[kLabel] = {};
    // A heredoc or nowdoc line: still at its start (after indentation),
    // with so many bytes of the label matched; the whole label matched.
    bool lineStart = false;
    unsigned char matched = 0;
    bool labelMatched = false;
};

struct PhpPolicy {
    using State = PhpState;

    static bool isLabelStart(unsigned char b)
    {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b >= 0x80;
    }
    static bool isLabelByte(unsigned char b) { return isLabelStart(b) || (b >= '0' && b <= '9'); }
    static bool isLineEnd(unsigned char b) { return b == '\n' || b == '\r'; }
    static unsigned char lower(unsigned char b) { return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b; }

    static State::Kind top(const State& s) { return s.frames[s.depth - 1]; }

    static void forgetSteps(State& s)
    {
        s.tag = s.angles = 0;
        s.afterSlash = s.afterHash = s.afterQuestion = s.afterStar = false;
        s.escaping = s.afterDollar = s.afterBrace = false;
        s.opening = State::notOpening;
        s.lineStart = s.labelMatched = false;
        s.matched = 0;
    }

    static void push(State& s, State::Kind kind)
    {
        forgetSteps(s);
        if (s.depth == State::kDepth)
            return;
        s.frames[s.depth] = kind;
        s.braces[s.depth] = 0;
        ++s.depth;
    }

    static void pop(State& s)
    {
        forgetSteps(s);
        if (s.depth > 1)
            --s.depth;
    }

    // The first frame: PHP's code between the tags, or the HTML around it.
    static void setOutermost(State& s, State::Kind kind)
    {
        forgetSteps(s);
        s.depth = 1;
        s.frames[0] = kind;
    }

    // --- inline HTML: <?php and a blank or line end, or <?=

    static void takeInHtml(State& s, unsigned char b)
    {
        static const char kOpen[] = "<?php";
        if (s.tag == 5) {
            s.tag = 0;
            if (b == ' ' || b == '\t' || isLineEnd(b)) {
                setOutermost(s, State::code);
                return;
            }
        }
        if (s.tag == 2 && b == '=') {
            setOutermost(s, State::code);
            return;
        }
        if (lower(b) == static_cast<unsigned char>(kOpen[s.tag]))
            ++s.tag;
        else
            s.tag = b == '<' ? 1 : 0;
    }

    // --- code

    static void takeInCode(State& s, unsigned char b)
    {
        if (s.opening != State::notOpening) {
            takeOpening(s, b);
            return;
        }
        if (s.afterSlash) {
            s.afterSlash = false;
            if (b == '/' || b == '*') {
                push(s, b == '/' ? State::lineComment : State::blockComment);
                return;
            }
        }
        if (s.afterHash) {
            s.afterHash = false;
            if (b != '[') {
                push(s, State::lineComment);
                takeInLineComment(s, b);
                return;
            }
        }
        if (s.afterQuestion) {
            s.afterQuestion = false;
            if (b == '>' && s.depth == 1) {
                setOutermost(s, State::html);
                return;
            }
        }
        const unsigned char angles = s.angles;
        s.angles = 0;
        switch (b) {
        case '\'': push(s, State::single); break;
        case '"': push(s, State::doubleQuoted); break;
        case '`': push(s, State::backtick); break;
        case '/': s.afterSlash = true; break;
        case '#': s.afterHash = true; break;
        case '?': s.afterQuestion = true; break;
        case '<':
            s.angles = angles + 1;
            if (s.angles == 3) {
                s.angles = 0;
                s.opening = State::beforeLabel;
                s.openingQuote = 0;
                s.openingLength = 0;
            }
            break;
        case '{':
            if (top(s) == State::interpolation)
                ++s.braces[s.depth - 1];
            break;
        case '}':
            if (top(s) == State::interpolation) {
                if (s.braces[s.depth - 1] == 0)
                    pop(s);
                else
                    --s.braces[s.depth - 1];
            }
            break;
        default: break;
        }
    }

    // <<< then blanks, the label bare or in quotes, and the line end.
    static void takeOpening(State& s, unsigned char b)
    {
        switch (s.opening) {
        case State::beforeLabel:
            if (b == ' ' || b == '\t')
                return;
            if ((b == '\'' || b == '"') && s.openingQuote == 0) {
                s.openingQuote = b;
                return;
            }
            if (isLabelStart(b)) {
                s.opening = State::inLabel;
                takeLabelByte(s, b);
                return;
            }
            break;
        case State::inLabel:
            if (isLabelByte(b)) {
                takeLabelByte(s, b);
                return;
            }
            if (s.openingQuote != 0 && b == s.openingQuote) {
                s.opening = State::afterLabel;
                return;
            }
            if (s.openingQuote == 0 && isLineEnd(b)) {
                openBody(s);
                return;
            }
            break;
        case State::afterLabel:
            if (isLineEnd(b)) {
                openBody(s);
                return;
            }
            break;
        case State::notOpening: break;
        }
        // No heredoc after all: the byte is code.
        s.opening = State::notOpening;
        takeInCode(s, b);
    }

    static void takeLabelByte(State& s, unsigned char b)
    {
        if (s.openingLength < State::kLabel)
            s.openingLabel[s.openingLength] = b;
        if (s.openingLength < 255)
            ++s.openingLength;
    }

    static void openBody(State& s)
    {
        const unsigned char length = s.openingLength;
        push(s, s.openingQuote == '\'' ? State::nowdoc : State::heredoc);
        const unsigned at = s.depth - 1u;
        for (unsigned k = 0; k < State::kLabel && k < length; ++k)
            s.labels[at][k] = s.openingLabel[k];
        s.labelLengths[at] = length;
        s.lineStart = true;
    }

    // --- strings

    // A byte of "...", a heredoc or backticks: escapes and the two ways
    // into code.
    static void takeEscaping(State& s, unsigned char b, unsigned char closer)
    {
        const bool afterDollar = s.afterDollar, afterBrace = s.afterBrace;
        s.afterDollar = s.afterBrace = false;
        if (s.escaping) {
            s.escaping = false;
            return;
        }
        if ((afterDollar && b == '{') || (afterBrace && b == '$')) {
            push(s, State::interpolation);
            return;
        }
        if (b == '\\')
            s.escaping = true;
        else if (b == '$')
            s.afterDollar = true;
        else if (b == '{')
            s.afterBrace = true;
        else if (closer != 0 && b == closer)
            pop(s);
    }

    // A line of a heredoc or nowdoc: its label after the indentation, then
    // a byte that goes on no label, ends it.
    static void takeBodyLine(State& s, unsigned char b)
    {
        const unsigned at = s.depth - 1u;
        if (s.labelMatched) {
            s.labelMatched = false;
            if (!isLabelByte(b)) {
                pop(s);
                take(s, b);
                return;
            }
        } else if (s.lineStart) {
            const unsigned length = s.labelLengths[at];
            if (s.matched == 0 && (b == ' ' || b == '\t'))
                return;
            const bool fits = s.matched >= State::kLabel ? isLabelByte(b) : b == s.labels[at][s.matched];
            if (s.matched < length && fits) {
                if (++s.matched == length) {
                    s.lineStart = false;
                    s.matched = 0;
                    s.labelMatched = true;
                }
                return;
            }
        }
        s.lineStart = false;
        s.matched = 0;
        if (isLineEnd(b)) {
            s.escaping = s.afterDollar = s.afterBrace = false;
            s.lineStart = true;
            return;
        }
        if (top(s) == State::heredoc)
            takeEscaping(s, b, 0);
    }

    static void takeInLineComment(State& s, unsigned char b)
    {
        const bool afterQuestion = s.afterQuestion;
        s.afterQuestion = b == '?';
        if (isLineEnd(b)) {
            pop(s);
        } else if (afterQuestion && b == '>') {
            // ?> ends the comment and, in the code between the tags, the code.
            pop(s);
            if (s.depth == 1)
                setOutermost(s, State::html);
        }
    }

    static void take(State& s, unsigned char b)
    {
        switch (top(s)) {
        case State::html: takeInHtml(s, b); break;
        case State::code:
        case State::interpolation: takeInCode(s, b); break;
        case State::single:
            if (s.escaping)
                s.escaping = false;
            else if (b == '\\')
                s.escaping = true;
            else if (b == '\'')
                pop(s);
            break;
        case State::doubleQuoted: takeEscaping(s, b, '"'); break;
        case State::backtick: takeEscaping(s, b, '`'); break;
        case State::heredoc:
        case State::nowdoc: takeBodyLine(s, b); break;
        case State::lineComment: takeInLineComment(s, b); break;
        case State::blockComment:
            if (s.afterStar && b == '/')
                pop(s);
            else
                s.afterStar = b == '*';
            break;
        }
    }

    // --- the policy

    static Verdict character(State& s, unsigned char lead, unsigned char trail)
    {
        const State::Kind at = top(s);
        // A character is no byte of any token, but for a label, where its
        // bytes of 0x80 and more count as letters.
        const bool label = s.opening == State::beforeLabel || s.opening == State::inLabel;
        if (label && isLabelByte(trail)) {
            s.opening = State::inLabel;
            takeLabelByte(s, lead);
            takeLabelByte(s, trail);
        } else {
            forgetSteps(s);
        }
        switch (at) {
        case State::single:
        case State::doubleQuoted:
        case State::backtick:
        case State::heredoc: return Verdict::select;
        default: return Verdict::leave;
        }
    }

    static void single(State& s, unsigned char b) { take(s, b); }

    // The author's backslash escapes the byte after it; the one a
    // conversion added is itself escaped by the character's trail byte.
    static void followingBackslash(State& s, bool counts)
    {
        if (counts)
            take(s, kBackslash);
    }

    static unsigned context(const State& s) { return top(s); }
    static const char* contextName(unsigned context)
    {
        switch (context) {
        case State::html: return "in PHP's inline HTML";
        case State::single: return "in a PHP '...' string";
        case State::doubleQuoted: return "in a PHP \"...\" string";
        case State::backtick: return "in a PHP `...` command";
        case State::heredoc: return "in a PHP heredoc";
        case State::nowdoc: return "in a PHP nowdoc";
        case State::lineComment:
        case State::blockComment: return "in a PHP comment";
        default: return "in PHP code";
        }
    }

    static bool stepsWait(const State& s)
    {
        const bool flags = s.afterSlash | s.afterHash | s.afterQuestion | s.afterStar | s.escaping | s.afterDollar |
                           s.afterBrace | s.lineStart | s.labelMatched;
        return flags | ((s.tag | s.angles | s.opening) != 0);
    }

    // --- runs between 0x5C bytes

    // Every byte but a 0x5C goes in a run: the frames take the bytes of a
    // run themselves, those of no meaning in bulk.
    static size_t plainRun(const State&, const unsigned char* in, size_t n) { return bytesBefore<'\\'>(in, n); }

    // The bytes before one of meaning in the innermost frame. A byte found
    // of 0x40 or more may still be the trail byte of a character.
    static size_t bytesOfNoMeaning(const State& s, const unsigned char* in, size_t n)
    {
        switch (top(s)) {
        case State::html: return bytesBefore<'<'>(in, n);
        case State::code: return bytesBefore<'\'', '"', '`', '#', '/', '?', '<'>(in, n);
        case State::interpolation: return bytesBefore<'\'', '"', '`', '#', '/', '?', '<', '{', '}'>(in, n);
        case State::single: return bytesBefore<'\''>(in, n);
        case State::doubleQuoted: return bytesBefore<'"', '$', '{'>(in, n);
        case State::backtick: return bytesBefore<'`', '$', '{'>(in, n);
        case State::heredoc: return bytesBefore<'$', '{', '\n', '\r'>(in, n);
        case State::nowdoc: return bytesBefore<'\n', '\r'>(in, n);
        case State::lineComment: return bytesBefore<'\n', '\r', '?'>(in, n);
        case State::blockComment: return bytesBefore<'*'>(in, n);
        }
        return 0;
    }

    static void takePlain(State& s, const unsigned char* run, size_t k)
    {
        // from is where a character may start: the run's start, or the byte
        // after one of meaning or a character.
        size_t i = 0, from = 0;
        while (i < k) {
            if (stepsWait(s)) {
                i += takeOne<PhpPolicy>(s, run + i, k - i);
                from = i;
                continue;
            }
            // The quoted strings most text stands in, at once: their bytes of
            // meaning are never trail bytes.
            const State::Kind frame = top(s);
            if (frame == State::single || frame == State::doubleQuoted) {
                const size_t at = i + (frame == State::single ? bytesBefore<'\''>(run + i, k - i)
                                                                : bytesBefore<'"', '$', '{'>(run + i, k - i));
                if (at == k)
                    break;
                i = at + 1;
                if (run[at] == '{' && (leadsAtEnd(run + at, at - from) & 1) != 0)
                    continue;
                from = i;
                if (frame == State::single || run[at] == '"')
                    pop(s);
                else
                    takeEscaping(s, run[at], '"');
                continue;
            }
            const size_t at = i + bytesOfNoMeaning(s, run + i, k - i);
            if (at == k)
                break;
            i = at + 1;
            if (run[at] >= 0x40 && (leadsAtEnd(run + at, at - from) & 1) != 0)
                continue;  // the trail byte of a character, in a frame where it changes nothing
            from = i;
            take(s, run[at]);
        }
    }
};

}  // namespace
