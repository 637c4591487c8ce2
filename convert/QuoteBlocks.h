// The quote rule in bit-parallel form, for kernels whose lanes convert a
// block of bytes at once. A block's outcome is worked out from bit masks of
// its bytes (bit k for byte k): where characters start, which quotes count,
// and each kind's quote ranges by the parity of its own quotes, which the
// range the block is entered in only flips. A block with quotes of both
// kinds also strikes those that fall inside the other kind's range. So one
// block waits on the one before for a few bit operations only. Stretches of
// code, of ASCII and of prose each go by a loop of their own, which leaves
// out what its blocks never have. Private to convert/ (anonymous
// namespace), for the reason ByteLanes.h gives.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__PCLMUL__) && defined(__x86_64__)
#include <wmmintrin.h>
#endif

#include "convert/BackslashEscape.h"
#include "convert/CharacterWalk.h"
#include "convert/QuotePolicy.h"

namespace {

// Block lanes are lanes of ByteLanes.h (for the runs between blocks) with
// kBlock set and:
//   Mask       an unsigned type with one bit per byte of a block: a block is
//              that many bytes
//   Block      the bytes of one block, in registers: loadBlock(in)
//   Mask equalBits(const Block&, c)  the bytes that equal c
//   Mask leadBits(const Block&)      the lead bytes
//   bool anyHigh(const Block&)       whether a byte is above 0x7F
//   writePlain(const Block&, out)  writes the block, returns out behind it
//   writeAdded(const Block&, in, added, out)  writes the block (also at
//              in, unchanged) with a backslash after each byte marked in
//              added (never two neighbours; none only where
//              kAddsWithoutBranch); returns out behind it
//   kAddsWithoutBranch  whether writeAdded costs so little more than
//              writePlain that blocks of code are written by it whatever
//              they add
//   kComparesFollowing  whether the bytes a backslash follows are found by
//              comparing the block that starts a byte further on (else by
//              shifting, and a look at the byte after the block)
//   kReadPast  how many bytes after a block its lanes read: at least the
//              one the rule reads
//   kWritePast how many bytes after a block's output its stores may write

template <class Mask>
constexpr unsigned kLastBit = sizeof(Mask) * 8 - 1;

template <class Mask>
constexpr Mask kEvenBits = Mask(~Mask(0)) / 3;

template <class Mask>
inline Mask lowestBit(Mask m)
{
    return m & (0 - m);
}

// Bit k set when an odd number of bits of m lie at or below k: the bytes
// after an opening quote up to (not including) the one that closes it.
template <class Mask>
inline Mask prefixXor(Mask m)
{
#if defined(__PCLMUL__) && defined(__x86_64__)
    if constexpr (sizeof(Mask) == 8) {
        // A carry-less multiply by all ones.
        const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(m)),
                                                     _mm_set1_epi8(-1), 0);
        return static_cast<Mask>(_mm_cvtsi128_si64(product));
    }
#endif
    // By shifts: after the step by k, bit i holds the parity of bits i - 2k + 1 to i.
    m ^= m << 1;
    m ^= m << 2;
    m ^= m << 4;
    m ^= m << 8;
    m ^= m << 16;
    if constexpr (sizeof(Mask) == 8)
        m ^= m << 32;
    return m;
}

// The bytes that end a character begun by a lead byte: those right after a
// run of lead bytes, at odd distance from its start (every lead byte is also
// a trail byte, so within a run they pair off from its start). `pending`
// says on entry that the byte before bit 0 begins a character, and on return
// whether the last byte does, so the pairing runs on across blocks. Only for
// the bytes that matter here, 0x5C and lead bytes, is "right after a lead"
// the same as "its trail": both are trail bytes.
template <class Mask>
inline Mask secondBytes(Mask leads, Mask& pending)
{
    leads &= ~pending;  // a lead byte that ends a character begins none
    const Mask afterLead = Mask(leads << 1) | pending;
    const Mask oddStarts = leads & ~kEvenBits<Mask> & ~afterLead;
    // Adding a run's start bit clears the run and carries past its end; runs
    // that start at even bits stay as they are.
    Mask evenRuns;
    pending = __builtin_add_overflow(oddStarts, leads, &evenRuns) ? 1 : 0;
    return (kEvenBits<Mask> ^ Mask(evenRuns << 1)) & afterLead;
}

// With inDouble and inSingle the ranges by each kind's own quotes, both
// correct below their lowest common byte: that byte holds a quote that fell
// inside the other kind's range, so its kind's range flips back from there.
template <class Mask>
inline void strikeLowestClash(Mask doubles, Mask singles, Mask& inDouble, Mask& inSingle)
{
    const Mask at = lowestBit<Mask>(inDouble & inSingle);
    inDouble ^= 0 - (doubles & at);
    inSingle ^= 0 - (singles & at);
}

// What one block leaves to the next: all ones for the range it ends in,
// bit 0 for a single backslash as its last byte, bit 0 for a last byte
// that begins a character; and where the output goes on. With them, for
// loops that take the mode from it, all ones when the whole text is
// treated.
template <class Mask>
struct BlockCarry {
    Mask inDouble, inSingle, afterBackslash, pendingLead;
    unsigned char* out;
    Mask everywhere;
};

template <class Mask>
struct QuoteRanges {
    Mask inDouble, inSingle;
};

// The ranges of a block whose quotes are of both kinds, or escaped, from
// the masks of its quotes and escaped bytes and the range it is entered in:
// each kind's by the parity of the quotes of its own that count, unless
// both claim a byte. Then a quote of one kind fell inside the other's
// range, where it counts for nothing, and is struck. The first two such
// quotes are struck without a branch (with none left a step changes
// nothing); more are rare. Out of line: most blocks never come here.
template <class Mask>
__attribute__((noinline)) QuoteRanges<Mask> rangesWithBothKinds(Mask allDoubles, Mask allSingles, Mask escaped,
                                                                Mask enteredDouble, Mask enteredSingle)
{
    const Mask doubles = allDoubles & ~escaped;
    const Mask singles = allSingles & ~escaped;
    QuoteRanges<Mask> r{prefixXor<Mask>(doubles) ^ enteredDouble, prefixXor<Mask>(singles) ^ enteredSingle};
    if (doubles == 0 || singles == 0)
        return {r.inDouble & ~enteredSingle, r.inSingle & ~enteredDouble};
    strikeLowestClash<Mask>(doubles, singles, r.inDouble, r.inSingle);
    strikeLowestClash<Mask>(doubles, singles, r.inDouble, r.inSingle);
    while ((r.inDouble & r.inSingle) != 0)
        strikeLowestClash<Mask>(doubles, singles, r.inDouble, r.inSingle);
    return r;
}

// Which characters get backslashes in a loop: those in quoted ranges, all
// of them, or as the carry's `everywhere` says. The 64-bit kernels have a
// loop for each mode, so that converting everywhere a block's writing never
// waits on its quote state; the 32-bit tool one loop for both, which keeps
// the exe small.
enum class Treat { quoted, everywhere, asCarried };

// The kinds of stretch a text has, each converted by a loop of its own:
// code, with lead bytes and quotes; ascii, with quotes and no byte above
// 0x7F, where no character needs pairing; prose, with lead bytes and no
// quotes, where the range a block is entered in goes on through it.
enum class Run { code, ascii, prose };

// What a block held besides its bytes: its lead bytes and its quotes of
// either kind.
template <class Mask>
struct BlockOutcome {
    Mask leads, quotes;
};

template <class Lanes>
inline bool anyQuote(const typename Lanes::Block& bytes)
{
    return (Lanes::equalBits(bytes, kDoubleQuote) | Lanes::equalBits(bytes, kSingleQuote)) != 0;
}

// Converts the block at in, whose bytes are loaded, as a block of its run;
// the byte after it is readable. An ascii block has no lead byte and none
// before it is pending; a prose block has no quote. Always inlined, so that
// the carry stays in registers.
template <class Lanes, Treat treat, Run run>
__attribute__((always_inline)) inline BlockOutcome<typename Lanes::Mask>
convertBlock(const unsigned char* in, const typename Lanes::Block& bytes, BlockCarry<typename Lanes::Mask>& c)
{
    using Mask = typename Lanes::Mask;
    constexpr unsigned kLast = kLastBit<Mask>;
    const Mask backslashes = Lanes::equalBits(bytes, kBackslash);
    const Mask leads = run != Run::ascii ? Lanes::leadBits(bytes) : 0;
    const Mask trails = run != Run::ascii ? backslashes & secondBytes<Mask>(leads, c.pendingLead) : 0;
    const Mask singleBackslashes = backslashes & ~trails;
    const Mask escaped = Mask(singleBackslashes << 1) | c.afterBackslash;
    c.afterBackslash = singleBackslashes >> kLast;

    Mask inRange = c.inDouble | c.inSingle;
    Mask quotes = 0;
    if constexpr (run != Run::prose) {
        // Each kind's range by the parity of its own quotes, started from
        // the range the block is entered in, is the answer for a block with
        // quotes of one kind at most, none escaped: but where the block is
        // entered in the other kind's range, where its quotes count for
        // nothing. The parities come from the block's bytes alone, before
        // the state carried in is known.
        const Mask allDoubles = Lanes::equalBits(bytes, kDoubleQuote);
        const Mask allSingles = Lanes::equalBits(bytes, kSingleQuote);
        quotes = allDoubles | allSingles;
        Mask inDouble = prefixXor<Mask>(allDoubles);
        Mask inSingle = prefixXor<Mask>(allSingles);
        // One test, as a branch on each part would be a guess for every
        // block with quotes.
        const Mask bothKinds = Mask(0 - Mask(allDoubles != 0)) & allSingles;
        if (__builtin_expect(((quotes & escaped) | bothKinds) != 0, 0)) {
            const QuoteRanges<Mask> r =
                rangesWithBothKinds<Mask>(allDoubles, allSingles, escaped, c.inDouble, c.inSingle);
            inDouble = r.inDouble;
            inSingle = r.inSingle;
        } else {
            inDouble = (inDouble ^ c.inDouble) & ~c.inSingle;
            inSingle = (inSingle ^ c.inSingle) & ~c.inDouble;
        }
        c.inDouble = 0 - (inDouble >> kLast);
        c.inSingle = 0 - (inSingle >> kLast);
        inRange = inDouble | inSingle;
    }

    // A character whose added backslash meets an input 0x5C gets none: that
    // byte is taken as the added one.
    const Mask followedByBackslash =
        Lanes::kComparesFollowing ? Lanes::equalBits(Lanes::loadBlock(in + 1), kBackslash)
                                  : (backslashes >> 1) | Mask(Mask(in[kLast + 1] == kBackslash) << kLast);
    const Mask candidates = trails & ~followedByBackslash;
    const Mask added = treat == Treat::everywhere ? candidates
                     : treat == Treat::quoted     ? candidates & inRange
                                                  : candidates & (inRange | c.everywhere);
    // In code a branch on whether a block adds would be a guess.
    if ((run != Run::code || !Lanes::kAddsWithoutBranch) && added == 0)
        c.out = Lanes::writePlain(bytes, c.out);
    else if (run != Run::ascii)
        c.out = Lanes::writeAdded(bytes, in, added, c.out);
    return {leads, quotes};
}

// Converts the blocks from `at` on as blocks of `run` while the block at
// `last` is not passed and, unless `apart`, the output stays far enough
// below the input still to read, and returns where it stopped. A run gives
// way where its blocks end, setting `next` (left as it is when there is no
// more room): the ascii run at a block with bytes above 0x7F, the prose run
// at a block with quotes, the code run after a few blocks in a row without
// lead bytes, or many without quotes (the text is then taken to go on so,
// and blocks are asked for that first; until then, asking would be a guess
// every block). Each run is a function of its own, so that its loop keeps
// the carry and constants in registers.
template <class Lanes, Treat treat, Run run>
__attribute__((noinline)) const unsigned char* convertRun(const unsigned char* at, const unsigned char* last,
                                                          bool apart, BlockCarry<typename Lanes::Mask>& carry,
                                                          Run& next)
{
    constexpr size_t kBytes = kLastBit<typename Lanes::Mask> + 1;
    BlockCarry<typename Lanes::Mask> c = carry;
    const auto room = [&](size_t blocks) __attribute__((always_inline)) {
        // In a shared buffer the output stays below the input still to
        // read, so stores that write no further than the output never reach
        // it. Stores past it need a gap for them and for the added
        // backslashes of the blocks before (half a block each, at most).
        const size_t gap = kBytes / 2 + Lanes::kWritePast + (blocks - 1) * (kBytes / 2);
        return at + (blocks - 1) * kBytes <= last &&
               (apart || Lanes::kWritePast == 0 ||
                reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(c.out) >= gap);
    };
    const auto convertAt = [&](const unsigned char* block) __attribute__((always_inline)) {
        return convertBlock<Lanes, treat, run>(block, Lanes::loadBlock(block), c);
    };
    if constexpr (run == Run::code) {
        // Blocks are looked at a few at a time where registers allow (64-bit
        // masks): a test of every block would cost as much as a part of its
        // conversion. Counted without a branch; source code has lines
        // without quotes more often than lines without Japanese.
        constexpr size_t kGroup = sizeof(typename Lanes::Mask) >= 8 ? 4 : 1;
        unsigned leadless = 0, quoteless = 0;
        while (room(kGroup)) {
            typename Lanes::Mask leads = 0, quotes = 0;
#pragma GCC unroll 4
            for (size_t k = 0; k < kGroup; ++k) {
                const BlockOutcome<typename Lanes::Mask> o = convertAt(at);
                at += kBytes;
                leads |= o.leads;
                quotes |= o.quotes;
            }
            leadless = (leadless + 1) & (0u - unsigned(leads == 0));
            quoteless = (quoteless + 1) & (0u - unsigned(quotes == 0));
            if (leadless == 4 / kGroup) {
                // After a block without lead bytes no character is pending.
                next = Run::ascii;
                break;
            }
            if (quoteless == 16 / kGroup) {
                next = Run::prose;
                break;
            }
        }
        if (next == run)
            while (room(1)) {
                convertAt(at);
                at += kBytes;
            }
    } else {
        const auto leaves = [](const typename Lanes::Block& bytes) __attribute__((always_inline)) {
            return run == Run::ascii ? Lanes::anyHigh(bytes) : anyQuote<Lanes>(bytes);
        };
        // A few blocks at a time where registers allow, as in code.
        constexpr size_t kGroup = sizeof(typename Lanes::Mask) >= 8 ? 4 : 1;
        if (kGroup > 1)
            while (room(kGroup)) {
                typename Lanes::Block b[kGroup];
                bool leave = false;
#pragma GCC unroll 4
                for (size_t k = 0; k < kGroup; ++k) {
                    b[k] = Lanes::loadBlock(at + k * kBytes);
                    leave |= leaves(b[k]);
                }
                if (leave)
                    break;
#pragma GCC unroll 4
                for (size_t k = 0; k < kGroup; ++k)
                    convertBlock<Lanes, treat, run>(at + k * kBytes, b[k], c);
                at += kGroup * kBytes;
            }
        while (room(1)) {
            const typename Lanes::Block bytes = Lanes::loadBlock(at);
            if (leaves(bytes)) {
                next = Run::code;
                break;
            }
            convertBlock<Lanes, treat, run>(at, bytes, c);
            at += kBytes;
        }
    }
    carry = c;
    return at;
}

template <class Lanes, Treat treat>
size_t convertBlocksIn(ConvertState& state, const unsigned char* in, size_t n, unsigned char*& out,
                       bool everywhere, bool apart)
{
    using Mask = typename Lanes::Mask;
    constexpr size_t kBytes = kLastBit<Mask> + 1;
    // The bytes left after a block also keep its stores inside the output
    // bound: they leave room for half as many again.
    static_assert(Lanes::kReadPast >= 1 && Lanes::kReadPast * 3 / 2 + 1 >= Lanes::kWritePast,
                  "stores past a block's output stay inside the bound");
    if (n < kBytes + Lanes::kReadPast)
        return 0;
    const unsigned char* const last = in + (n - kBytes - Lanes::kReadPast);

    const QuoteRuleState& entry = state.rule;
    BlockCarry<Mask> c{entry.quote == QuoteState::inDouble ? Mask(~Mask(0)) : Mask(0),
                       entry.quote == QuoteState::inSingle ? Mask(~Mask(0)) : Mask(0),
                       entry.afterBackslash ? Mask(1) : Mask(0),
                       0,
                       out,
                       everywhere ? Mask(~Mask(0)) : Mask(0)};
    const unsigned char* at = in;
    for (Run run = Run::code;;) {
        Run next = run;
        if (run == Run::code)
            at = convertRun<Lanes, treat, Run::code>(at, last, apart, c, next);
        else if (run == Run::ascii)
            at = convertRun<Lanes, treat, Run::ascii>(at, last, apart, c, next);
        else
            at = convertRun<Lanes, treat, Run::prose>(at, last, apart, c, next);
        if (next == run)
            break;
        run = next;
    }
    size_t i = static_cast<size_t>(at - in);
    state.rule.quote = c.inDouble ? QuoteState::inDouble : c.inSingle ? QuoteState::inSingle : QuoteState::outside;
    state.rule.afterBackslash = c.afterBackslash != 0;
    state.afterInsertion = false;
    out = c.out;
    if (c.pendingLead) {
        // The character begun by the last byte ends after the blocks: hand
        // its lead byte back, so the rest starts at a boundary. The flags
        // before a lead byte never matter.
        --out;
        --i;
        state.rule.afterBackslash = false;
    }
    return i;
}

// Converts whole blocks from in[0, n) while the state allows (no added
// backslash pending, a character boundary at in) and returns the bytes
// consumed, leaving out and state behind them. It stops kReadPast bytes
// short of the end; with `apart` clear (out below in, in one buffer) also
// where the stores of the next block could reach the input still to read.
template <class Lanes>
size_t convertBlocks(ConvertState& state, const unsigned char* in, size_t n, unsigned char*& out,
                     bool everywhere, bool apart)
{
    if constexpr (sizeof(typename Lanes::Mask) < 8)
        return convertBlocksIn<Lanes, Treat::asCarried>(state, in, n, out, everywhere, apart);
    else
        return everywhere ? convertBlocksIn<Lanes, Treat::everywhere>(state, in, n, out, true, apart)
                          : convertBlocksIn<Lanes, Treat::quoted>(state, in, n, out, false, apart);
}

}  // namespace
