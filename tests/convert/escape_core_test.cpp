// The conversion core: the worked examples, the edge cases, the block
// layout, and streaming in every split against the whole conversion.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/WorkedExamples.h"

namespace {

using examples::Example;
using examples::outside;
using examples::inSingle;
using examples::inDouble;

std::string bytesOf(const unsigned char* p, size_t n)
{
    // The length is passed on because the texts may hold zero bytes, which would end a plain C
    // string early.
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Converts text in the pieces given by the cut positions (ascending).
std::string convertInPieces(const std::string& text, bool everywhere,
                            const std::vector<size_t>& cuts, ConvertState& state)
{
    std::string result;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    size_t from = 0;
    // One round more than there are cuts: the last piece runs from the last cut to the end and is
    // the only one passed as final. Cuts {2, 2} in a 5-byte text give pieces of 2, 0 and 3 bytes;
    // no cuts give the whole text in one call.
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const size_t to = k < cuts.size() ? cuts[k] : text.size();
        const size_t n = to - from;
        // Room comes from the bound, not from n: even an empty piece can have output, when a lead
        // byte held from the piece before comes out in it.
        std::vector<unsigned char> out(convertChunkBound(n));
        const size_t written =
            convertChunk(state, in + from, n, out.data(), everywhere, k == cuts.size());
        EXPECT_LE(written, convertChunkBound(n));
        result += bytesOf(out.data(), written);
        from = to;
    }
    return result;
}

// Any value other than the two quoted ones maps to outside, so a further reference state would
// need its own case here.
QuoteState fromReference(reference::Quote q)
{
    return q == reference::inSingle ? inSingle : q == reference::inDouble ? inDouble : outside;
}

class WorkedExample : public testing::TestWithParam<Example> {};

TEST_P(WorkedExample, WholeChunk)
{
    const Example& e = GetParam();
    ConvertState state;
    // With no cuts the single call is also the final one, so no lead byte may still be held
    // afterwards, even if the text ends in one.
    const std::string out = convertInPieces(hexBytes(e.input), e.everywhere, {}, state);
    EXPECT_EQ(showHex(out), showHex(hexBytes(e.output)));
    EXPECT_EQ(state.rule.quote, e.endQuote);
    EXPECT_FALSE(state.holdsLead);
}

TEST_P(WorkedExample, InBlockOfExactlyTheLayoutSize)
{
    const Example& e = GetParam();
    const std::string text = hexBytes(e.input);
    const size_t n = text.size();
    uint32_t size = 0;
    ASSERT_TRUE(blockSizeForText(static_cast<uint32_t>(n), size));
    ASSERT_EQ(size, 2 * n + 6);
    // A block of exactly that size on the heap, so the sanitizer sees any
    // byte beyond it.
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    // The filler is not zero, so when the output is longer than the input, the terminator checked
    // below can't be a zero left over from a fresh block.
    std::fill(block.get(), block.get() + size, 0xEE);
    std::copy(text.begin(), text.end(), block.get());
    block[n] = 0;
    ConvertState end;
    const size_t written = convertInBlock(block.get(), n, e.everywhere, &end);
    EXPECT_EQ(showHex(bytesOf(block.get(), written)), showHex(hexBytes(e.output)));
    EXPECT_EQ(block[written], 0);
    EXPECT_EQ(end.rule.quote, e.endQuote);
    // A backslash is added at most once per two-byte character, as in 95 5C becoming 95 5C 5C, so
    // 5 bytes grow to 7 at most.
    EXPECT_LE(written, n + n / 2);
}

// Starting b at a keeps the cuts ascending and includes empty pieces at the start, middle and end.
// A 3-byte text has 4 cut positions and so 10 pairs.
TEST_P(WorkedExample, EverySplitIntoTwoOrThreePieces)
{
    const Example& e = GetParam();
    const std::string text = hexBytes(e.input);
    const std::string whole = hexBytes(e.output);
    for (size_t a = 0; a <= text.size(); ++a) {
        for (size_t b = a; b <= text.size(); ++b) {
            ConvertState state;
            const std::string out = convertInPieces(text, e.everywhere, {a, b}, state);
            EXPECT_EQ(showHex(out), showHex(whole)) << "cut at " << a << " and " << b;
            EXPECT_EQ(state.rule.quote, e.endQuote);
        }
    }
}

// Ties the reference to the worked examples, since the random tests below take its answers as the
// expected ones.
TEST_P(WorkedExample, ReferenceAgrees)
{
    const Example& e = GetParam();
    const reference::Result r = reference::convert(hexBytes(e.input), e.everywhere);
    EXPECT_EQ(showHex(r.text), showHex(hexBytes(e.output)));
    EXPECT_EQ(fromReference(r.quote), e.endQuote);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedExample, testing::ValuesIn(examples::table));

TEST(BlockSize, FitsIn32BitsOrFails)
{
    struct Row { uint32_t n; bool fits; uint32_t size; };
    // The limit follows from 2 * n + 6: 0x7FFFFFFC gives 0xFFFFFFFE, which still fits, while
    // 0x7FFFFFFD gives 0x100000000, which would wrap to 0. For 0xFFFFFFFF the wrapped size would
    // be 4, a plausible but far too small block.
    const Row rows[] = {
        {0, true, 6},
        {1, true, 8},
        {2097152, true, 4194310},  // refused by a size of 2048 bytes per text byte
        {0x7FFFFFFCu, true, 0xFFFFFFFEu},
        {0x7FFFFFFDu, false, 0},
        {0xFFFFFFFFu, false, 0},
    };
    for (const Row& row : rows) {
        uint32_t size = 0;
        EXPECT_EQ(blockSizeForText(row.n, size), row.fits) << row.n;
        // The size is compared only on success; what a refused call leaves in it is not laid down
        // here.
        if (row.fits) {
            EXPECT_EQ(size, row.size) << row.n;
        }
    }
}

// Random texts rich in the bytes that matter, against the reference, in
// random pieces (empty ones included) and in the block.
std::string randomText(std::mt19937& rng, size_t maxLength)
{
    static const unsigned char interesting[] = {0x22, 0x27, 0x5C, 0x5C, 0x95, 0x83, 0x81, 0x9F,
                                                0xE0, 0xFC, 0xFD, 0x7F, 0x40, 0x0A, 0x00, 0xA1};
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<int> pick(0, 19);
    std::uniform_int_distribution<int> any(0, 255);
    std::string text(length(rng), '\0');
    for (char& c : text) {
        // Picks 0 to 15 index the table and 16 to 19 draw any byte, so the 16 must match the
        // table's length. 5C is listed twice and comes up about twice as often as the others.
        const int k = pick(rng);
        c = static_cast<char>(k < 16 ? interesting[k] : any(rng));
    }
    return text;
}

TEST(RandomTexts, PiecesAndBlockEqualTheReference)
{
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(20261220);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = randomText(rng, 64);
        const bool everywhere = round % 2 == 1;
        const reference::Result expected = reference::convert(text, everywhere);

        std::vector<size_t> cuts;
        std::uniform_int_distribution<size_t> step(0, 5);
        // A step of 0 repeats a position and so makes an empty piece: steps 2, 0, 3 give cuts 2,
        // 2, 5.
        for (size_t at = step(rng); at <= text.size(); at += step(rng))
            cuts.push_back(at);
        ConvertState state;
        const std::string pieces = convertInPieces(text, everywhere, cuts, state);
        ASSERT_EQ(showHex(pieces), showHex(expected.text)) << "input " << showHex(text);
        ASSERT_EQ(state.rule.quote, fromReference(expected.quote));

        std::vector<unsigned char> block(2 * text.size() + 6);
        std::copy(text.begin(), text.end(), block.begin());
        const size_t written = convertInBlock(block.data(), text.size(), everywhere);
        ASSERT_EQ(showHex(bytesOf(block.data(), written)), showHex(expected.text));
    }
}

// The worst case for the bound: every character gets a backslash, and a
// held lead byte adds one more pair to the next call.
TEST(OutputBound, HoldsForTheWorstCase)
{
    std::string text;
    for (int k = 0; k < 50; ++k)
        text += "\x95\x5C";
    for (size_t n = 0; n <= text.size(); ++n) {
        ConvertState state;
        // Set by hand as if an earlier call had ended on a lead byte. Even at n = 0 that byte is
        // still owed, because the call is final.
        state.holdsLead = true;
        state.heldLead = 0x83;
        std::vector<unsigned char> out(convertChunkBound(n));
        const size_t more = convertChunk(state, reinterpret_cast<const unsigned char*>(text.data()),
                                         n, out.data(), true, true);
        EXPECT_LE(more, convertChunkBound(n)) << n;
    }
}

// The documented overlap: output below the input in one buffer.
TEST(SharedBuffer, OutputBelowInputByTheDocumentedGap)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        const std::string text = randomText(rng, 80);
        const size_t n = text.size();
        // After k input bytes at most k + k / 2 are written, which stays below gap + k, so writing
        // never reaches unread input. For n = 10 the gap is 7, the buffer 17 bytes and the output
        // at most 15.
        const size_t gap = n / 2 + 2;
        std::vector<unsigned char> buffer(gap + n);
        std::copy(text.begin(), text.end(), buffer.begin() + static_cast<long>(gap));
        ConvertState state;
        const size_t written = convertChunk(state, buffer.data() + gap, n, buffer.data(), true, true);
        // The expected text is computed from the separate string, because the conversion may have
        // overwritten the input in the buffer.
        ASSERT_EQ(showHex(bytesOf(buffer.data(), written)),
                  showHex(reference::convert(text, true).text));
    }
}

}  // namespace
