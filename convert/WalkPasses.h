// The passes of the conversion over the walk, for any policy: the
// conversion, the conversion of a text never converted before, and the
// undo. The quote rule's entry points are these passes (its conversion
// runs on the kernels instead); a policy of its own files gets all three
// from here. Each file that includes it gets its own copy (anonymous
// namespace), for the reason ByteLanes.h gives.
#pragma once

#include <stddef.h>

#include "convert/CharacterWalk.h"

namespace {

// Writes every byte it is given.
struct TextOutput {
    unsigned char* out;

    void single(unsigned char b) { *out++ = b; }
    void plain(const unsigned char* run, size_t k)
    {
        __builtin_memcpy(out, run, k);
        out += k;
    }
};

// The conversion: a backslash after each selected character, and a 0x5C
// already after one taken as that backslash and written once.
struct ConvertOutput : TextOutput {
    void character(unsigned char lead, unsigned char trail, Verdict verdict, const char*)
    {
        *out++ = lead;
        *out++ = trail;
        if (verdict == Verdict::select)
            *out++ = kBackslash;
    }
    bool followingBackslash() { return true; }
};

// The conversion of a text never converted: that 0x5C is the author's own,
// an escape of the byte after it, and the added backslash goes before it.
struct UnconvertedOutput : ConvertOutput {
    bool followingBackslash()
    {
        *out++ = kBackslash;
        return true;
    }
};

// The undo: the added backslash goes, and the text before conversion had
// no backslash there, so it escapes nothing.
struct UndoOutput : TextOutput {
    void character(unsigned char lead, unsigned char trail, Verdict, const char*)
    {
        *out++ = lead;
        *out++ = trail;
    }
    bool followingBackslash() { return false; }
};

// One pass over a piece with the contract of convertChunk (BackslashEscape.h)
// but for in and out, which must not overlap; returns the bytes written.
template <class Policy, class Output>
size_t walkPass(WalkState<typename Policy::State>& state, const unsigned char* in, size_t n,
                unsigned char* out, bool everywhere, bool final)
{
    Output pass{};
    pass.out = out;
    walkChunk<Policy>(state, in, n, everywhere, final, pass);
    return static_cast<size_t>(pass.out - out);
}

}  // namespace
