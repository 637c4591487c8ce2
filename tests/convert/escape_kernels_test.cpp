// Every conversion kernel this machine has against the reference: runs of
// plain bytes of every length around each kind of decision byte, unaligned
// starts, the shared-buffer layout, chunked seeded texts of each kind, and
// the way back by undoChunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "convert/ConvertKernels.h"
#include "tests/convert/HexBytes.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/convert/TextKinds.h"
#include "tests/convert/WorkedExamples.h"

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
// aligned address, in pieces of at most `piece` bytes (0: whole).
std::string convertWith(ConvertKernel kernel, const std::string& text, bool outsideQuotes,
                        size_t shift, size_t piece, ConvertState& state)
{
    std::vector<unsigned char> in(text.size() + 64);
    std::copy(text.begin(), text.end(), in.begin() + static_cast<long>(shift));
    std::string result;
    size_t from = 0;
    do {
        const size_t n = piece == 0 ? text.size() - from : std::min(piece, text.size() - from);
        const bool final = from + n == text.size();
        std::vector<unsigned char> out(convertChunkBound(n) + 1, 0xEE);
        const size_t written = convertChunkWith(kernel, state, in.data() + shift + from, n,
                                                out.data(), outsideQuotes, final);
        EXPECT_LE(written, convertChunkBound(n));
        EXPECT_EQ(out[convertChunkBound(n)], 0xEE) << "wrote past the bound";
        result.append(reinterpret_cast<const char*>(out.data()), written);
        from += n;
    } while (from < text.size());
    return result;
}

std::string undo(const std::string& text, bool outsideQuotes, size_t piece)
{
    ConvertState state;
    std::string result;
    size_t from = 0;
    do {
        const size_t n = piece == 0 ? text.size() - from : std::min(piece, text.size() - from);
        std::vector<unsigned char> out(undoChunkBound(n));
        const size_t written = undoChunk(state, bytes(text) + from, n, out.data(), outsideQuotes,
                                         from + n == text.size());
        EXPECT_LE(written, undoChunkBound(n));
        result.append(reinterpret_cast<const char*>(out.data()), written);
        from += n;
    } while (from < text.size());
    return result;
}

const char* kernelName(ConvertKernel k)
{
    return k == ConvertKernel::swar ? "swar" : k == ConvertKernel::sse2 ? "sse2" : "avx2";
}

class Kernel : public testing::TestWithParam<ConvertKernel> {
protected:
    void SetUp() override
    {
        if (!convertKernelAvailable(GetParam()))
            GTEST_SKIP() << kernelName(GetParam()) << " is not in this build or processor";
    }

    // Whole, shifted, and in small pieces: all equal to the reference.
    void expectReference(const std::string& text, bool outsideQuotes)
    {
        const reference::Result expected = reference::convert(text, outsideQuotes);
        const size_t shifts[] = {0, 1, 31};
        const size_t pieces[] = {0, 1, 7};
        for (size_t shift : shifts)
            for (size_t piece : pieces) {
                ConvertState state;
                const std::string got = convertWith(GetParam(), text, outsideQuotes, shift, piece, state);
                ASSERT_EQ(showHex(got), showHex(expected.text))
                    << "input " << showHex(text) << " mode " << outsideQuotes << " shift " << shift
                    << " piece " << piece;
                ASSERT_EQ(state.quote, fromReference(expected.quote)) << showHex(text);
                ASSERT_FALSE(state.holdsLead);
            }
    }

    // The output below the input in one buffer, by exactly the documented gap.
    void expectSharedBuffer(const std::string& text, bool outsideQuotes, size_t shift)
    {
        const size_t n = text.size();
        const size_t gap = n / 2 + 2;
        std::vector<unsigned char> buffer(shift + gap + n);
        std::copy(text.begin(), text.end(), buffer.begin() + static_cast<long>(shift + gap));
        ConvertState state;
        const size_t written = convertChunkWith(GetParam(), state, buffer.data() + shift + gap, n,
                                                buffer.data() + shift, outsideQuotes, true);
        ASSERT_EQ(showHex(std::string(reinterpret_cast<char*>(buffer.data() + shift), written)),
                  showHex(reference::convert(text, outsideQuotes).text))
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
}

TEST_P(Kernel, SeededTextsOfEachKindInRandomPieces)
{
    std::mt19937 rng(20261220);
    for (int round = 0; round < 200; ++round) {
        const auto kind = static_cast<textkinds::Kind>(round % 4);
        const std::string text = textkinds::text(rng, kind, 2000);
        const bool outsideQuotes = round % 2 == 1;
        const reference::Result expected = reference::convert(text, outsideQuotes);
        std::uniform_int_distribution<size_t> piece(1, 200);
        ConvertState state;
        const std::string got = convertWith(GetParam(), text, outsideQuotes, round % 32, piece(rng), state);
        ASSERT_EQ(got, expected.text) << "kind " << kind << " round " << round;
        ASSERT_EQ(state.quote, fromReference(expected.quote));
    }
}

INSTANTIATE_TEST_SUITE_P(All, Kernel,
                         testing::Values(ConvertKernel::swar, ConvertKernel::sse2, ConvertKernel::avx2),
                         [](const testing::TestParamInfo<ConvertKernel>& p) {
                             return std::string(kernelName(p.param));
                         });

TEST(Undo, GivesBackEveryWorkedExampleWithoutABackslashAfterTheCharacter)
{
    for (const examples::Example& e : examples::table) {
        const std::string input = hexBytes(e.input);
        if (reference::backslashAfterTrail5C(input))
            continue;
        for (size_t piece : {0, 1, 2}) {
            EXPECT_EQ(showHex(undo(hexBytes(e.output), e.outsideQuotes, piece)), showHex(input))
                << e.what;
        }
    }
}

TEST(Undo, RemovesOnlyWhereTheRulesWouldHaveAdded)
{
    struct Case {
        const char* input;
        bool outsideQuotes;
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
            EXPECT_EQ(showHex(undo(hexBytes(c.input), c.outsideQuotes, piece)), showHex(hexBytes(c.expected)))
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
        const bool outsideQuotes = round % 2 == 0;
        const std::string converted = reference::convert(text, outsideQuotes).text;
        ASSERT_EQ(showHex(undo(converted, outsideQuotes, round % 7)), showHex(text));
    }
    EXPECT_GT(checked, 1000);  // the filter above must not empty the sample
}

}  // namespace
