// The search the language policies make for the next byte of meaning, most
// of them a few dozen bytes away. A span of 16 to 64 bytes is looked at in
// four 16-byte loads at once, the last ones overlapping so that they end
// with it, and a longer one 64 bytes at a time: the search costs no loop
// and no branch on where in the span the byte lies, which the processor
// could not foresee. A shorter span goes in words the same way. Each file
// that includes it gets its own copy (anonymous namespace), for the reason
// ByteLanes.h gives.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "convert/ByteLanes.h"

namespace {

// Which bytes a search stops at: a sieve marks them in a vector of any
// lanes. These are known when the code is compiled...
template <unsigned char... Bytes>
struct AnyOfBytes {
    template <class Lanes>
    typename Lanes::Vector mark(typename Lanes::Vector v) const
    {
        return markAnyOf<Lanes, Bytes...>(v);
    }
};

// ...and these only when it runs: a string's delimiters.
struct OneOfThree {
    unsigned char a, b, c;

    template <class Lanes>
    typename Lanes::Vector mark(typename Lanes::Vector v) const
    {
        return Lanes::either(Lanes::either(Lanes::equal(v, a), Lanes::equal(v, b)), Lanes::equal(v, c));
    }
};

// The marks of Lanes::kWidth bytes at p, as a number with bit j for byte j
// under SSE2 (byte j's top bit under words).
template <class Lanes, class Sieve>
inline auto marksAt(const Sieve& sieve, const unsigned char* p)
{
    return Lanes::marks(sieve.template mark<Lanes>(Lanes::load(p)));
}

// Whether the sieve marks b: the mark of the word's lowest byte.
template <class Sieve>
inline bool isMarkedByte(const Sieve& sieve, unsigned char b)
{
    return (sieve.template mark<WordLanesOf<uint32_t>>(b) & 0x80) != 0;
}

// The bytes of in[0, n) before the first marked, for n of at least one
// word: a load at every word and the last one ending at n.
template <class Lanes, class Sieve>
inline size_t wordsBefore(const Sieve& sieve, const unsigned char* in, size_t n)
{
    size_t i = 0;
    for (; i + Lanes::kWidth <= n; i += Lanes::kWidth)
        if (const auto m = marksAt<Lanes>(sieve, in + i))
            return i + Lanes::firstMarked(m);
    if (i == n)
        return n;
    // The bytes before i are known: shifted out of the last load.
    const size_t seen = Lanes::kWidth - (n - i);
    auto m = marksAt<Lanes>(sieve, in + n - Lanes::kWidth);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    m <<= 8 * seen;
#else
    m >>= 8 * seen;
#endif
    return m != 0 ? i + Lanes::firstMarked(m) : n;
}

// A span shorter than 16 bytes (or any span without SSE2), in words of 8
// and 4 bytes, the last bytes one at a time.
template <class Sieve>
inline size_t shortBefore(const Sieve& sieve, const unsigned char* in, size_t n)
{
    using Long = WordLanesOf<uint64_t>;
    using Short = WordLanesOf<uint32_t>;
    if (n >= Long::kWidth)
        return wordsBefore<Long>(sieve, in, n);
    if (n >= Short::kWidth) {
        if (const auto m = marksAt<Short>(sieve, in))
            return Short::firstMarked(m);
        return Short::kWidth + shortBefore(sieve, in + Short::kWidth, n - Short::kWidth);
    }
    size_t i = 0;
    while (i < n && !isMarkedByte(sieve, in[i]))
        ++i;
    return i;
}

#if defined(__SSE2__)
// 64 bytes at p: bit j for byte j.
template <class Sieve>
inline uint64_t marksOf64(const Sieve& sieve, const unsigned char* p)
{
    return uint64_t(marksAt<Sse2Lanes>(sieve, p)) | uint64_t(marksAt<Sse2Lanes>(sieve, p + 16)) << 16 |
           uint64_t(marksAt<Sse2Lanes>(sieve, p + 32)) << 32 | uint64_t(marksAt<Sse2Lanes>(sieve, p + 48)) << 48;
}
#endif

template <class Sieve>
inline size_t sievedBefore(const Sieve& sieve, const unsigned char* in, size_t n)
{
#if defined(__SSE2__)
    if (n >= 64) {
        size_t i = 0;
        do {
            if (const uint64_t m = marksOf64(sieve, in + i))
                return i + static_cast<size_t>(__builtin_ctzll(m));
            i += 64;
        } while (i + 64 <= n);
        if (i == n)
            return n;
        // The bytes before i are known: shifted out of the last 64.
        const uint64_t m = marksOf64(sieve, in + n - 64) >> (64 - (n - i));
        return m != 0 ? i + static_cast<size_t>(__builtin_ctzll(m)) : n;
    }
    if (n >= 16) {
        // Loads at 0, 16, 32 and n - 16, the later ones pulled back so as
        // to end by n; a byte seen twice is marked alike both times.
        const size_t last = n - 16;
        const size_t second = last < 16 ? last : 16;
        const size_t third = last < 32 ? last : 32;
        const uint64_t m = uint64_t(marksAt<Sse2Lanes>(sieve, in)) |
                           uint64_t(marksAt<Sse2Lanes>(sieve, in + second)) << second |
                           uint64_t(marksAt<Sse2Lanes>(sieve, in + third)) << third |
                           uint64_t(marksAt<Sse2Lanes>(sieve, in + last)) << last;
        return m != 0 ? static_cast<size_t>(__builtin_ctzll(m)) : n;
    }
#endif
    return shortBefore(sieve, in, n);
}

// The bytes of in[0, n) before the first that is one of Bytes (n when
// there is none).
template <unsigned char... Bytes>
inline size_t bytesBefore(const unsigned char* in, size_t n)
{
    return sievedBefore(AnyOfBytes<Bytes...>{}, in, n);
}

// The same for bytes known only as the text is read.
inline size_t bytesBeforeOneOf(const unsigned char* in, size_t n, unsigned char a, unsigned char b, unsigned char c)
{
    return sievedBefore(OneOfThree{a, b, c}, in, n);
}

}  // namespace
