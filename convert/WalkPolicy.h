// What the walk over a Shift-JIS text keeps between pieces, and what a
// policy of the walk answers: the part that decides which characters with
// trail byte 0x5C get a backslash. The walk (CharacterWalk.h) pairs the
// bytes into characters, holds a lead byte split across pieces and handles
// the backslash that follows a selected character; the policy follows the
// text's syntax and gives its verdicts.
//
// A policy is a class with static members:
//
//   using State = ...;  what it keeps across pieces (a value type; a fresh
//       value is the state at the start of a text)
//   Verdict character(State&, lead, trail)  a double-byte character. The
//       verdict, taken in the state before the character, counts only when
//       trail is 0x5C; the state then moves past the character.
//   void single(State&, b)  every byte that is not part of a character,
//       but the 0x5C right after a selected character:
//   void followingBackslash(State&, counts)  that 0x5C. counts says whether
//       it is a byte of the text as it was before conversion (the author's
//       escape) or the backslash a conversion added, which the text never
//       had, so the policy's escapes follow the text before conversion.
//   unsigned context(const State&), const char* contextName(unsigned)
//       where the text stands, for the findings ("in quotes"); asked
//       before a character with trail 0x5C.
//   size_t plainRun(const State&, in, n)  how many of the bytes at in (at
//       most n) the policy takes in bulk in its present state: none of
//       them is 0x5C, and none changes the state, whether it stands alone
//       or in a character, but as takePlain does. 0 to be given the next
//       byte alone.
//   void takePlain(State&, run, k)  such a run of k > 0 bytes, walked past
//       together (the walk may hand back the last byte of what plainRun
//       offered, when it begins a character).
//
// When the whole text is treated (the filter's -O) the walk selects every
// character with trail 0x5C whatever the verdict; the policy still sees
// every byte, and names where each one stands.
#pragma once

#include <stddef.h>

// What a policy makes of a character with trail byte 0x5C.
enum class Verdict : unsigned char {
    leave,   // the text reads the 0x5C as it stands: no backslash
    select,  // a backslash is added after it
    report,  // no backslash would mend it: listed by the findings, left as it is
    // Left as it is, and reported when only blanks (space, tab, form feed,
    // vertical tab) stand between it and the end of its line (CR or LF):
    // a language that splices a line ending in a backslash onto the next
    // one reads the 0x5C there as that backslash.
    reportAtLineEnd,
    // Selected, unless a CR or LF follows right after it: then reported and
    // left as it is (a backslash added there would itself splice the lines).
    // The walk takes it as selected; the passes that write the backslash
    // wait for the byte after the character.
    selectUnlessLineEnd,
};

// Whether the walk takes a character with this verdict as selected: a 0x5C
// right after it is then the one a conversion added.
constexpr bool selects(Verdict verdict)
{
    return verdict == Verdict::select || verdict == Verdict::selectUnlessLineEnd;
}

// Everything the walk remembers between two bytes: the policy's own state
// and what the walk itself needs. A fresh value is the state at the start
// of a text. Streaming callers keep it from one piece to the next:
// Shift-JIS does not resynchronise, so a lead byte that ends a piece is
// held here until the byte after it is known.
template <class PolicyState>
struct WalkState {
    PolicyState rule;
    // The character just walked was selected. The conversion has added its
    // backslash, and takes an input backslash right behind it as that one
    // and drops it; the other passes decide for themselves what such a
    // backslash is.
    bool afterInsertion = false;
    // A lead byte ended the previous piece and has not been walked yet.
    bool holdsLead = false;
    unsigned char heldLead = 0;
};
