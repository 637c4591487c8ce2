// The switch decisions as a table of argument lists and the flags and
// reports they give; the messages themselves are checked under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/split.h"
#include "cmdline/switches.h"
#include "tests/cmdline/TestHeap.h"

namespace {

struct Decision {
    int showDialog;
    int processOutOfQuote;
    std::vector<int> reports;
};

void collect(void* context, int k)
{
    static_cast<std::vector<int>*>(context)->push_back(k);
}

Decision decide(int count, const char* const* items)
{
    Decision d{-1, -1, {}};
    const SwitchChoice choice = readSwitches(count, items, collect, &d.reports);
    d.showDialog = choice.showDialog;
    d.processOutOfQuote = choice.processOutOfQuote;
    return d;
}

// Arguments after the program path, as the splitter would give them.
Decision decideArguments(const std::vector<std::string>& arguments)
{
    std::vector<const char*> items{"tool.exe"};
    for (const std::string& a : arguments)
        items.push_back(a.c_str());
    items.push_back(nullptr);
    return decide(static_cast<int>(arguments.size() + 1), items.data());
}

struct SwitchCase {
    const char* name;
    std::vector<std::string> arguments;
    int showDialog;
    int processOutOfQuote;
    std::vector<int> reports;
};

std::ostream& operator<<(std::ostream& os, const SwitchCase& c) { return os << c.name; }

const SwitchCase switchCases[] = {
    {"None", {}, 1, 0, {}},
    {"OnlyEmpty", {"", ""}, 1, 0, {}},
    {"O", {"/O"}, 0, 1, {}},
    {"o", {"/o"}, 0, 0, {}},
    {"D", {"/D"}, 1, 0, {}},
    {"d", {"/d"}, 0, 0, {}},
    {"DO", {"/DO"}, 1, 1, {}},
    {"OD", {"/OD"}, 1, 1, {}},
    {"D_O", {"/D", "/O"}, 1, 1, {}},
    {"Dd", {"/Dd"}, 0, 0, {}},
    {"dD", {"/dD"}, 1, 0, {}},
    {"O_o", {"/O", "/o"}, 0, 0, {}},
    {"o_O", {"/o", "/O"}, 0, 1, {}},
    {"dO", {"/dO"}, 0, 1, {}},
    {"X", {"/X"}, 1, 0, {1}},
    {"OX", {"/OX"}, 1, 1, {1}},
    {"XO", {"/XO"}, 1, 1, {1}},
    {"xyz", {"/xyz"}, 1, 0, {1, 1, 1}},
    {"SlashAlone", {"/"}, 1, 0, {1}},
    {"O_SlashAlone", {"/O", "/"}, 1, 1, {2}},
    {"qrs", {"qrs"}, 1, 0, {1, 1, 1}},
    {"DashO", {"-O"}, 1, 1, {1}},
    {"NoSlashOD", {"OD"}, 1, 0, {1}},
    {"NoSlashD", {"D"}, 1, 0, {1}},
    // Empty items are skipped but keep their index.
    {"EmptyThenX", {"", "/X"}, 1, 0, {2}},
    {"EmptyThenO", {"", "/O"}, 0, 1, {}},
    {"ReportsInOrderAcrossItems", {"/Xd", "/O", "y", "/Z"}, 1, 1, {1, 3, 4}},
    // Full-width O (0x82 0x6E) is two bytes, neither of them a letter.
    {"FullWidthLetter", {"/\x82\x6E"}, 1, 0, {1, 1}},
};

class SwitchTable : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTable, GivesFlagsAndReports)
{
    const SwitchCase& c = GetParam();
    const Decision d = decideArguments(c.arguments);
    EXPECT_EQ(d.showDialog, c.showDialog);
    EXPECT_EQ(d.processOutOfQuote, c.processOutOfQuote);
    EXPECT_EQ(d.reports, c.reports);
}

INSTANTIATE_TEST_SUITE_P(Cmdline, SwitchTable, ::testing::ValuesIn(switchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& row) {
                             return std::string(row.param.name);
                         });

// The list after a failed allocation has no items at all.
TEST(Switches, EmptyListReadsAsNoArguments)
{
    const Decision d = decide(0, nullptr);
    EXPECT_EQ(d.showDialog, 1);
    EXPECT_EQ(d.processOutOfQuote, 0);
    EXPECT_TRUE(d.reports.empty());
}

TEST(Switches, ProgramPathIsNeverRead)
{
    const char* items[] = {"/X", nullptr};
    const Decision d = decide(1, items);
    EXPECT_EQ(d.showDialog, 1);
    EXPECT_TRUE(d.reports.empty());
}

// One report for the missing slash and one for each later byte that is not
// a letter; the letters among them still count.
TEST(Switches, LongArgumentReportsEveryBadByte)
{
    const std::string argument = "q" + std::string(1997, 'x') + "dO";
    ASSERT_EQ(argument.size(), 2000u);
    const Decision d = decideArguments({argument});
    EXPECT_EQ(d.showDialog, 1);
    EXPECT_EQ(d.processOutOfQuote, 1);
    EXPECT_EQ(d.reports, std::vector<int>(1998, 1));
}

// The splitter turns a quoted "a /b" into "a " and "/b": a missing slash and
// a blank in the first, the letter b in the second.
TEST(Switches, ItemsSplitFromOneQuotedArgument)
{
    TestHeap heap;
    const ArgHeap seam = heap.seam();
    const std::string line = "tool.exe \"a /b\"";
    const SplitOutput out = splitArguments(line.c_str(), line.size(), seam);
    const Decision d = decide(out.count, out.items);
    EXPECT_EQ(d.showDialog, 1);
    EXPECT_EQ(d.processOutOfQuote, 0);
    EXPECT_EQ(d.reports, (std::vector<int>{1, 1, 2}));
}

} // namespace
