// Every row of the filter's table of syntaxes, in both modes, through what
// every rule must do (tests/support/RuleChecks.h): seeded texts of each
// kind and a soup of the bytes the languages decide on, in random pieces,
// and short texts cut at every pair of places.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filter/syntax/Syntaxes.h"
#include "tests/support/HexBytes.h"
#include "tests/support/RuleChecks.h"
#include "tests/support/TextKinds.h"

namespace {

struct Row {
    const Syntax* syntax;
    bool everywhere;
};

std::vector<Row> rows()
{
    std::vector<Row> all;
    for (const Syntax& syntax : syntaxes())
        for (bool everywhere : {false, true})
            all.push_back({&syntax, everywhere});
    return all;
}

// Words and bytes on which some language's lexing turns, with characters
// whose trail byte is 0x5C (表 ソ) and one whose trail is not (示).
std::string syntaxSoup(std::mt19937& rng, size_t words)
{
    static const char* const pieces[] = {
        "\"", "'", "`", "\\", "\\\\", "/", "*", "//", "/*", "*/", "#", "\n", "\r\n", " ", "\t", "(", ")", "{",
        "}", "[", "]", "<", ">", "?", "$", "=", ";", ",", "R\"", "u8'", "L\"", "x(", ")x\"", "#include ", "<?php ",
        "?>", "<<<", "EOF", "'EOF'", "\nEOF;\n", "<?=", "${", "{$", "1'0", "=~", "q(", "qw{", "s/", "<<", "<<'E'",
        "\nE\n", "=pod\n", "=cut\n", "__END__\n", "$(", "`", "case ", "esac", "${x#", "a", "z", "0",
        "\x95\x5C", "\x83\x5C", "\x8E\xA6", "\x95", "\xA1",
    };
    std::uniform_int_distribution<size_t> pick(0, sizeof pieces / sizeof pieces[0] - 1);
    std::string s;
    for (size_t k = 0; k < words; ++k)
        s += pieces[pick(rng)];
    return s;
}

std::vector<size_t> randomCuts(std::mt19937& rng, size_t n, size_t most)
{
    std::uniform_int_distribution<size_t> step(0, most);
    std::vector<size_t> cuts;
    for (size_t at = step(rng); at <= n; at += step(rng) + 1)
        cuts.push_back(at);
    return cuts;
}

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.syntax->name << (row.everywhere ? " -O" : "");
}

class SyntaxRule : public testing::TestWithParam<Row> {
protected:
    const ConversionRule& rule() const { return GetParam().syntax->rule(GetParam().everywhere); }
    bool knows() const { return knowsLanguage(*GetParam().syntax); }
};

TEST_P(SyntaxRule, SeededTextsKeepEveryRuleInRandomPieces)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; ++round) {
        const int kind = round % 5;
        const std::string text = kind == 4 ? syntaxSoup(rng, 60)
                                           : textkinds::text(rng, static_cast<textkinds::Kind>(kind), 300);
        const std::string wrong = rulechecks::problems(rule(), knows(), text, randomCuts(rng, text.size(), round % 2 ? 3 : 70));
        ASSERT_EQ(wrong, "") << showHex(text);
    }
}

TEST_P(SyntaxRule, ShortTextsKeepEveryRuleCutAnywhere)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 12; ++round) {
        const std::string text = syntaxSoup(rng, 10);
        for (size_t a = 0; a <= text.size(); ++a)
            for (size_t b = a; b <= text.size(); ++b) {
                const std::string wrong = rulechecks::problems(rule(), knows(), text, {a, b});
                ASSERT_EQ(wrong, "") << showHex(text) << " cut at " << a << " and " << b;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Syntaxes, SyntaxRule, testing::ValuesIn(rows()), [](const testing::TestParamInfo<Row>& p) {
    return std::string(p.param.syntax->name) + (p.param.everywhere ? "_everywhere" : "");
});

// The checks themselves catch the faults they are for.
TEST(RuleChecks, TellAnAddedByteFromABackslashAfterACharacter)
{
    struct Case {
        const char* narrower;
        const char* wider;
        bool fits;
    };
    const Case cases[] = {
        {"22 95 5C 22", "22 95 5C 5C 22", true},
        {"95 5C 5C 6E", "95 5C 5C 5C 6E", true},
        {"95 5C 5C 6E", "95 5C 5C 6E", true},
        {"95 5C", "95 5C 5C 5C", false},      // two added
        {"41 5C", "41 5C 5C", false},         // after no character
        {"95 95 5C", "95 95 5C 5C", false},   // 95 95 pairs first: 5C stands alone
        {"22 8E A6 22", "22 8E 5C A6 22", false},  // inside a character
        {"95 5C 41", "95 5C 41 5C", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rulechecks::addsOnlyAfterTrail5C(hexBytes(c.narrower), hexBytes(c.wider)), c.fits)
            << c.narrower << " / " << c.wider;
}

}  // namespace
