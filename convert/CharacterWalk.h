// The walk over a Shift-JIS text that every pass of the conversion shares,
// under any policy (WalkPolicy.h): where a double-byte character starts,
// which characters get a backslash, and what becomes of a 0x5C right after
// one. The passes (WalkPasses.h, the filter's findings) walk whole pieces
// with walkChunk; the quote rule's kernels take their decisions through its
// steps. Each file that includes it gets its own copy (anonymous
// namespace), for the reason ByteLanes.h gives.
#pragma once

#include <stddef.h>

#include "convert/ShiftJis.h"
#include "convert/WalkPolicy.h"

namespace {

// The backslash code: a trail byte of some characters, and an escape.
constexpr unsigned char kBackslash = 0x5C;

// A pass is told each piece of the text in order:
//   character(lead, trail, verdict, context)  a double-byte character with
//       the policy's verdict (leave for a trail byte other than 0x5C; select
//       for every 0x5C trail when the whole text is treated) and the name
//       of where it stands;
//   followingBackslash()  a 0x5C right after a selected character. Returns
//       whether that byte belongs to the text the policy follows (it then
//       escapes what comes after it); false when the pass takes it out as an
//       added backslash that was never the author's;
//   single(b)  every other byte;
//   plain(run, k)  k > 0 bytes the policy took in bulk, in whatever
//       characters they form: no trail byte among them is 0x5C.

template <class Policy, class Pass>
inline void walkCharacter(WalkState<typename Policy::State>& state, unsigned char lead,
                          unsigned char trail, bool everywhere, Pass& pass)
{
    const unsigned context = Policy::context(state.rule);
    const Verdict asked = Policy::character(state.rule, lead, trail);
    const Verdict verdict = trail != kBackslash ? Verdict::leave : everywhere ? Verdict::select : asked;
    pass.character(lead, trail, verdict, Policy::contextName(context));
    state.afterInsertion = selects(verdict);
}

// A byte that is not part of a character, already written by the pass.
template <class Policy>
inline void passSingle(WalkState<typename Policy::State>& state, unsigned char b)
{
    Policy::single(state.rule, b);
    state.afterInsertion = false;
}

// Any byte that is not part of a double-byte character.
template <class Policy, class Pass>
inline void walkSingle(WalkState<typename Policy::State>& state, unsigned char b, Pass& pass)
{
    if (b == kBackslash && state.afterInsertion) {
        Policy::followingBackslash(state.rule, pass.followingBackslash());
        state.afterInsertion = false;
        return;
    }
    pass.single(b);
    passSingle<Policy>(state, b);
}

// The lead bytes at the end of a run that ends at end, up to run of them.
// When the run starts at a character boundary, an odd count leaves its last
// byte waiting for a trail: every lead byte is also a trail byte, and a byte
// that is no lead byte always ends a character or stands alone, so the lead
// bytes at the end pair off from the first of them.
inline size_t leadsAtEnd(const unsigned char* end, size_t run)
{
    size_t leads = 0;
    while (leads < run && isLeadByte(end[-1 - static_cast<ptrdiff_t>(leads)]))
        ++leads;
    return leads;
}

// The byte or character at p (m > 0 bytes left) handed to the policy as
// the walk would hand it; returns how many it took. For a policy's
// takePlain, at the bytes it takes one at a time: a plain run holds no
// 0x5C, so none of them follows a selected character.
template <class Policy>
inline size_t takeOne(typename Policy::State& s, const unsigned char* p, size_t m)
{
    if (isLeadByte(p[0]) && m > 1 && isTrailByte(p[1])) {
        Policy::character(s, p[0], p[1]);
        return 2;
    }
    Policy::single(s, p[0]);
    return 1;
}

// Settles a lead byte held from the previous piece against the first byte
// of this one; returns how many bytes of in it took (0 or 1). With no byte
// yet and more to come, the lead byte stays held.
template <class Policy, class Pass>
inline size_t takeHeldLead(WalkState<typename Policy::State>& state, const unsigned char* in, size_t n,
                           bool everywhere, bool final, Pass& pass)
{
    if (!state.holdsLead || (n == 0 && !final))
        return 0;
    state.holdsLead = false;
    if (n > 0 && isTrailByte(in[0])) {
        walkCharacter<Policy>(state, state.heldLead, in[0], everywhere, pass);
        return 1;
    }
    // A lead byte alone, and never a 0x5C.
    pass.single(state.heldLead);
    passSingle<Policy>(state, state.heldLead);
    return 0;
}

// Over in[0, n): the runs the policy takes in bulk, and one byte or
// character at a time between them. With final clear a lead byte at the end
// is held in state for the next piece; with final set it stands alone.
template <class Policy, class Pass>
void walkChunk(WalkState<typename Policy::State>& state, const unsigned char* in, size_t n,
               bool everywhere, bool final, Pass& pass)
{
    size_t i = takeHeldLead<Policy>(state, in, n, everywhere, final, pass);
    while (i < n) {
        size_t run = Policy::plainRun(state.rule, in + i, n - i);
        if (run > 0 && (leadsAtEnd(in + i + run, run) & 1) != 0)
            --run;  // its character is walked below
        if (run > 0) {
            pass.plain(in + i, run);
            Policy::takePlain(state.rule, in + i, run);
            state.afterInsertion = false;
            i += run;
            if (i == n)
                break;
        }
        const unsigned char b = in[i];
        if (isLeadByte(b)) {
            if (i + 1 < n && isTrailByte(in[i + 1])) {
                walkCharacter<Policy>(state, b, in[i + 1], everywhere, pass);
                i += 2;
                continue;
            }
            if (i + 1 == n && !final) {
                state.holdsLead = true;
                state.heldLead = b;
                return;
            }
        }
        walkSingle<Policy>(state, b, pass);
        ++i;
    }
}

}  // namespace
