// The 32-byte kernel, compiled for AVX2 (with PCLMUL, POPCNT and BMI1) on
// its own; the kernel table offers it only on a processor that has all of
// them. Native x86 builds only.
//
// Long stretches go 64 bytes at a time by the quote rule's bit-parallel
// form (QuoteBlocks.h), on masks of two 32-byte vectors; a block's added
// backslashes are written by doubling their bytes with a shuffle, 8 bytes
// at a time.
#include <immintrin.h>

#include "convert/ConvertLoop.h"

namespace {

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

struct Avx2BlockLanes : Avx2Lanes {
    static constexpr bool kBlock = true;
    using Mask = uint64_t;
    struct Block {
        __m256i low, high;
    };
    static constexpr bool kAddsWithoutBranch = false;
    static constexpr bool kComparesFollowing = false;
    // The stores of writeDoubling reach 8 bytes past the output.
    static constexpr size_t kReadPast = 8;
    static constexpr size_t kWritePast = 8;

    static Block loadBlock(const unsigned char* in) { return {load(in), load(in + 32)}; }

    static uint64_t bitsOf(__m256i low, __m256i high)
    {
        return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
               (uint64_t(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32);
    }
    static uint64_t equalBits(const Block& b, unsigned char c) { return bitsOf(equal(b.low, c), equal(b.high, c)); }
    static bool anyHigh(const Block& b) { return _mm256_movemask_epi8(_mm256_or_si256(b.low, b.high)) != 0; }

    // Lead bytes 0x81-0x9F and 0xE0-0xFC: with bit 5 flipped they are the
    // one range 0xA1-0xDC, which 0x21 less (wrapping) moves to the signed
    // values -128 to -69, below every other byte.
    static __m256i leadBytes(__m256i v)
    {
        const __m256i x = _mm256_sub_epi8(_mm256_xor_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8(0x21));
        return _mm256_cmpgt_epi8(_mm256_set1_epi8(-68), x);
    }
    static uint64_t leadBits(const Block& b) { return bitsOf(leadBytes(b.low), leadBytes(b.high)); }

    static unsigned char* writePlain(const Block& b, unsigned char* out)
    {
        store(out, b.low);
        store(out + 32, b.high);
        return out + 64;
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

    static unsigned char* writeAdded(const Block& b, const unsigned char*, uint64_t added, unsigned char* out)
    {
        out = writeLane(_mm256_castsi256_si128(b.low), added, out);
        out = writeLane(_mm256_extracti128_si256(b.low, 1), added >> 16, out);
        out = writeLane(_mm256_castsi256_si128(b.high), added >> 32, out);
        return writeLane(_mm256_extracti128_si256(b.high, 1), added >> 48, out);
    }
};

}  // namespace

size_t convertChunkAvx2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final)
{
    return convertWith<Avx2BlockLanes>(state, in, n, out, everywhere, final);
}
