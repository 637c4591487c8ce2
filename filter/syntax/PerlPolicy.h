// Perl as a policy of the conversion walk (convert/WalkPolicy.h): a
// character with trail byte 0x5C gets a backslash where perl reads a
// backslash as an escape (in every string, regex and other quote-like body,
// and in here-documents that interpolate) and nowhere else (code, comments,
// POD, literal here-documents, formats, the data after __END__). The lexer
// in PerlLexer.h decides where the text stands.
#pragma once

#include <stddef.h>

#include "convert/ByteLanes.h"
#include "convert/WalkPolicy.h"
#include "filter/syntax/PerlLexer.h"
#include "filter/syntax/ScanBytes.h"

struct PerlPolicy {
    using State = perl::State;

    static Verdict character(State& s, unsigned char lead, unsigned char trail)
    {
        return perl::stepCharacter(s, lead, trail) ? Verdict::select : Verdict::leave;
    }

    static void single(State& s, unsigned char b)
    {
        if (b == 0x5C && s.mode == perl::Mode::quote && !s.escaped)
            s.escaped = true;  // most backslashes: an escape in a string or regex
        else
            perl::step(s, b);
    }

    // A backslash the text had escapes what follows it as any other does;
    // one the conversion added is not part of the text.
    static void followingBackslash(State& s, bool counts)
    {
        if (counts)
            perl::step(s, 0x5C);
    }

    static unsigned context(const State& s) { return static_cast<unsigned>(perl::context(s)); }
    static const char* contextName(unsigned context)
    {
        return perl::contextName(static_cast<perl::Context>(context));
    }

    // Every run up to the next 0x5C: the lexer walks it in bulk, and a
    // character with trail byte 0x5C or a backslash is the walk's to hand over.
    static size_t plainRun(const State&, const unsigned char* in, size_t n) { return bytesBefore<0x5C>(in, n); }
    static void takePlain(State& s, const unsigned char* run, size_t k) { perl::walkRun(s, run, k); }
};
