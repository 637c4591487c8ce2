// The 16-byte kernel. Every x86-64 processor has SSE2; the 32-bit tool
// compiles this file alone for SSE2 and runs it after its run-time check.
#include <emmintrin.h>

#include "convert/ConvertLoop.h"

namespace {

struct Sse2Lanes {
    using Vector = __m128i;
    static constexpr size_t kWidth = 16;

    static Vector load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(unsigned char* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Vector equal(Vector v, unsigned char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c))); }
    static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static unsigned marks(Vector v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
    static size_t firstMarked(unsigned m) { return static_cast<size_t>(__builtin_ctz(m)); }
};

}  // namespace

size_t convertChunkSse2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool everywhere, bool final)
{
    return convertWith<Sse2Lanes>(state, in, n, out, everywhere, final);
}
