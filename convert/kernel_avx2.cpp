// The 32-byte kernel, compiled for AVX2 on its own; convertChunk calls it
// only on a processor that has AVX2. Native x86 builds only.
#include <immintrin.h>

#include "convert/ConvertLoop.h"

namespace {

struct Avx2Scan {
    static constexpr size_t kWidth = 32;
    static constexpr bool kBlock = true;

    static uint64_t bitsOf(__m256i low, __m256i high)
    {
        return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
               (uint64_t(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32);
    }

    // Lead bytes 0x81-0x9F and 0xE0-0xFC: with the top bit flipped they are
    // the signed values 1-31 and 96-124, every other byte lies outside.
    static __m256i leadBytes(__m256i v)
    {
        const __m256i x = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i low = _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_setzero_si256()),
                                             _mm256_cmpgt_epi8(_mm256_set1_epi8(32), x));
        const __m256i high = _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(95)),
                                              _mm256_cmpgt_epi8(_mm256_set1_epi8(125), x));
        return _mm256_or_si256(low, high);
    }

    static void loadBlock(const unsigned char* in, unsigned char* out, BlockMasks& m)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), b);
        const __m256i dq = _mm256_set1_epi8(kDoubleQuote);
        const __m256i sq = _mm256_set1_epi8(kSingleQuote);
        const __m256i bs = _mm256_set1_epi8(static_cast<char>(kBackslash));
        m.doubleQuotes = bitsOf(_mm256_cmpeq_epi8(a, dq), _mm256_cmpeq_epi8(b, dq));
        m.singleQuotes = bitsOf(_mm256_cmpeq_epi8(a, sq), _mm256_cmpeq_epi8(b, sq));
        m.backslashes = bitsOf(_mm256_cmpeq_epi8(a, bs), _mm256_cmpeq_epi8(b, bs));
        // Text without bytes above 0x7F, the common case of source code,
        // has no lead bytes to find.
        const bool high = _mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0;
        m.leads = high ? bitsOf(leadBytes(a), leadBytes(b)) : 0;
    }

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
