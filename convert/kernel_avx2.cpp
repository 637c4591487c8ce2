// The 32-byte kernel, compiled for AVX2 (with PCLMUL, POPCNT and BMI1) on
// its own; the kernel table offers it only on a processor that has all of
// them.
// Native x86 builds only.
//
// Long stretches go 64 bytes at a time, and a block's outcome is worked out
// from bit masks of its bytes: where characters start, which quotes count,
// and each kind's quote ranges by the parity of its own quotes, for a block
// entered outside or inside either kind. The state carried in picks among
// those; quotes that fall inside the other kind's range are struck without
// a branch (a loop only for a block with more than two). So one block never
// waits on the branches of the one before.
#include <immintrin.h>

#include "convert/ConvertLoop.h"

namespace {

constexpr uint64_t kEvenBits = 0x5555555555555555ull;

inline uint64_t lowestBit(uint64_t m) { return m & (0 - m); }

// Bit k set when an odd number of bits of m lie at or below k: the bytes
// after an opening quote up to (not including) the one that closes it.
inline uint64_t prefixXor(uint64_t m)
{
    const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(m)),
                                                 _mm_set1_epi8(-1), 0);
    return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
}

// The bytes that end a character begun by a lead byte: those right after a
// run of lead bytes, at odd distance from its start (every lead byte is also
// a trail byte, so within a run they pair off from its start). `pending`
// says on entry that the byte before bit 0 begins a character, and on return
// whether byte 63 does, so the pairing runs on across blocks. Only for the
// bytes that matter here, 0x5C and lead bytes, is "right after a lead" the
// same as "its trail": both are trail bytes.
inline uint64_t secondBytes(uint64_t leads, uint64_t& pending)
{
    leads &= ~pending;  // a lead byte that ends a character begins none
    const uint64_t afterLead = (leads << 1) | pending;
    const uint64_t oddStarts = leads & ~kEvenBits & ~afterLead;
    // Adding a run's start bit clears the run and carries past its end; runs
    // that start at even bits stay as they are.
    unsigned long long evenRuns;
    pending = __builtin_uaddll_overflow(oddStarts, leads, &evenRuns) ? 1 : 0;
    return (kEvenBits ^ (evenRuns << 1)) & afterLead;
}

// With inDouble and inSingle the ranges by each kind's own quotes, both
// correct below their lowest common byte: that byte holds a quote that fell
// inside the other kind's range, so its kind's range flips back from there.
inline void strikeLowestClash(uint64_t doubles, uint64_t singles, uint64_t& inDouble, uint64_t& inSingle)
{
    const uint64_t at = lowestBit(inDouble & inSingle);
    inDouble ^= 0 - (doubles & at);
    inSingle ^= 0 - (singles & at);
}

// Shuffle patterns that repeat each byte of 8 whose bit is set: a character
// with trail 0x5C gets its added backslash by doubling that trail byte.
struct DoublingTable {
    alignas(16) unsigned char pattern[256][16];

    constexpr DoublingTable() : pattern()
    {
        for (unsigned m = 0; m < 256; ++m) {
            unsigned o = 0;
            for (unsigned k = 0; k < 8; ++k) {
                pattern[m][o++] = static_cast<unsigned char>(k);
                if (m & (1u << k))
                    pattern[m][o++] = static_cast<unsigned char>(k);
            }
            while (o < 16)
                pattern[m][o++] = 0x80;
        }
    }
};
constexpr DoublingTable kDoubling;

struct Avx2Lanes {
    using Vector = __m256i;
    static constexpr size_t kWidth = 32;
    static constexpr bool kBlock = true;

    static Vector load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(unsigned char* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Vector equal(Vector v, unsigned char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c))); }
    static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static unsigned marks(Vector v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }
    static size_t firstMarked(unsigned m) { return static_cast<size_t>(__builtin_ctz(m)); }

    static uint64_t bitsOf(__m256i low, __m256i high)
    {
        return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
               (uint64_t(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32);
    }

    // Lead bytes 0x81-0x9F and 0xE0-0xFC: with bit 5 flipped they are the
    // one range 0xA1-0xDC, which 0x21 less (wrapping) moves to the signed
    // values -128 to -69, below every other byte.
    static __m256i leadBytes(__m256i v)
    {
        const __m256i x = _mm256_sub_epi8(_mm256_xor_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8(0x21));
        return _mm256_cmpgt_epi8(_mm256_set1_epi8(-68), x);
    }

    // Writes the low 8 bytes of `half` with the bytes marked in `marks`
    // doubled; returns where the next output goes. The store is 16 bytes
    // wide whatever the count.
    static unsigned char* writeDoubling(__m128i half, unsigned marks, unsigned char* out)
    {
        const __m128i pattern = _mm_load_si128(reinterpret_cast<const __m128i*>(kDoubling.pattern[marks]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(half, pattern));
        return out + 8 + _mm_popcnt_u32(marks);
    }

    // 16 bytes of a block with the bytes marked in the low 16 bits of `marks` doubled.
    static unsigned char* writeLane(__m128i lane, uint64_t marks, unsigned char* out)
    {
        out = writeDoubling(lane, static_cast<unsigned>(marks) & 0xFF, out);
        return writeDoubling(_mm_srli_si128(lane, 8), static_cast<unsigned>(marks >> 8) & 0xFF, out);
    }

    // The 64 bytes with a backslash after each byte marked in `added`.
    static unsigned char* writeWithBackslashes(__m256i a, __m256i b, uint64_t added, unsigned char* out)
    {
        out = writeLane(_mm256_castsi256_si128(a), added, out);
        out = writeLane(_mm256_extracti128_si256(a, 1), added >> 16, out);
        out = writeLane(_mm256_castsi256_si128(b), added >> 32, out);
        return writeLane(_mm256_extracti128_si256(b, 1), added >> 48, out);
    }

    // Converts whole blocks of 64 bytes from in[0, n) while the state allows
    // (no added backslash pending, a character boundary at in) and returns
    // the bytes consumed. It stops 8 bytes short of the end so the byte after
    // a block can be read and the 16-byte stores of writeDoubling stay inside
    // the output bound; with `apart` clear it also stops where the output
    // comes within 64 bytes of the input still to be read.
    static size_t convertBlocks(ConvertState& state, const unsigned char* in, size_t n,
                                unsigned char*& out, bool everywhere, bool apart)
    {
        // One loop for each mode: converting everywhere, the decision
        // whether a block gets backslashes does not wait on its quote state.
        return everywhere ? convertBlocksIn<true>(state, in, n, out, apart)
                             : convertBlocksIn<false>(state, in, n, out, apart);
    }

    // What one block leaves to the next: all ones for the range it ends in,
    // bit 0 for a single backslash as its last byte, bit 0 for a last byte
    // that begins a character; and where the output goes on.
    struct Carry {
        uint64_t inDouble, inSingle, afterBackslash, pendingLead;
        unsigned char* out;
    };

    // Converts the 64 bytes at in; the byte after them is readable. Without
    // withLeads the block has no byte above 0x7F and none before it is
    // pending, so there are no characters to pair. Always inlined, so that
    // the carry stays in registers.
    template <bool everywhere, bool withLeads>
    __attribute__((always_inline)) static void convertBlock(const unsigned char* in, __m256i a, __m256i b,
                                                            Carry& c)
    {
        const __m256i bs = _mm256_set1_epi8(static_cast<char>(kBackslash));
        const bool nextIsBackslash = in[64] == kBackslash;
        const uint64_t backslashes = bitsOf(_mm256_cmpeq_epi8(a, bs), _mm256_cmpeq_epi8(b, bs));
        const uint64_t trails =
            withLeads ? backslashes & secondBytes(bitsOf(leadBytes(a), leadBytes(b)), c.pendingLead) : 0;
        const uint64_t singles = backslashes & ~trails;
        const uint64_t escaped = (singles << 1) | c.afterBackslash;
        c.afterBackslash = singles >> 63;
        const __m256i dq = _mm256_set1_epi8(kDoubleQuote);
        const __m256i sq = _mm256_set1_epi8(kSingleQuote);
        const uint64_t doubles = bitsOf(_mm256_cmpeq_epi8(a, dq), _mm256_cmpeq_epi8(b, dq)) & ~escaped;
        const uint64_t singleQuotes = bitsOf(_mm256_cmpeq_epi8(a, sq), _mm256_cmpeq_epi8(b, sq)) & ~escaped;

        // Each kind's range by the parity of its own quotes, started from
        // the range the block is entered in. That is the answer unless both
        // claim a byte: then a quote of one kind fell inside the other's
        // range, where it counts for nothing, and is struck. The first two
        // such quotes are struck without a branch (with none left a step
        // changes nothing); more are rare.
        uint64_t inDouble = prefixXor(doubles) ^ c.inDouble;
        uint64_t inSingle = prefixXor(singleQuotes) ^ c.inSingle;
        strikeLowestClash(doubles, singleQuotes, inDouble, inSingle);
        strikeLowestClash(doubles, singleQuotes, inDouble, inSingle);
        while ((inDouble & inSingle) != 0)
            strikeLowestClash(doubles, singleQuotes, inDouble, inSingle);
        c.inDouble = 0 - (inDouble >> 63);
        c.inSingle = 0 - (inSingle >> 63);

        // A character whose added backslash meets an input 0x5C gets none:
        // that byte is taken as the added one. Whether there are candidates
        // at all is known from the block's own bytes, before its quote
        // state: most blocks go by that.
        const uint64_t followedByBackslash = (backslashes >> 1) | (uint64_t(nextIsBackslash) << 63);
        const uint64_t candidates = trails & ~followedByBackslash;
        const uint64_t added = everywhere ? candidates : candidates & (inDouble | inSingle);
        if (candidates == 0 || added == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out + 32), b);
            c.out += 64;
        } else {
            c.out = writeWithBackslashes(a, b, added, c.out);
        }
    }

    template <bool everywhere>
    static size_t convertBlocksIn(ConvertState& state, const unsigned char* in, size_t n,
                                  unsigned char*& out, bool apart)
    {
        const QuoteRuleState& entry = state.rule;
        Carry c{entry.quote == QuoteState::inDouble ? ~0ull : 0, entry.quote == QuoteState::inSingle ? ~0ull : 0,
                entry.afterBackslash ? 1ull : 0, 0, out};
        // Blocks in a row without bytes above 0x7F. After a few, source
        // code is taken to go on without them and blocks are asked for that
        // first; until then, asking would be a guess every block.
        unsigned plainBlocks = 0;
        size_t i = 0;
        while (i + 72 <= n &&
               (apart || reinterpret_cast<uintptr_t>(in + i) - reinterpret_cast<uintptr_t>(c.out) >= 64)) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32));
            const bool high = _mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0;
            if (plainBlocks >= 4 && !high) {
                convertBlock<everywhere, false>(in + i, a, b, c);
            } else {
                plainBlocks = high ? 0 : plainBlocks + 1;
                convertBlock<everywhere, true>(in + i, a, b, c);
            }
            i += 64;
        }
        state.rule.quote = c.inDouble ? QuoteState::inDouble : c.inSingle ? QuoteState::inSingle : QuoteState::outside;
        state.rule.afterBackslash = c.afterBackslash != 0;
        state.afterInsertion = false;
        out = c.out;
        if (c.pendingLead) {
            // The character begun by the last byte ends after the blocks:
            // hand its lead byte back, so the rest starts at a boundary. The
            // flags before a lead byte never matter.
            --out;
            --i;
            state.rule.afterBackslash = false;
        }
        return i;
    }
};

}  // namespace

size_t convertChunkAvx2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final)
{
    return convertWith<Avx2Lanes>(state, in, n, out, everywhere, final);
}
