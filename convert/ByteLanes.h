// Bytes compared several at a time: the search for the first of a few byte
// values that the walk's policies skip plain runs with, and the kernels
// copy them with. Lanes are a machine word, 16 bytes where the file is
// compiled for SSE2, 32 where it is compiled for AVX2; a kernel may bring
// lanes of its own in the same shape. Each file that includes it gets its
// own copy (anonymous namespace), so code compiled for wider instructions
// never serves another file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Lanes of a word, portable: a machine word, or a narrower one for short
// spans. A lane type gives kWidth, Vector, load, store, equal (all ones in
// the bytes of v that equal c), either (the bytes marked in a or b), marks
// (the marked bytes as a number that is 0 for none) and firstMarked (the
// index of the lowest marked byte).
template <class Word>
struct WordLanesOf {
    using Vector = Word;
    static constexpr size_t kWidth = sizeof(Vector);

    static Vector load(const unsigned char* p)
    {
        Vector v;
        __builtin_memcpy(&v, p, kWidth);
        return v;
    }
    static void store(unsigned char* p, Vector v) { __builtin_memcpy(p, &v, kWidth); }

    static constexpr Vector repeat(unsigned char b) { return Vector(~Vector(0)) / 0xFF * b; }

    // 0x80 in every byte of v that equals c, 0 elsewhere; exact (no carry
    // crosses from one byte to the next), so the lowest mark is the first hit.
    static Vector equal(Vector v, unsigned char c)
    {
        const Vector low7 = repeat(0x7F);
        const Vector x = v ^ repeat(c);
        return ~(((x & low7) + low7) | x | low7);
    }
    static Vector either(Vector a, Vector b) { return a | b; }
    static Vector marks(Vector v) { return v; }

    static size_t firstMarked(Vector m)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return static_cast<size_t>(sizeof(Vector) == 8 ? __builtin_clzll(m) : __builtin_clz(static_cast<unsigned>(m))) / 8;
#else
        return static_cast<size_t>(sizeof(Vector) == 8 ? __builtin_ctzll(m) : __builtin_ctz(static_cast<unsigned>(m))) / 8;
#endif
    }
};
using WordLanes = WordLanesOf<uintptr_t>;

#if defined(__SSE2__)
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

// The lanes a policy's plain runs are searched with: 16 bytes wherever the
// file is compiled for SSE2 or more.
using BaselineLanes = Sse2Lanes;
#else
using BaselineLanes = WordLanes;
#endif

#if defined(__AVX2__)
struct Avx2Lanes {
    using Vector = __m256i;
    static constexpr size_t kWidth = 32;

    static Vector load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(unsigned char* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Vector equal(Vector v, unsigned char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c))); }
    static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static unsigned marks(Vector v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }
    static size_t firstMarked(unsigned m) { return static_cast<size_t>(__builtin_ctz(m)); }
};
#endif

template <unsigned char... Bytes>
constexpr bool isAnyOf(unsigned char b)
{
    return ((b == Bytes) || ...);
}

template <class Lanes, unsigned char First, unsigned char... Rest>
typename Lanes::Vector markAnyOf(typename Lanes::Vector v)
{
    if constexpr (sizeof...(Rest) == 0)
        return Lanes::equal(v, First);
    else
        return Lanes::either(markAnyOf<Lanes, First>(v), markAnyOf<Lanes, Rest...>(v));
}

// The number of bytes of in[0, n) before the first that is one of Bytes (n
// when there is none). With copy set they are also copied to out; with wide
// set as well, the copy may write up to Lanes::kWidth - 1 bytes more of in
// behind them (the caller has said they harm nothing).
template <class Lanes, bool copy, unsigned char... Bytes>
size_t bytesBeforeAny(const unsigned char* in, size_t n, unsigned char* out, bool wide)
{
    size_t i = 0;
    while (i + Lanes::kWidth <= n) {
        const typename Lanes::Vector v = Lanes::load(in + i);
        const auto m = Lanes::marks(markAnyOf<Lanes, Bytes...>(v));
        if (copy && (m == 0 || wide))
            Lanes::store(out + i, v);
        if (m != 0) {
            const size_t k = Lanes::firstMarked(m);
            if (copy && !wide)
                for (size_t t = 0; t < k; ++t)
                    out[i + t] = in[i + t];
            return i + k;
        }
        i += Lanes::kWidth;
    }
    if constexpr (Lanes::kWidth > WordLanes::kWidth) {
        return i + bytesBeforeAny<WordLanes, copy, Bytes...>(in + i, n - i, copy ? out + i : out, wide);
    } else {
        while (i < n && !isAnyOf<Bytes...>(in[i])) {
            if (copy)
                out[i] = in[i];
            ++i;
        }
        return i;
    }
}

// The bytes of in[0, n) before the first of Bytes, by the baseline lanes:
// what a policy's plainRun needs when a few byte values decide in its state.
template <unsigned char... Bytes>
size_t bytesBeforeAny(const unsigned char* in, size_t n)
{
    return bytesBeforeAny<BaselineLanes, false, Bytes...>(in, n, nullptr, false);
}

}  // namespace
