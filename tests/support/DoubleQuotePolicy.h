// A policy of the walk that only the tests use, in files of its own as any
// second policy would be: a character with trail byte 0x5C gets a backslash
// inside double quotes only, and outside them it is reported as one no
// backslash would mend. A backslash escapes the byte after it (so one
// escaped backslash does not escape a quote), and a single quote is an
// ordinary byte. reference::convertInDoubleQuotes is its whole-text account.
#pragma once

#include <cstddef>

#include "convert/ByteLanes.h"
#include "convert/WalkPolicy.h"

struct DoubleQuoteState {
    bool inDouble = false;
    // The byte just walked was a backslash that escapes the next one.
    bool escaping = false;
};

struct DoubleQuotePolicy {
    using State = DoubleQuoteState;

    static Verdict character(State& s, unsigned char, unsigned char)
    {
        s.escaping = false;
        return s.inDouble ? Verdict::select : Verdict::report;
    }

    static void single(State& s, unsigned char b)
    {
        if (s.escaping)
            s.escaping = false;
        else if (b == '"')
            s.inDouble = !s.inDouble;
        else if (b == '\\')
            s.escaping = true;
    }

    // Right after a character nothing is escaped.
    static void followingBackslash(State& s, bool counts) { s.escaping = counts; }

    static unsigned context(const State& s) { return s.inDouble ? 1 : 0; }
    static const char* contextName(unsigned context)
    {
        return context ? "in double quotes" : "outside double quotes";
    }

    // An escaped byte is handed over alone; up to the next quote or
    // backslash nothing else matters.
    static size_t plainRun(const State& s, const unsigned char* in, size_t n)
    {
        return s.escaping ? 0 : bytesBeforeAny<'"', '\\'>(in, n);
    }
    static void takePlain(State&, const unsigned char*, size_t) {}
};
