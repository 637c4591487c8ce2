// The 16-byte kernel, on the lanes of ByteLanes.h. Every x86-64 processor
// has SSE2; the 32-bit tool compiles this file alone for SSE2 and runs it
// after its run-time check.
//
// Long stretches go a block at a time by the quote rule's bit-parallel form
// (QuoteBlocks.h): a block is a machine word of mask bits (32 bytes in the
// 32-bit tool, 64 natively), its masks gathered from 16-byte compares.
// SSE2 has no byte shuffle and no carry-less multiply, so the parities are
// taken by shifts, and a block's added backslashes are written by a walk
// over them: from each place it goes on at, a block's length is copied in
// 16-byte stores and the next backslash written over it.
#include "convert/ConvertLoop.h"

namespace {

struct Sse2BlockLanes : Sse2Lanes {
    static constexpr bool kBlock = true;
    using Mask = uintptr_t;
    static constexpr size_t kBytes = sizeof(Mask) * 8;
    static constexpr size_t kVectors = kBytes / kWidth;
    struct Block {
        Vector v[kVectors];
    };
    static constexpr bool kAddsWithoutBranch = false;
    static constexpr bool kComparesFollowing = false;
    // The walk copies a block's length from each byte it goes on at, the
    // byte after the block's last among them, so it reads and writes up to
    // a block's length past the block and its output.
    static constexpr size_t kReadPast = kBytes;
    static constexpr size_t kWritePast = kBytes;

    static Block loadBlock(const unsigned char* in)
    {
        Block b;
        for (size_t k = 0; k < kVectors; ++k)
            b.v[k] = load(in + k * kWidth);
        return b;
    }

    template <class Compare>
    static Mask bitsOf(const Block& b, Compare compare)
    {
        Mask m = 0;
        for (size_t k = 0; k < kVectors; ++k)
            m |= Mask(marks(compare(b.v[k]))) << (k * kWidth);
        return m;
    }
    static Mask equalBits(const Block& b, unsigned char c)
    {
        return bitsOf(b, [c](Vector v) { return equal(v, c); });
    }

    // Lead bytes 0x81-0x9F and 0xE0-0xFC: with bit 5 flipped they are the
    // one range 0xA1-0xDC, which 0x21 less (wrapping) moves to the signed
    // values -128 to -69, below every other byte.
    static Mask leadBits(const Block& b)
    {
        return bitsOf(b, [](Vector v) {
            const Vector x = _mm_sub_epi8(_mm_xor_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x21));
            return _mm_cmpgt_epi8(_mm_set1_epi8(-68), x);
        });
    }

    static bool anyHigh(const Block& b)
    {
        Vector all = b.v[0];
        for (size_t k = 1; k < kVectors; ++k)
            all = either(all, b.v[k]);
        return marks(all) != 0;
    }

    static unsigned char* writePlain(const Block& b, unsigned char* out)
    {
        for (size_t k = 0; k < kVectors; ++k)
            store(out + k * kWidth, b.v[k]);
        return out + kBytes;
    }

    // The bytes from `from` to `to`, a block's length of them whatever the
    // run: a copy without a branch.
    static void copyRun(const unsigned char* from, unsigned char* to)
    {
        for (size_t k = 0; k < kVectors; ++k)
            store(to + k * kWidth, load(from + k * kWidth));
    }

    static unsigned char* writeAdded(const Block&, const unsigned char* in, Mask added, unsigned char* out)
    {
        size_t from = 0;
        do {
            // Through the trail byte of the character, then its backslash.
            const size_t to = static_cast<size_t>(sizeof(Mask) == 8 ? __builtin_ctzll(added)
                                                                    : __builtin_ctz(static_cast<unsigned>(added))) + 1;
            copyRun(in + from, out);
            out += to - from;
            *out++ = kBackslash;
            from = to;
            added &= added - 1;
        } while (added != 0);
        copyRun(in + from, out);
        return out + (kBytes - from);
    }
};

}  // namespace

size_t convertChunkSse2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final)
{
    return convertWith<Sse2BlockLanes>(state, in, n, out, everywhere, final);
}
