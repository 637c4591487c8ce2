// The exe's memcpy, memmove and memset (app/memory.c, built under other
// names with the exe's flags), as the exe has them and without their SSE2
// loops, against the C runtime's: every alignment of both ends, both
// directions of overlap, lengths around each change of loop, guard bytes
// on both sides.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <vector>

#include "app/RenamedMemory.h"

namespace {

struct Routines {
    const char* name;
    void* (*copy)(void*, const void*, size_t);
    void* (*move)(void*, const void*, size_t);
    void* (*fill)(void*, int, size_t);
};

const Routines kRoutines[] = {
    {"tool", tool_memcpy, tool_memmove, tool_memset},
    {"nosse2", nosse2_memcpy, nosse2_memmove, nosse2_memset},
};

// Every length up to two word rounds, then both sides of each bound: the
// 16-byte alignment, the 64-byte rounds, the length from which the SSE2
// loops start, and a length of many rounds with an odd tail.
std::vector<size_t> lengths()
{
    std::vector<size_t> all;
    for (size_t n = 0; n <= 40; ++n)
        all.push_back(n);
    for (size_t n : {63, 64, 65, 79, 80, 127, 128, 129, 255, 256, 257, 270, 319, 320, 321, 1000, 4099})
        all.push_back(n);
    return all;
}

// Guard bytes, then room for the largest distance of a move either way.
constexpr size_t kGuard = 80;
constexpr size_t kSlack = 160;
constexpr size_t kRoom = kGuard + kSlack + 4099 + 16 + kSlack + kGuard;

// A buffer of distinct-looking bytes, so a byte taken from the wrong place shows.
std::vector<unsigned char> pattern()
{
    std::vector<unsigned char> b(kRoom);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 131 + 7 + (i >> 8));
    return b;
}

void PrintTo(const Routines& r, std::ostream* os)
{
    *os << r.name;
}

class ByteRoutines : public testing::TestWithParam<Routines> {};

TEST_P(ByteRoutines, CopyAtEveryAlignmentOfBothEnds)
{
    const Routines r = GetParam();
    const std::vector<unsigned char> source = pattern();
    for (size_t n : lengths())
        for (size_t from = 0; from < 16; ++from)
            for (size_t to = 0; to < 16; ++to) {
                std::vector<unsigned char> got(kRoom, 0xA5);
                std::vector<unsigned char> expected = got;
                memcpy(expected.data() + kGuard + to, source.data() + from, n);
                ASSERT_EQ(r.copy(got.data() + kGuard + to, source.data() + from, n), got.data() + kGuard + to);
                ASSERT_EQ(got, expected) << r.name << " memcpy of " << n << " bytes from +" << from
                                         << " to +" << to;
            }
}

TEST_P(ByteRoutines, MoveWithEveryOverlapInBothDirections)
{
    const Routines r = GetParam();
    // Distances below, at and above a word, 16 bytes and a 64-byte round,
    // both ways, and none at all.
    const ptrdiff_t distances[] = {-130, -65, -64, -63, -17, -16, -15, -9, -8, -5, -4, -3, -1, 0,
                                   1, 3, 4, 5, 8, 9, 15, 16, 17, 63, 64, 65, 130};
    for (size_t n : lengths())
        for (ptrdiff_t distance : distances)
            for (size_t from = 0; from < 16; ++from) {
                std::vector<unsigned char> got = pattern();
                std::vector<unsigned char> expected = got;
                const size_t at = kGuard + kSlack + from;
                const size_t to = static_cast<size_t>(static_cast<ptrdiff_t>(at) + distance);
                memmove(expected.data() + to, expected.data() + at, n);
                ASSERT_EQ(r.move(got.data() + to, got.data() + at, n), got.data() + to);
                ASSERT_EQ(got, expected) << r.name << " memmove of " << n << " bytes from +" << from
                                         << " by " << distance;
            }
}

TEST_P(ByteRoutines, FillAtEveryAlignment)
{
    const Routines r = GetParam();
    for (size_t n : lengths())
        for (size_t to = 0; to < 16; ++to)
            for (int value : {0x00, 0x5C, 0xFF, 0x1234}) {
                std::vector<unsigned char> got = pattern();
                std::vector<unsigned char> expected = got;
                memset(expected.data() + kGuard + to, value, n);
                ASSERT_EQ(r.fill(got.data() + kGuard + to, value, n), got.data() + kGuard + to);
                ASSERT_EQ(got, expected) << r.name << " memset of " << n << " bytes at +" << to
                                         << " to " << value;
            }
}

INSTANTIATE_TEST_SUITE_P(Builds, ByteRoutines, testing::ValuesIn(kRoutines),
                         [](const testing::TestParamInfo<Routines>& p) { return std::string(p.param.name); });

}  // namespace
