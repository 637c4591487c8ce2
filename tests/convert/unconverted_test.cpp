// The conversion of never-converted text: the worked cases where it differs
// from the tool's rule, seeded texts against the reference in pieces of
// every size, and the undo that gives every such conversion back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/BackslashEscape.h"
#include "convert/BackslashUndo.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/TextKinds.h"
#include "tests/support/WorkedExamples.h"

namespace {

using Step = size_t (*)(ConvertState&, const unsigned char*, size_t, unsigned char*, bool, bool);

// Runs step over text in pieces of piece bytes (0: whole), the last final.
std::string inPieces(Step step, const std::string& text, bool everywhere, size_t piece,
                     ConvertState& state)
{
    // The caller owns state, so it can read the quote state after the last piece; a new text needs
    // a fresh one.
    std::string result;
    size_t from = 0;
    // The body runs before the test so that an empty text still gets one call, with n 0 and the
    // final flag set.
    do {
        // Five bytes in pieces of 2 give n = 2, 2, 1, and from + n reaches the size only on the
        // third call, the one marked final.
        const size_t n = piece == 0 ? text.size() - from : std::min(piece, text.size() - from);
        std::vector<unsigned char> out(convertChunkBound(n));
        const size_t written = step(state, reinterpret_cast<const unsigned char*>(text.data()) + from,
                                    n, out.data(), everywhere, from + n == text.size());
        EXPECT_LE(written, convertChunkBound(n));
        result.append(reinterpret_cast<const char*>(out.data()), written);
        from += n;
    } while (from < text.size());
    return result;
}

// The reference has a quote type of its own, so values are matched by name, not cast; whatever is
// neither inSingle nor inDouble counts as outside.
QuoteState fromReference(reference::Quote q)
{
    return q == reference::inSingle ? QuoteState::inSingle
         : q == reference::inDouble ? QuoteState::inDouble
                                    : QuoteState::outside;
}

class UnconvertedExample : public testing::TestWithParam<examples::Example> {};

TEST_P(UnconvertedExample, ConvertsInAnyPiecesAndUndoesExactly)
{
    const examples::Example& e = GetParam();
    const std::string input = hexBytes(e.input);
    const std::string output = hexBytes(e.output);
    // Each row is a case where the tool's rule gives something else.
    ASSERT_NE(showHex(reference::convert(input, e.everywhere).text), showHex(output));
    const reference::Result r = reference::convert(input, e.everywhere, true);
    EXPECT_EQ(showHex(r.text), showHex(output));
    EXPECT_EQ(fromReference(r.quote), e.endQuote);
    // The sizes move the cuts: 22 95 5C 22 in pieces of 2 is cut inside the character 95 5C, in
    // pieces of 3 right after it, before the byte that follows is known.
    for (size_t piece : {0, 1, 2, 3}) {
        ConvertState state;
        EXPECT_EQ(showHex(inPieces(convertUnconvertedChunk, input, e.everywhere, piece, state)),
                  showHex(output))
            << "pieces of " << piece;
        EXPECT_EQ(state.rule.quote, e.endQuote);
        // The undo starts from a fresh state and gets the same everywhere flag, since the flag
        // decides which characters were given a backslash.
        ConvertState back;
        EXPECT_EQ(showHex(inPieces(undoChunk, output, e.everywhere, piece, back)), showHex(input));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UnconvertedExample, testing::ValuesIn(examples::unconverted));

// Where no backslash follows a selected character the two conversions agree.
TEST(Unconverted, AgreesWithTheToolWhereNoBackslashFollows)
{
    for (const examples::Example& e : examples::table) {
        const std::string input = hexBytes(e.input);
        // The tool's rule takes a backslash already there as the added one: 22 95 5C 22 and 22 95
        // 5C 5C 22 both become 22 95 5C 5C 22. Such rows are left out here.
        if (reference::backslashAfterTrail5C(input))
            continue;
        ConvertState state;
        EXPECT_EQ(showHex(inPieces(convertUnconvertedChunk, input, e.everywhere, 0, state)),
                  showHex(hexBytes(e.output)))
            << e.what;
    }
}

TEST(Unconverted, SeededTextsEqualTheReferenceAndComeBack)
{
    // The fixed seed repeats the same texts on each run; a round's text depends on the draws
    // before it, so a failing round can't be run alone.
    std::mt19937 rng(1213);
    for (int round = 0; round < 2000; ++round) {
        const auto kind = static_cast<textkinds::Kind>(round % 4);
        const std::string text = textkinds::text(rng, kind, round % 4 == 3 ? 60 : 300);
        const bool everywhere = round % 2 == 0;
        // 9 and 4 share no factor, so any 36 rounds in a row pair every kind with the whole text
        // and with pieces of 1 to 8 bytes.
        const size_t piece = static_cast<size_t>(round % 9);
        const reference::Result expected = reference::convert(text, everywhere, true);
        ConvertState state;
        const std::string converted =
            inPieces(convertUnconvertedChunk, text, everywhere, piece, state);
        ASSERT_EQ(showHex(converted), showHex(expected.text)) << "input " << showHex(text);
        ASSERT_EQ(state.rule.quote, fromReference(expected.quote));
        ConvertState back;
        ASSERT_EQ(showHex(inPieces(undoChunk, converted, everywhere, piece, back)), showHex(text));
    }
}

}  // namespace
