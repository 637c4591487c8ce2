// The tests' own account of the backslash insertion: a whole-text
// transcription of the rules, slow and plain, with no streaming and none of
// the core's code besides the byte classes. The kernel, filter, tool and
// fuzz tests compare what they get against it; both builds include it.
#pragma once

#include <string>

#include "convert/ShiftJis.h"

namespace reference {

enum Quote { outside, inSingle, inDouble };

struct Result {
    std::string text;
    Quote quote;
};

// With exact clear, a backslash already right after a character that gets
// one is taken as the added one (the tool's rule). With exact set, the text
// is known never to have been converted: every such character gets its
// backslash, and a backslash already there is the author's own.
inline Result convert(const std::string& input, bool outsideQuotes, bool exact = false)
{
    Result r{std::string(), outside};
    bool backslash = false, inserted = false;
    size_t i = 0;
    while (i < input.size()) {
        const unsigned char b = static_cast<unsigned char>(input[i]);
        const bool hasNext = i + 1 < input.size();
        const unsigned char next = hasNext ? static_cast<unsigned char>(input[i + 1]) : 0;
        if (isLeadByte(b) && hasNext && isTrailByte(next)) {
            r.text += static_cast<char>(b);
            r.text += static_cast<char>(next);
            inserted = next == 0x5C && (outsideQuotes || r.quote != outside);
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
