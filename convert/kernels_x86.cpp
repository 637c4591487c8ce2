// The 16-byte kernel. Every x86-64 processor has SSE2; the 32-bit tool
// compiles this file alone for SSE2 and runs it after its run-time check.
#include <emmintrin.h>

#include "convert/ConvertLoop.h"

namespace {

struct Sse2Scan {
    static constexpr size_t kWidth = 16;

    // As SwarScan::copyPlain, 16 bytes at a time, the rest by words.
    static size_t copyPlain(const unsigned char* in, size_t n, unsigned char* out, bool wide)
    {
        const __m128i dq = _mm_set1_epi8(kDoubleQuote);
        const __m128i sq = _mm_set1_epi8(kSingleQuote);
        const __m128i bs = _mm_set1_epi8(static_cast<char>(kBackslash));
        size_t i = 0;
        while (i + kWidth <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq)),
                                             _mm_cmpeq_epi8(v, bs));
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit));
            if (m == 0 || wide)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
            if (m != 0) {
                const size_t k = static_cast<size_t>(__builtin_ctz(m));
                if (!wide)
                    for (size_t t = 0; t < k; ++t)
                        out[i + t] = in[i + t];
                return i + k;
            }
            i += kWidth;
        }
        return i + SwarScan::copyPlain(in + i, n - i, out + i, wide);
    }
};

}  // namespace

size_t convertChunkSse2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool outsideQuotes, bool final)
{
    return convertWith<Sse2Scan>(state, in, n, out, outsideQuotes, final);
}
