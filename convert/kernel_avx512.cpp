// The 64-byte kernel, compiled for AVX-512 (F, BW, VL and VBMI2, with
// PCLMUL, POPCNT, BMI1 and BMI2) on its own; the kernel table offers it only
// on a processor and system that run all of them. Native x86 builds only.
//
// A block is one vector, its masks one compare each, and the quote rule's
// bit-parallel form (QuoteBlocks.h) works on them. The added backslashes of
// a block go in by a byte expansion: each half of the block is spread over
// the output positions its bytes keep, and the positions between them take
// a backslash. Every store is masked to the bytes the block writes.
#include <immintrin.h>

#include "convert/ConvertLoop.h"

namespace {

struct Avx512Lanes : Avx2Lanes {
    static constexpr bool kBlock = true;
    using Mask = uint64_t;
    using Block = __m512i;
    // Two expansions and two masked stores cost less than a guessed branch.
    static constexpr bool kAddsWithoutBranch = true;
    // The bytes a backslash follows are found by a compare of the block a
    // byte further on, which reads one byte past the block; every store is
    // masked to the bytes the block writes.
    static constexpr bool kComparesFollowing = true;
    static constexpr size_t kReadPast = 1;
    static constexpr size_t kWritePast = 0;

    static Block loadBlock(const unsigned char* in) { return _mm512_loadu_si512(in); }

    static uint64_t equalBits(Block b, unsigned char c)
    {
        return _mm512_cmpeq_epi8_mask(b, _mm512_set1_epi8(static_cast<char>(c)));
    }
    static bool anyHigh(Block b) { return _mm512_movepi8_mask(b) != 0; }

    // Lead bytes 0x81-0x9F and 0xE0-0xFC: with bit 5 flipped they are the
    // one range 0xA1-0xDC, which 0xA1 less (wrapping) moves below 0x3C.
    static uint64_t leadBits(Block b)
    {
        const __m512i x = _mm512_sub_epi8(_mm512_xor_si512(b, _mm512_set1_epi8(0x20)),
                                          _mm512_set1_epi8(static_cast<char>(0xA1)));
        return _mm512_cmplt_epu8_mask(x, _mm512_set1_epi8(0x3C));
    }

    static unsigned char* writePlain(Block b, unsigned char* out)
    {
        _mm512_storeu_si512(out, b);
        return out + 64;
    }

    // The 32 bytes at the bottom of `half` with a backslash after each byte
    // marked in `added`. In a word of two bits per input byte (its own, and
    // one for a backslash after it) the output keeps the first bit of each
    // pair and the second of the marked ones; extracting the first bits from
    // those kept gives the output positions of the input bytes.
    static unsigned char* writeHalf(__m512i half, uint32_t added, unsigned char* out)
    {
        const uint64_t kept = kEvenBits<uint64_t> | (_pdep_u64(added, kEvenBits<uint64_t>) << 1);
        const uint64_t own = _pext_u64(kEvenBits<uint64_t>, kept);
        const unsigned length = 32 + static_cast<unsigned>(_mm_popcnt_u32(added));
        const __m512i spread =
            _mm512_mask_expand_epi8(_mm512_set1_epi8(static_cast<char>(kBackslash)), own, half);
        _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, length), spread);
        return out + length;
    }

    static unsigned char* writeAdded(Block b, const unsigned char*, uint64_t added, unsigned char* out)
    {
        out = writeHalf(b, static_cast<uint32_t>(added), out);
        // The upper half moved down; the zeroing form, as gcc 12 takes the
        // plain one to read an undefined source.
        return writeHalf(_mm512_maskz_shuffle_i64x2(0xFF, b, b, 0xEE), static_cast<uint32_t>(added >> 32), out);
    }
};

}  // namespace

size_t convertChunkAvx512(ConvertState& state, const unsigned char* in, size_t n,
                          unsigned char* out, bool everywhere, bool final)
{
    return convertWith<Avx512Lanes>(state, in, n, out, everywhere, final);
}
