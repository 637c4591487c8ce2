/* The exe's copy and fill loops 64 bytes at a time, for processors and
   systems that run SSE2 (contract in memory_sse2.h). Each round loads all
   its bytes before it stores any, so an overlap in the direction of the
   walk never reads a byte the round has already overwritten. */
#include <emmintrin.h>

#include "app/memory_sse2.h"

void copyUpSse2(unsigned char* d, const unsigned char* s, size_t n)
{
    for (; n; n -= 64, d += 64, s += 64) {
        const __m128i a = _mm_loadu_si128((const __m128i*)s);
        const __m128i b = _mm_loadu_si128((const __m128i*)(s + 16));
        const __m128i c = _mm_loadu_si128((const __m128i*)(s + 32));
        const __m128i e = _mm_loadu_si128((const __m128i*)(s + 48));
        _mm_store_si128((__m128i*)d, a);
        _mm_store_si128((__m128i*)(d + 16), b);
        _mm_store_si128((__m128i*)(d + 32), c);
        _mm_store_si128((__m128i*)(d + 48), e);
    }
}

void copyDownSse2(unsigned char* dEnd, const unsigned char* sEnd, size_t n)
{
    for (; n; n -= 64) {
        dEnd -= 64;
        sEnd -= 64;
        const __m128i a = _mm_loadu_si128((const __m128i*)(sEnd + 48));
        const __m128i b = _mm_loadu_si128((const __m128i*)(sEnd + 32));
        const __m128i c = _mm_loadu_si128((const __m128i*)(sEnd + 16));
        const __m128i e = _mm_loadu_si128((const __m128i*)sEnd);
        _mm_store_si128((__m128i*)(dEnd + 48), a);
        _mm_store_si128((__m128i*)(dEnd + 32), b);
        _mm_store_si128((__m128i*)(dEnd + 16), c);
        _mm_store_si128((__m128i*)dEnd, e);
    }
}

void fillSse2(unsigned char* d, unsigned char value, size_t n)
{
    const __m128i v = _mm_set1_epi8((char)value);
    for (; n; n -= 64, d += 64) {
        _mm_store_si128((__m128i*)d, v);
        _mm_store_si128((__m128i*)(d + 16), v);
        _mm_store_si128((__m128i*)(d + 32), v);
        _mm_store_si128((__m128i*)(d + 48), v);
    }
}
