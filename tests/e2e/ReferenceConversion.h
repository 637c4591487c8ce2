// A plain reference of the backslash insertion, written straight from the
// rules and kept apart from the tool's own code, so that the end-to-end
// tests can tell what a converted text must look like.
#pragma once

#include <string>

namespace reference {

inline bool isLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

inline std::string convert(const std::string& in, bool outsideQuotes)
{
    enum { outside, single, dbl } quote = outside;
    bool afterBackslash = false;  // the last byte was a single-byte backslash
    bool added = false;           // a backslash was added after the last character
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = in[i];
        const unsigned char next = i + 1 < in.size() ? in[i + 1] : 0;
        if (isLead(c) && isTrail(next)) {
            out += char(c);
            out += char(next);
            added = next == 0x5C && (outsideQuotes || quote != outside);
            if (added)
                out += '\\';
            afterBackslash = false;
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            if (!afterBackslash) {
                if (c == '"')
                    quote = quote == dbl ? outside : quote == outside ? dbl : quote;
                else
                    quote = quote == single ? outside : quote == outside ? single : quote;
            }
            out += char(c);
            afterBackslash = added = false;
            ++i;
            continue;
        }
        // A backslash already in place after a treated character is the one
        // that would have been added.
        if (!(added && c == '\\'))
            out += char(c);
        afterBackslash = c == '\\';
        added = false;
        ++i;
    }
    return out;
}

}  // namespace reference
