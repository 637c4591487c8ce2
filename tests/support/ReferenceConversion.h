// The tests' own account of the backslash insertion: a whole-text
// transcription of the quote rule (and of the tests' own second policy),
// slow and plain, with no streaming and none of the core's code besides the
// byte classes. The kernel, filter, tool and fuzz tests compare what they
// get against it; both builds include it.
#pragma once

#include <string>
#include <vector>

#include "convert/ShiftJis.h"

namespace reference {

enum Quote { outside, inSingle, inDouble };

// A character with trail byte 0x5C: the offset of its lead byte in the
// input, and whether it stands in a range the rule treats.
struct Trail5C {
    size_t at;
    bool inRange;
};

struct Result {
    std::string text;
    Quote quote;
    std::vector<Trail5C> trails;
};

// With exact clear, a backslash already right after a character that gets
// one is taken as the added one (the tool's rule). With exact set, the text
// is known never to have been converted: every such character gets its
// backslash, and a backslash already there is the author's own.
inline Result convert(const std::string& input, bool everywhere, bool exact = false)
{
    Result r{std::string(), outside, {}};
    bool backslash = false, inserted = false;
    size_t i = 0;
    while (i < input.size()) {
        const unsigned char b = static_cast<unsigned char>(input[i]);
        const bool hasNext = i + 1 < input.size();
        const unsigned char next = hasNext ? static_cast<unsigned char>(input[i + 1]) : 0;
        if (isLeadByte(b) && hasNext && isTrailByte(next)) {
            r.text += static_cast<char>(b);
            r.text += static_cast<char>(next);
            if (next == 0x5C)
                r.trails.push_back({i, r.quote != outside});
            inserted = next == 0x5C && (everywhere || r.quote != outside);
            if (inserted)
                r.text += '\\';
            backslash = false;
            i += 2;
        } else if (b == '"' || b == '\'') {
            const Quote own = b == '"' ? inDouble : inSingle;
            if (!backslash) {
                if (r.quote == own)
                    r.quote = outside;
                else if (r.quote == outside)
                    r.quote = own;
            }
            r.text += static_cast<char>(b);
            backslash = inserted = false;
            ++i;
        } else {
            if (exact || !(inserted && b == 0x5C))
                r.text += static_cast<char>(b);
            backslash = b == 0x5C;
            inserted = false;
            ++i;
        }
    }
    return r;
}

// The rule of the tests' own policy (DoubleQuotePolicy.h), written out
// again: a backslash after a character with trail byte 0x5C inside double
// quotes only (or everywhere); a backslash escapes the byte after it, also a
// quote or another backslash; a single quote is ordinary. exact as above;
// the quote at the end is outside or inDouble.
inline Result convertInDoubleQuotes(const std::string& input, bool everywhere, bool exact = false)
{
    Result r{std::string(), outside, {}};
    bool escaping = false, inserted = false;
    for (size_t i = 0; i < input.size();) {
        const unsigned char b = static_cast<unsigned char>(input[i]);
        if (isLeadByte(b) && i + 1 < input.size() && isTrailByte(static_cast<unsigned char>(input[i + 1]))) {
            r.text += input.substr(i, 2);
            inserted = false;
            if (input[i + 1] == '\\') {
                r.trails.push_back({i, r.quote == inDouble});
                inserted = everywhere || r.quote == inDouble;
                if (inserted)
                    r.text += '\\';
            }
            escaping = false;
            i += 2;
            continue;
        }
        if (inserted && b == '\\') {
            // Taken as the added backslash, or kept as the author's; the
            // text reads a backslash here either way.
            if (exact)
                r.text += '\\';
            escaping = true;
        } else {
            r.text += static_cast<char>(b);
            if (escaping)
                escaping = false;
            else if (b == '"')
                r.quote = r.quote == inDouble ? outside : inDouble;
            else if (b == '\\')
                escaping = true;
        }
        inserted = false;
        ++i;
    }
    return r;
}

// True when a single-byte backslash already follows some character with
// trail byte 0x5C: the one case in which the conversion loses what undoing
// it would need.
inline bool backslashAfterTrail5C(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const unsigned char next = static_cast<unsigned char>(text[i + 1]);
        if (isLeadByte(b) && isTrailByte(next)) {
            if (next == 0x5C && i + 2 < text.size() && text[i + 2] == '\\')
                return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

}  // namespace reference
