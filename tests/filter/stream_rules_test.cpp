// The filter's streaming under each rule it can be given, without the
// program: the quote rule in both modes and the tests' own second policy,
// through transformStream and classifyStream in pieces of every size,
// against the whole-text accounts of tests/support/ReferenceConversion.h.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filter/PolicyRule.h"
#include "filter/StreamConversion.h"
#include "tests/support/DoubleQuotePolicy.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/TextKinds.h"
#include "tests/support/WorkedExamples.h"

namespace {

const PolicyRule<DoubleQuotePolicy> inDoubleQuotes(false);
const PolicyRule<DoubleQuotePolicy> doubleQuotesEverywhere(true);

struct RuleCase {
    const char* name;
    const ConversionRule& rule;
    bool everywhere;
    // The whole-text account of the rule.
    reference::Result (*expected)(const std::string& input, bool everywhere, bool exact);
    // Where a character stands, as the findings name it: inside or outside a range.
    const char* inRange;
    const char* outsideRange;
    // Outside a range a character is reported rather than left.
    bool reportsOutside;
};

const RuleCase kRules[] = {
    {"quotes", quoteRule(false), false, reference::convert, "in quotes", "outside quotes", false},
    {"quotes_everywhere", quoteRule(true), true, reference::convert, "in quotes", "outside quotes", false},
    {"double_quotes", inDoubleQuotes, false, reference::convertInDoubleQuotes, "in double quotes",
     "outside double quotes", true},
    {"double_quotes_everywhere", doubleQuotesEverywhere, true, reference::convertInDoubleQuotes,
     "in double quotes", "outside double quotes", true},
};

// Hands out a text in the pieces between the cut positions (ascending),
// then the end; an empty piece means the end, so cuts at one place make one.
class PieceSource : public ByteSource {
public:
    PieceSource(const std::string& text, std::vector<size_t> cuts) : text_(text), cuts_(std::move(cuts))
    {
        cuts_.push_back(text.size());
    }

    bool next(const unsigned char*& data, size_t& size, SystemError&) override
    {
        while (next_ < cuts_.size() && cuts_[next_] == from_)
            ++next_;
        const size_t to = next_ < cuts_.size() ? cuts_[next_++] : from_;
        data = reinterpret_cast<const unsigned char*>(text_.data()) + from_;
        size = to - from_;
        from_ = to;
        return true;
    }

private:
    const std::string& text_;
    std::vector<size_t> cuts_;
    size_t next_ = 0;
    size_t from_ = 0;
};

std::string transformed(const RuleCase& r, Transform transform, const std::string& text,
                        const std::vector<size_t>& cuts)
{
    PieceSource source(text, cuts);
    StringSink sink;
    const StreamOutcome outcome = transformStream(source, &sink, transform, r.rule);
    EXPECT_EQ(outcome.failure, StreamOutcome::none);
    EXPECT_EQ(outcome.bytesIn, text.size());
    EXPECT_EQ(outcome.bytesOut, sink.bytes.size());
    return sink.bytes;
}

// Each finding as one line, so a difference shows where it is.
std::string shown(const Finding& f)
{
    return std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.context +
           (f.reported ? " reported" : "") + (f.lineEnd ? " line-end" : "") +
           (f.backslashFollows ? " backslash-follows" : "") + (f.changes ? " changes" : "");
}

std::vector<std::string> findings(const RuleCase& r, const std::string& text, bool unconverted,
                                  const std::vector<size_t>& cuts, uint64_t& changes)
{
    PieceSource source(text, cuts);
    std::vector<std::string> found;
    const StreamOutcome outcome =
        classifyStream(source, r.rule, unconverted, false, [&](const Finding& f) { found.push_back(shown(f)); });
    EXPECT_EQ(outcome.failure, StreamOutcome::none);
    changes = outcome.bytesOut - outcome.bytesIn;
    return found;
}

// The findings the rule's account gives: every character with trail 0x5C,
// selected inside a range or everywhere, else left or reported.
std::vector<std::string> expectedFindings(const RuleCase& r, const std::string& text, bool unconverted,
                                          uint64_t& changes)
{
    changes = 0;
    std::vector<std::string> all;
    for (const reference::Trail5C& t : r.expected(text, r.everywhere, unconverted).trails) {
        if (!r.everywhere && !t.inRange && !r.reportsOutside)
            continue;
        Finding f;
        f.line = 1;
        size_t lineStart = 0;
        for (size_t k = 0; k < t.at; ++k)
            if (text[k] == '\n') {
                ++f.line;
                lineStart = k + 1;
            }
        f.column = t.at - lineStart + 1;
        f.context = t.inRange ? r.inRange : r.outsideRange;
        f.reported = !r.everywhere && !t.inRange;
        const char after = t.at + 2 < text.size() ? text[t.at + 2] : 0;
        f.lineEnd = after == '\n' || after == '\r';
        f.backslashFollows = after == '\\';
        f.changes = !f.reported && (unconverted || !f.backslashFollows);
        changes += f.changes;
        all.push_back(shown(f));
    }
    return all;
}

void PrintTo(const RuleCase& r, std::ostream* os)
{
    *os << r.name;
}

class StreamRule : public testing::TestWithParam<RuleCase> {};

// Texts of each kind in pieces of random sizes: each pass equals the
// account, and the undo gives the text back after either conversion where
// it can.
TEST_P(StreamRule, SeededTextsInRandomPiecesEqualTheAccount)
{
    const RuleCase& r = GetParam();
    std::mt19937 rng(1807);
    for (int round = 0; round < 300; ++round) {
        const auto kind = static_cast<textkinds::Kind>(round % 4);
        const std::string text = textkinds::text(rng, kind, round % 4 == 3 ? 80 : 600);
        std::vector<size_t> cuts;
        std::uniform_int_distribution<size_t> step(0, round % 2 ? 3 : 90);
        for (size_t at = step(rng); at <= text.size(); at += step(rng))
            cuts.push_back(at);
        const std::string converted = r.expected(text, r.everywhere, false).text;
        const std::string fresh = r.expected(text, r.everywhere, true).text;
        ASSERT_EQ(showHex(transformed(r, Transform::convert, text, cuts)), showHex(converted)) << showHex(text);
        ASSERT_EQ(showHex(transformed(r, Transform::convertUnconverted, text, cuts)), showHex(fresh))
            << showHex(text);
        ASSERT_EQ(showHex(transformed(r, Transform::undo, fresh, cuts)), showHex(text)) << showHex(text);
        if (!reference::backslashAfterTrail5C(text)) {
            ASSERT_EQ(showHex(transformed(r, Transform::undo, converted, cuts)), showHex(text));
        }
        for (bool unconverted : {false, true}) {
            uint64_t changes = 0, expectedChanges = 0;
            ASSERT_EQ(findings(r, text, unconverted, cuts, changes),
                      expectedFindings(r, text, unconverted, expectedChanges))
                << showHex(text);
            ASSERT_EQ(changes, expectedChanges);
        }
    }
}

// The worked examples and the never-converted ones, cut into two or three
// pieces at every pair of places: the same as the whole text.
TEST_P(StreamRule, EverySplitOfTheWorkedExamplesGivesTheWholeResult)
{
    const RuleCase& r = GetParam();
    std::vector<examples::Example> all(std::begin(examples::table), std::end(examples::table));
    all.insert(all.end(), std::begin(examples::unconverted), std::end(examples::unconverted));
    for (const examples::Example& e : all) {
        const std::string text = hexBytes(e.input);
        const std::string converted = r.expected(text, r.everywhere, false).text;
        const std::string fresh = r.expected(text, r.everywhere, true).text;
        uint64_t expectedChanges = 0;
        const std::vector<std::string> expected = expectedFindings(r, text, false, expectedChanges);
        for (size_t a = 0; a <= text.size(); ++a)
            for (size_t b = a; b <= text.size(); ++b) {
                const std::vector<size_t> cuts{a, b};
                SCOPED_TRACE(std::string(e.what) + ", cut at " + std::to_string(a) + " and " + std::to_string(b));
                ASSERT_EQ(showHex(transformed(r, Transform::convert, text, cuts)), showHex(converted));
                ASSERT_EQ(showHex(transformed(r, Transform::convertUnconverted, text, cuts)), showHex(fresh));
                ASSERT_EQ(showHex(transformed(r, Transform::undo, fresh, cuts)), showHex(text));
                uint64_t changes = 0;
                ASSERT_EQ(findings(r, text, false, cuts, changes), expected);
                ASSERT_EQ(changes, expectedChanges);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, StreamRule, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

// Where the tests' own policy and the quote rule part ways, worked out by
// hand from its rule: texts and what its conversion makes of them.
TEST(DoubleQuotePolicy, DiffersFromTheQuoteRuleWhereItsRuleSays)
{
    struct Case {
        const char* what;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"a single quote opens nothing", "27 95 5C 27", "27 95 5C 27"},
        {"inside double quotes", "22 95 5C 22", "22 95 5C 5C 22"},
        {"an escaped backslash does not escape the quote", "22 5C 5C 22 95 5C", "22 5C 5C 22 95 5C"},
        {"an escaped quote does not close the range", "22 5C 22 95 5C 22", "22 5C 22 95 5C 5C 22"},
        {"a single quote inside double quotes", "22 27 95 5C 22", "22 27 95 5C 5C 22"},
        {"the taken backslash escapes the next quote", "22 95 5C 5C 22 95 5C", "22 95 5C 5C 22 95 5C 5C"},
    };
    for (const Case& c : cases) {
        const std::string text = hexBytes(c.input);
        EXPECT_EQ(showHex(reference::convertInDoubleQuotes(text, false).text), showHex(hexBytes(c.output)))
            << c.what << " (the account)";
        EXPECT_EQ(showHex(transformed(kRules[2], Transform::convert, text, {})), showHex(hexBytes(c.output)))
            << c.what;
    }
}

}  // namespace
