// The search the language policies make for the next byte of meaning, most
// of them a few dozen bytes away: 16 bytes at a time, the last ones in one
// load that ends with them, so a short span costs no loop of single bytes.
// Each file that includes it gets its own copy (anonymous namespace), for
// the reason ByteLanes.h gives.
#pragma once

#include <stddef.h>

#include "convert/ByteLanes.h"

namespace {

template <unsigned char... Bytes>
size_t bytesBefore(const unsigned char* in, size_t n)
{
#if defined(__SSE2__)
    if (n >= Sse2Lanes::kWidth) {
        size_t i = 0;
        for (; i + Sse2Lanes::kWidth <= n; i += Sse2Lanes::kWidth) {
            const unsigned m = Sse2Lanes::marks(markAnyOf<Sse2Lanes, Bytes...>(Sse2Lanes::load(in + i)));
            if (m != 0)
                return i + Sse2Lanes::firstMarked(m);
        }
        if (i == n)
            return n;
        // The bytes before i are known: shifted out of the last load.
        const unsigned seen = static_cast<unsigned>(Sse2Lanes::kWidth - (n - i));
        const unsigned m =
            Sse2Lanes::marks(markAnyOf<Sse2Lanes, Bytes...>(Sse2Lanes::load(in + n - Sse2Lanes::kWidth))) >> seen;
        return m != 0 ? i + Sse2Lanes::firstMarked(m) : n;
    }
#endif
    return bytesBeforeAny<Bytes...>(in, n);
}

}  // namespace
