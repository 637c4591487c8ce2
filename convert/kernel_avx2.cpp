// The 32-byte kernel, compiled for AVX2 on its own; convertChunk calls it
// only on a processor that has AVX2. Native x86 builds only.
#include <immintrin.h>

#include "convert/ConvertLoop.h"

namespace {

struct Avx2Scan {
    static constexpr size_t kWidth = 32;

    // As SwarScan::copyPlain, 64 and then 32 bytes at a time, the rest by words.
    static size_t copyPlain(const unsigned char* in, size_t n, unsigned char* out, bool wide)
    {
        const __m256i dq = _mm256_set1_epi8(kDoubleQuote);
        const __m256i sq = _mm256_set1_epi8(kSingleQuote);
        const __m256i bs = _mm256_set1_epi8(static_cast<char>(kBackslash));
        size_t i = 0;
        while (i + kWidth <= n) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            const __m256i hit = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(v, dq), _mm256_cmpeq_epi8(v, sq)),
                _mm256_cmpeq_epi8(v, bs));
            const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hit));
            if (m == 0 || wide)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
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

size_t convertChunkAvx2(ConvertState& state, const unsigned char* in, size_t n,
                        unsigned char* out, bool outsideQuotes, bool final)
{
    return convertWith<Avx2Scan>(state, in, n, out, outsideQuotes, final);
}
