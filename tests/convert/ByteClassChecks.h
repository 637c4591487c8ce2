// The byte classes of convert/ShiftJis.h against a code page 932 table of
// the system the tests run on, which knows nothing of ours: which pairs of
// bytes it decodes as one character.
//
// Where the two legitimately differ: our lead bytes are the ranges in which
// code page 932 takes a byte and the one after it as one character, whether
// or not that code is assigned, because the byte after a lead byte never
// stands alone there. A table decodes assigned codes only, so a lead byte
// whose whole row is empty (0x85, 0x86, 0xEB, 0xEC, 0xEF) starts no pair it
// decodes, and a table may leave the user-defined rows 0xF0-0xF9 unmapped.
// Every other difference is a fault of our classes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "convert/ShiftJis.h"
#include "tests/support/HexBytes.h"

static_assert(isLeadByte(0x95) && isTrailByte(0x5C) && !isLeadByte(0xA1), "usable in constants");

inline bool rowWithoutDecodedCharacters(unsigned b)
{
    const bool empty = b == 0x85 || b == 0x86 || b == 0xEB || b == 0xEC || b == 0xEF;
    const bool userDefined = b >= 0xF0 && b <= 0xF9;
    return empty || userDefined;
}

// decodesAsOne(lead, trail): the system's table decodes the two bytes as
// one character. Every such pair is a lead byte and a trail byte of ours;
// every trail byte of ours ends some such pair, and every lead byte of ours
// starts one unless its row is one of the differences above.
template <class DecodesAsOne>
void expectClassesAgreeWithTheTable(DecodesAsOne decodesAsOne)
{
    bool startsOne[256] = {}, endsOne[256] = {};
    for (unsigned lead = 0; lead < 256; ++lead)
        for (unsigned trail = 0; trail < 256; ++trail) {
            if (!decodesAsOne(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)))
                continue;
            startsOne[lead] = endsOne[trail] = true;
            EXPECT_TRUE(isLeadByte(static_cast<unsigned char>(lead)) &&
                        isTrailByte(static_cast<unsigned char>(trail)))
                << showHex({static_cast<char>(lead), static_cast<char>(trail)})
                << " is one character in the system's table";
        }
    for (unsigned b = 0; b < 256; ++b) {
        const auto value = static_cast<unsigned char>(b);
        EXPECT_EQ(isTrailByte(value), endsOne[b]) << std::hex << b;
        if (isLeadByte(value) && !startsOne[b]) {
            EXPECT_TRUE(rowWithoutDecodedCharacters(b)) << std::hex << b << " starts no character there";
        }
    }
}
