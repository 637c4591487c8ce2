// Every conversion kernel this machine has against the reference: runs of
// plain bytes of every length around each kind of decision byte, unaligned
// starts, added backslashes at every position of a block, the output at
// every offset, the shared-buffer layout, chunked seeded texts of each kind,
// and the way back by undoChunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "convert/ConvertKernels.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/TextKinds.h"
#include "tests/support/WorkedExamples.h"

void PrintTo(const KernelRow& kernel, std::ostream* os)
{
    *os << kernel.name;
}

namespace {

QuoteState fromReference(reference::Quote q)
{
    return q == reference::inSingle ? QuoteState::inSingle
         : q == reference::inDouble ? QuoteState::inDouble
                                    : QuoteState::outside;
}

const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Converts text with the kernel, the input starting `shift` bytes past an
// aligned address and ending where its allocation does (so the sanitizers
// see a read past it), in pieces of at most `piece` bytes (0: whole).
std::string convertWith(const KernelRow& kernel, const std::string& text, bool everywhere,
                        size_t shift, size_t piece, ConvertState& state)
{
    std::vector<unsigned char> in(shift + text.size());
    std::copy(text.begin(), text.end(), in.begin() + static_cast<long>(shift));
    std::string result;
    size_t from = 0;
    do {
        const size_t n = piece == 0 ? text.size() - from : std::min(piece, text.size() - from);
        const bool final = from + n == text.size();
        std::vector<unsigned char> out(convertChunkBound(n) + 1, 0xEE);
        const size_t written =
            kernel.convert(state, in.data() + shift + from, n, out.data(), everywhere, final);
        EXPECT_LE(written, convertChunkBound(n));
        EXPECT_EQ(out[convertChunkBound(n)], 0xEE) << "wrote past the bound";
        result.append(reinterpret_cast<const char*>(out.data()), written);
        from += n;
    } while (from < text.size());
    return result;
}

std::string undo(const std::string& text, bool everywhere, size_t piece)
{
    ConvertState state;
    std::string result;
    size_t from = 0;
    do {
        const size_t n = piece == 0 ? text.size() - from : std::min(piece, text.size() - from);
        std::vector<unsigned char> out(undoChunkBound(n));
        const size_t written = undoChunk(state, bytes(text) + from, n, out.data(), everywhere,
                                         from + n == text.size());
        EXPECT_LE(written, undoChunkBound(n));
        result.append(reinterpret_cast<const char*>(out.data()), written);
        from += n;
    } while (from < text.size());
    return result;
}

class Kernel : public testing::TestWithParam<KernelRow> {
protected:
    void SetUp() override
    {
        if (!GetParam().available())
            GTEST_SKIP() << GetParam().name << " is not in this processor";
    }

    // Whole, shifted, and in small pieces: all equal to the reference.
    void expectReference(const std::string& text, bool everywhere)
    {
        const reference::Result expected = reference::convert(text, everywhere);
        const size_t shifts[] = {0, 1, 31};
        const size_t pieces[] = {0, 1, 7};
        for (size_t shift : shifts)
            for (size_t piece : pieces) {
                ConvertState state;
                const std::string got = convertWith(GetParam(), text, everywhere, shift, piece, state);
                ASSERT_EQ(showHex(got), showHex(expected.text))
                    << "input " << showHex(text) << " mode " << everywhere << " shift " << shift
                    << " piece " << piece;
                ASSERT_EQ(state.rule.quote, fromReference(expected.quote)) << showHex(text);
                ASSERT_FALSE(state.holdsLead);
            }
    }

    // The output below the input in one buffer, by exactly the documented gap.
    void expectSharedBuffer(const std::string& text, bool everywhere, size_t shift)
    {
        const size_t n = text.size();
        const size_t gap = n / 2 + 2;
        std::vector<unsigned char> buffer(shift + gap + n);
        std::copy(text.begin(), text.end(), buffer.begin() + static_cast<long>(shift + gap));
        ConvertState state;
        const size_t written = GetParam().convert(state, buffer.data() + shift + gap, n,
                                                  buffer.data() + shift, everywhere, true);
        ASSERT_EQ(showHex(std::string(reinterpret_cast<char*>(buffer.data() + shift), written)),
                  showHex(reference::convert(text, everywhere).text))
            << "input " << showHex(text);
    }
};

// What stands at the end of a run of plain bytes.
struct Event {
    const char* what;
    const char* hex;
};

const Event kEvents[] = {
    {"a character with trail 5C", "95 5C"},
    {"two such characters", "95 5C 83 5C"},
    {"such a character and a backslash", "95 5C 5C"},
    {"such a character, a backslash and a quote", "95 5C 5C 22"},
    {"a double quote", "22"},
    {"a single quote", "27"},
    {"a single backslash before a quote", "5C 22"},
    {"two backslashes before a quote", "5C 5C 27"},
    {"a lead byte before a quote", "81 22"},
    {"three lead bytes and 5C (the last pairs)", "81 81 81 5C"},
    {"two lead bytes and 5C (a single backslash)", "81 81 5C 22"},
    {"a lead byte before a non-trail byte and 5C", "95 3F 5C"},
    {"a lead byte at the very end", "95"},
    {"half-width katakana and 5C", "B1 5C 22"},
};

// Plain bytes that fill a run: ASCII, characters without trail 5C, lead
// class bytes that pair among themselves.
const char* const kFillers[] = {"a", "\x8E\xA6", "\x81\x81", "\xB1"};

TEST_P(Kernel, RunsOfEveryLengthAroundEachEvent)
{
    for (const Event& e : kEvents)
        for (const char* filler : kFillers)
            for (size_t length = 0; length <= 70; ++length)
                for (const char* opening : {"", "\"", "'"}) {
                    std::string text = opening;
                    while (text.size() < length)
                        text += filler;
                    text += hexBytes(e.hex);
                    text += "xy\"" + std::string(length % 9, 'z');
                    SCOPED_TRACE(e.what);
                    expectReference(text, false);
                    expectReference(text, true);
                    if (HasFatalFailure())
                        return;
                }
}

TEST_P(Kernel, DecisionByteAtEveryLanePositionOfTwoVectors)
{
    for (const Event& e : kEvents)
        for (size_t at = 0; at < 64; ++at) {
            std::string text = "\"" + std::string(at, 'q') + hexBytes(e.hex) + std::string(70, 'r');
            SCOPED_TRACE(e.what);
            expectReference(text, false);
            expectReference(text, true);
            if (HasFatalFailure())
                return;
        }
}

// A kernel that converts 64 bytes at a time carries the quote range, a
// backslash and a lead byte whose character ends in the next block from one
// block to the next; after a long stretch without bytes above 0x7F it may
// first look for none. Each event at every position of the two blocks after
// such a stretch, followed by blocks where quotes of one kind fall inside
// the other's range many times over.
TEST_P(Kernel, EventsAfterALongPlainStretchAndManyIgnoredQuotes)
{
    const std::string plain(5 * 64, 'p');
    std::string ignored = "'";
    for (int k = 0; k < 40; ++k)
        ignored += "\"a";
    ignored += "\x95\x5C'\"";
    for (int k = 0; k < 40; ++k)
        ignored += "'b";
    ignored += "\x83\x5C\"" + std::string(80, 's');
    for (const Event& e : kEvents)
        for (const char* opening : {"", "\"", "'"})
            for (size_t at = 0; at < 130; ++at) {
                const std::string text = opening + plain + std::string(at, 'q') + hexBytes(e.hex) +
                                         std::string(70, 'r') + ignored;
                for (bool everywhere : {false, true}) {
                    // Whole, at two alignments: pieces would never make a block.
                    const reference::Result expected = reference::convert(text, everywhere);
                    for (size_t shift : {0, 31}) {
                        ConvertState state;
                        const std::string got = convertWith(GetParam(), text, everywhere, shift, 0, state);
                        ASSERT_TRUE(got == expected.text)
                            << e.what << ", at " << at << ", opening " << opening << ", mode " << everywhere
                            << "\n got " << showHex(got) << "\n expected " << showHex(expected.text);
                        ASSERT_EQ(state.rule.quote, fromReference(expected.quote));
                    }
                }
            }
}

TEST_P(Kernel, LongRunsOfCharactersWithTrail5C)
{
    for (size_t count : {1, 7, 8, 15, 16, 17, 31, 32, 33, 100}) {
        std::string chars;
        for (size_t k = 0; k < count; ++k)
            chars += "\x95\x5C";
        for (const char* around : {"", "\"", "'", "\\"}) {
            const std::string text = around + chars + around + chars;
            expectReference(text, false);
            expectReference(text, true);
        }
    }
}

// Where a block's added backslashes go: the trail bytes of characters with
// trail 5C at given positions of the first three 64-byte blocks (the lead
// byte before each, 'a' between them), some with a backslash already after
// them, in both halves of a block, across the boundaries of halves and
// blocks, and drawn at three densities; in quotes mode with quotes drawn
// among the plain bytes, so that ranges cut through the pattern. The text
// goes on for as many bytes as a kernel may read past a block, or one more
// or less, so that a block's writing reads up to the end of the input.
struct TrailPattern {
    std::string what;
    std::vector<size_t> trails;
    std::vector<size_t> followedByBackslash;
};

std::vector<size_t> everyOther(size_t from, size_t to)
{
    std::vector<size_t> at;
    for (size_t k = from; k < to; k += 2)
        at.push_back(k);
    return at;
}

std::vector<TrailPattern> trailPatterns()
{
    std::vector<TrailPattern> patterns = {
        {"every other byte of a block", everyOther(1, 64), {}},
        {"every other byte, the last a block's first", everyOther(2, 65), {}},
        {"the first half only", everyOther(1, 32), {}},
        {"the second half only", everyOther(33, 64), {}},
        {"around the middle of a block", {29, 31, 33, 35}, {}},
        {"a block's last byte, and a backslash after it", {63, 127}, {63}},
        {"the last byte of each block", {63, 127, 191}, {}},
        {"a block's first byte, its lead the last of the one before", {64, 128}, {}},
        {"every other byte of three blocks, some with a backslash after", everyOther(1, 190), {7, 63, 65, 127}},
    };
    std::mt19937 rng(64);
    for (unsigned density : {2u, 5u, 16u})
        for (int round = 0; round < 40; ++round) {
            TrailPattern drawn{"drawn, one in " + std::to_string(density), {}, {}};
            for (size_t at = 1; at < 192; ++at)
                if (rng() % density == 0 && (drawn.trails.empty() || drawn.trails.back() + 2 <= at)) {
                    drawn.trails.push_back(at);
                    if (rng() % 8 == 0 && at + 2 < 192) {
                        drawn.followedByBackslash.push_back(at);
                        ++at;
                    }
                }
            patterns.push_back(drawn);
        }
    return patterns;
}

TEST_P(Kernel, AddedBackslashesAtEveryPositionOfABlock)
{
    const unsigned char leads[] = {0x95, 0x83, 0xE0, 0xFC};
    std::mt19937 rng(5);
    for (const TrailPattern& pattern : trailPatterns())
        for (size_t tail : {1, 8, 9, 31, 32, 33, 63, 64, 65}) {
            std::string text(192 + tail, 'a');
            std::vector<bool> used(text.size());
            for (size_t k = 0; k < pattern.trails.size(); ++k) {
                const size_t at = pattern.trails[k];
                text[at - 1] = static_cast<char>(leads[k % 4]);
                text[at] = '\x5C';
                used[at - 1] = used[at] = true;
            }
            for (size_t at : pattern.followedByBackslash) {
                text[at + 1] = '\x5C';
                used[at + 1] = true;
            }
            for (bool everywhere : {true, false}) {
                if (!everywhere)
                    for (size_t at = 0; at < text.size(); ++at)
                        if (!used[at] && rng() % 24 == 0)
                            text[at] = rng() % 3 == 0 ? '\'' : '"';
                // Whole, at two alignments: pieces would never make a block.
                const reference::Result expected = reference::convert(text, everywhere);
                for (size_t shift : {0, 31}) {
                    ConvertState state;
                    const std::string got = convertWith(GetParam(), text, everywhere, shift, 0, state);
                    ASSERT_TRUE(got == expected.text)
                        << pattern.what << ", " << tail << " bytes after the blocks, mode " << everywhere
                        << ", shift " << shift << "\n got " << showHex(got) << "\n expected "
                        << showHex(expected.text);
                    ASSERT_EQ(state.rule.quote, fromReference(expected.quote));
                }
            }
        }
}

// The output at every offset from a 64-byte boundary, with added
// backslashes all through: nothing is written before it or past its bound.
TEST_P(Kernel, OutputAtEveryOffsetStaysInsideItsBound)
{
    std::string text = "\"";
    for (int k = 0; k < 60; ++k)
        text += k % 3 == 0 ? "\x95\x5C" : k % 3 == 1 ? "a\x83\x5C" "b" : "\x8E\xA6'";
    const size_t n = text.size();
    for (bool everywhere : {false, true}) {
        const std::string expected = reference::convert(text, everywhere).text;
        for (size_t offset = 0; offset < 64; ++offset) {
            std::vector<unsigned char> buffer(64 + convertChunkBound(n) + 64, 0xEE);
            unsigned char* const base =
                buffer.data() + (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) % 64;
            unsigned char* const out = base + offset;
            ConvertState state;
            const size_t written = GetParam().convert(state, bytes(text), n, out, everywhere, true);
            ASSERT_EQ(showHex(std::string(reinterpret_cast<char*>(out), written)), showHex(expected))
                << "offset " << offset << " mode " << everywhere;
            for (unsigned char* p = buffer.data(); p < out; ++p)
                ASSERT_EQ(*p, 0xEE) << "wrote before the output, offset " << offset;
            for (unsigned char* p = out + convertChunkBound(n); p < buffer.data() + buffer.size(); ++p)
                ASSERT_EQ(*p, 0xEE) << "wrote past the bound, offset " << offset;
        }
    }
}

TEST_P(Kernel, SharedBufferAtTheDocumentedGap)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        const auto kind = static_cast<textkinds::Kind>(round % 4);
        std::uniform_int_distribution<size_t> size(0, 300);
        std::string text = textkinds::text(rng, kind, size(rng));
        text.resize(std::min(text.size(), size_t(300)));
        expectSharedBuffer(text, round % 3 == 0, round % 5);
        if (HasFatalFailure())
            return;
    }
    // Runs longer than the gap: their output covers their own input before
    // the byte after them is decided (found by the fuzzer).
    for (size_t length : {20, 40, 64, 65, 200})
        for (const char* filler : kFillers) {
            std::string text = "\\\xFF\xFF\"\xFF'";
            while (text.size() < length)
                text += filler;
            expectSharedBuffer(text + "\x5C\xFF\x01\xBD'\"", false, 0);
            expectSharedBuffer(text + "\x95", true, 3);
            expectSharedBuffer("\"" + text + "\x5C\x5C\"", true, 1);
        }
    // The densest insertions: the gap shrinks by one at each.
    std::string dense;
    for (int k = 0; k < 200; ++k)
        dense += k % 3 == 0 ? "\x95\x5C" : "\x83\x5Cz";
    expectSharedBuffer(dense, true, 0);
    // Every pair a character with trail 5C: by the end the output has come
    // within a few bytes of the input still to read, while whole blocks
    // are still converted; at every length around a block and every
    // alignment of the buffer.
    for (size_t pairs : {40, 63, 64, 65, 300})
        for (size_t shift = 0; shift < 64; shift += 7) {
            std::string densest;
            for (size_t k = 0; k < pairs; ++k)
                densest += k % 2 == 0 ? "\x95\x5C" : "\x83\x5C";
            expectSharedBuffer(densest, true, shift);
            expectSharedBuffer("\"" + densest + "\"", false, shift);
            if (HasFatalFailure())
                return;
        }
}

TEST_P(Kernel, SeededTextsOfEachKindInRandomPieces)
{
    std::mt19937 rng(20261220);
    for (int round = 0; round < 200; ++round) {
        const auto kind = static_cast<textkinds::Kind>(round % 4);
        const std::string text = textkinds::text(rng, kind, 2000);
        const bool everywhere = round % 2 == 1;
        const reference::Result expected = reference::convert(text, everywhere);
        std::uniform_int_distribution<size_t> piece(1, 200);
        ConvertState state;
        const std::string got = convertWith(GetParam(), text, everywhere, round % 32, piece(rng), state);
        ASSERT_EQ(got, expected.text) << "kind " << kind << " round " << round;
        ASSERT_EQ(state.rule.quote, fromReference(expected.quote));
    }
}

INSTANTIATE_TEST_SUITE_P(All, Kernel, testing::ValuesIn(convertKernels().begin(), convertKernels().end()),
                         [](const testing::TestParamInfo<KernelRow>& p) { return std::string(p.param.name); });

TEST(Undo, GivesBackEveryWorkedExampleWithoutABackslashAfterTheCharacter)
{
    for (const examples::Example& e : examples::table) {
        const std::string input = hexBytes(e.input);
        if (reference::backslashAfterTrail5C(input))
            continue;
        for (size_t piece : {0, 1, 2}) {
            EXPECT_EQ(showHex(undo(hexBytes(e.output), e.everywhere, piece)), showHex(input))
                << e.what;
        }
    }
}

TEST(Undo, RemovesOnlyWhereTheRulesWouldHaveAdded)
{
    struct Case {
        const char* input;
        bool everywhere;
        const char* expected;
    };
    // Expected bytes follow from the conversion's own worked examples: the
    // inputs are their outputs, or texts the conversion leaves as they are.
    const Case cases[] = {
        {"95 5C 5C", false, "95 5C 5C"},            // outside quotes: nothing was added
        {"95 5C 5C", true, "95 5C"},                // everywhere: one was
        {"22 95 5C 5C 5C 5C 22", false, "22 95 5C 5C 5C 22"},  // only one goes
        {"22 B1 5C 5C 22", false, "22 B1 5C 5C 22"},  // a katakana is no pair
        {"22 95 5C 5C 22 20 95 5C 5C", false, "22 95 5C 22 20 95 5C 5C"},  // the range closed
        {"27 95 5C 5C 27 27 83 5C 5C 27", false, "27 95 5C 27 27 83 5C 27"},
        {"22 95", false, "22 95"},
    };
    for (const Case& c : cases)
        for (size_t piece : {0, 1})
            EXPECT_EQ(showHex(undo(hexBytes(c.input), c.everywhere, piece)), showHex(hexBytes(c.expected)))
                << c.input;
}

TEST(Undo, UndoesTheConversionOfSeededTexts)
{
    std::mt19937 rng(5);
    int checked = 0;
    for (int round = 0; round < 2000; ++round) {
        const auto kind = static_cast<textkinds::Kind>(round % 4);
        const std::string text = textkinds::text(rng, kind, round % 4 == 3 ? 60 : 400);
        if (reference::backslashAfterTrail5C(text))
            continue;
        ++checked;
        const bool everywhere = round % 2 == 0;
        const std::string converted = reference::convert(text, everywhere).text;
        ASSERT_EQ(showHex(undo(converted, everywhere, round % 7)), showHex(text));
    }
    EXPECT_GT(checked, 1000);  // the filter above must not empty the sample
}

}  // namespace
