/* The four byte routines that gcc emits calls to (struct copies, loop
   idioms) for an exe that links no C runtime. A run copies its whole text
   several times (into the conversion's block, within it, out to the host),
   so the copies and the fill go a word at a time on every processor and 64
   bytes at a time where the run-time check allows SSE2. Built with
   -fno-tree-loop-distribute-patterns, so these loops are not themselves
   turned into calls to the routines they define. */
#include <stddef.h>
#include <stdint.h>

#if defined(QUENWICK_MEMORY_SSE2)
#include "app/memory_sse2.h"
#include "convert/Sse2Check.h"
#endif

/* A machine word read or written at any address: x86 allows it, and the
   type says it may alias whatever the bytes belong to. */
typedef size_t __attribute__((may_alias, aligned(1))) Word;
enum { kWord = sizeof(Word), kRound = 4 * sizeof(Word) };

#if defined(QUENWICK_MEMORY_SSE2)
/* From this many bytes on the SSE2 loops pay for the check and for
   aligning the destination to 16 bytes. */
enum { kSse2From = 256 };

static int runsSse2(size_t count)
{
    return count >= kSse2From && processorRunsSse2();
}
#endif

static size_t misalignment(const void* p, size_t alignment)
{
    return (size_t)((uintptr_t)p & (alignment - 1));
}

/* Lowest address first; also right when d lies below s in one buffer,
   since every round loads its words before it stores them. */
static void copyUp(unsigned char* d, const unsigned char* s, size_t n)
{
#if defined(QUENWICK_MEMORY_SSE2)
    if (runsSse2(n)) {
        for (; misalignment(d, 16); --n)
            *d++ = *s++;
        const size_t bulk = n & ~(size_t)63;
        copyUpSse2(d, s, bulk);
        d += bulk;
        s += bulk;
        n -= bulk;
    }
#endif
    for (; n && misalignment(d, kWord); --n)
        *d++ = *s++;
    for (; n >= kRound; n -= kRound, d += kRound, s += kRound) {
        const Word a = ((const Word*)s)[0], b = ((const Word*)s)[1];
        const Word c = ((const Word*)s)[2], e = ((const Word*)s)[3];
        ((Word*)d)[0] = a;
        ((Word*)d)[1] = b;
        ((Word*)d)[2] = c;
        ((Word*)d)[3] = e;
    }
    for (; n; --n)
        *d++ = *s++;
}

/* Highest address first, from the ends; also right when d lies above s. */
static void copyDown(unsigned char* d, const unsigned char* s, size_t n)
{
    d += n;
    s += n;
#if defined(QUENWICK_MEMORY_SSE2)
    if (runsSse2(n)) {
        for (; misalignment(d, 16); --n)
            *--d = *--s;
        const size_t bulk = n & ~(size_t)63;
        copyDownSse2(d, s, bulk);
        d -= bulk;
        s -= bulk;
        n -= bulk;
    }
#endif
    for (; n && misalignment(d, kWord); --n)
        *--d = *--s;
    for (; n >= kRound; n -= kRound) {
        d -= kRound;
        s -= kRound;
        const Word a = ((const Word*)s)[3], b = ((const Word*)s)[2];
        const Word c = ((const Word*)s)[1], e = ((const Word*)s)[0];
        ((Word*)d)[3] = a;
        ((Word*)d)[2] = b;
        ((Word*)d)[1] = c;
        ((Word*)d)[0] = e;
    }
    for (; n; --n)
        *--d = *--s;
}

void* memset(void* dest, int value, size_t count)
{
    unsigned char* d = (unsigned char*)dest;
    const unsigned char b = (unsigned char)value;
#if defined(QUENWICK_MEMORY_SSE2)
    if (runsSse2(count)) {
        for (; misalignment(d, 16); --count)
            *d++ = b;
        const size_t bulk = count & ~(size_t)63;
        fillSse2(d, b, bulk);
        d += bulk;
        count -= bulk;
    }
#endif
    for (; count && misalignment(d, kWord); --count)
        *d++ = b;
    const Word w = (Word)-1 / 0xFF * b;
    for (; count >= kRound; count -= kRound, d += kRound) {
        ((Word*)d)[0] = w;
        ((Word*)d)[1] = w;
        ((Word*)d)[2] = w;
        ((Word*)d)[3] = w;
    }
    for (; count; --count)
        *d++ = b;
    return dest;
}

void* memcpy(void* restrict dest, const void* restrict src, size_t count)
{
    copyUp((unsigned char*)dest, (const unsigned char*)src, count);
    return dest;
}

void* memmove(void* dest, const void* src, size_t count)
{
    unsigned char* d = (unsigned char*)dest;
    const unsigned char* s = (const unsigned char*)src;
    /* Only a destination that starts inside the source must go downward. */
    if (d > s && d < s + count)
        copyDown(d, s, count);
    else if (d != s)
        copyUp(d, s, count);
    return dest;
}

int memcmp(const void* left, const void* right, size_t count)
{
    const unsigned char* a = (const unsigned char*)left;
    const unsigned char* b = (const unsigned char*)right;
    for (; count; --count, ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
    }
    return 0;
}
