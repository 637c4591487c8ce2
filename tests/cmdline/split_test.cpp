// The splitter's rules as tables of command lines and the items they give,
// and what the list looks like after each allocation failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/split.h"
#include "tests/cmdline/TestHeap.h"

namespace {

using Items = std::vector<std::string>;

// Copies the strings out, so the result no longer depends on the heap's blocks. With count 0 the
// item pointer is not read, so a list whose items are null gives an empty result.
Items itemsOf(const SplitOutput& out)
{
    Items items;
    for (int k = 0; k < out.count; ++k)
        items.push_back(out.items[k]);
    return items;
}

// The output points into blocks that the TestHeap frees in its destructor, so the heap must
// outlive each use of the output. The length goes in separately from the pointer, which lets a
// line carry a NUL in its middle.
SplitOutput split(const std::string& line, TestHeap& heap)
{
    const ArgHeap seam = heap.seam();
    return splitArguments(line.c_str(), line.size(), seam);
}

// One row: the line to split and the full list expected from it, with the program name counted as
// item 0.
struct SplitCase {
    const char* name;
    std::string line;
    Items items;
};

// Lets a failing test print the row's name instead of a dump of the object's bytes.
std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.name; }

// Shared by both parameter tables. GoogleTest needs these names to be unique within a table and
// made of letters, digits or underscores, so a new row's name must keep to that.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& row)
{
    return row.param.name;
}

// Must stay above the tables: objects in one source file are initialised in order of definition,
// and the tables copy this string while they are built.
const std::string tool = "tool.exe";

// The program name and n numbered arguments: 2 gives "tool.exe a1 a2". The numbers make a lost or
// swapped item show up in a comparison.
std::string repeatedArgs(int n)
{
    std::string line = tool;
    for (int i = 1; i <= n; ++i)
        line += " a" + std::to_string(i);
    return line;
}

// The list that repeatedArgs(n) should split into; it has n + 1 items because the program name
// comes first.
Items repeatedItems(int n)
{
    Items items{tool};
    for (int i = 1; i <= n; ++i)
        items.push_back("a" + std::to_string(i));
    return items;
}

// The rows with 30, 31, 63 and 64 arguments sit around the array's limits: 30 arguments make 31
// items, which with the null entry fill 32 entries exactly, while 31 arguments need a 33rd. In
// ControlBytesAreOrdinary the literal is broken before b, since b is a hex digit and would
// otherwise join the escape in front of it.
const SplitCase splitCases[] = {
    {"BlankSeparatesSwitches", "tool.exe /D /O", {tool, "/D", "/O"}},
    {"SlashEndsArgument", "tool.exe /D/O", {tool, "/D", "/O"}},
    {"SlashInsideWord", "tool.exe a/b", {tool, "a", "/b"}},
    {"TwoSlashes", "tool.exe //", {tool, "/", "/"}},
    {"QuotedProgramPath", "\"D:\\Program Files\\tool.exe\" /O", {"D:\\Program Files\\tool.exe", "/O"}},
    {"QuotesGroupBlank", "tool.exe \"a b\"", {tool, "a b"}},
    {"BackslashQuoteInQuotes", "tool.exe \"x\\\"y\"", {tool, "x\"y"}},
    {"TwoBackslashesInQuotes", "tool.exe \"x\\\\y\"", {tool, "x\\y"}},
    {"BackslashBeforeLetterInQuotes", "tool.exe \"x\\y\"", {tool, "x\\y"}},
    {"BackslashOutsideQuotesIsLiteral", "tool.exe x\\\"y z\"", {tool, "x\\y z"}},
    {"QuotesMidArgument", "tool.exe a\"b e\"f", {tool, "ab ef"}},
    {"SlashSplitsInsideQuotes", "tool.exe \"a /b\"", {tool, "a ", "/b"}},
    {"BackslashSlashInQuotes", "tool.exe \"x\\/y\"", {tool, "x\\", "/y"}},
    {"EmptyQuotes", "tool.exe \"\"", {tool, ""}},
    {"EmptyQuotesThenSlash", "tool.exe \"\"/D", {tool, "/D"}},
    {"NothingAfterBlank", "tool.exe ", {tool}},
    {"OnlyBlanksAndTabsAfterPath", "tool.exe  \t \t", {tool}},
    {"TrailingBlankAfterSwitch", "tool.exe /D ", {tool, "/D"}},
    {"EmptyLine", "", {}},
    {"OnlyBlanksAndTabs", " \t  \t", {}},
    {"UnclosedQuoteEndsInBackslash", "tool.exe \"ab\\", {tool, "ab\\"}},
    {"UnclosedQuote", "tool.exe \"a", {tool, "a"}},
    // 0x95 0x5C is a double-byte character whose trail byte is a backslash.
    {"TrailBackslashBeforeBlank", "tool.exe \"\x95\x5C x\"", {tool, "\x95\x5C x"}},
    {"TrailBackslashBeforeClosingQuote", "tool.exe \"\x95\x5C\" y\" z", {tool, "\x95\" y", "z"}},
    {"TrailBackslashAtEndOfLine", "tool.exe \"\x95\x5C", {tool, "\x95\x5C"}},
    {"ThirtyArguments", repeatedArgs(30), repeatedItems(30)},
    {"ThirtyOneArguments", repeatedArgs(31), repeatedItems(31)},
    {"SixtyThreeArguments", repeatedArgs(63), repeatedItems(63)},
    {"SixtyFourArguments", repeatedArgs(64), repeatedItems(64)},
    // Further corners of the state table.
    {"TabSeparates", "tool.exe\t/D\t\t/O", {tool, "/D", "/O"}},
    {"BlankAndTabInQuotesKept", "tool.exe \"a\tb c\"", {tool, "a\tb c"}},
    {"HeldBackslashBeforeBlank", "tool.exe \"a\\ b\"", {tool, "a\\ b"}},
    {"HeldBackslashWithEmptyArgumentThenSlash", "tool.exe \"\\/x\"", {tool, "\\/x"}},
    {"TwoQuotesInsideQuotedStretch", "tool.exe \"a\"\"b c\"", {tool, "ab c"}},
    {"SlashAfterQuotedStretchSplits", "tool.exe \"a b\"/O", {tool, "a b", "/O"}},
    {"EmptyQuotesBetweenBlanks", "tool.exe \"\" \"\" /D", {tool, "", "", "/D"}},
    {"HighBytesAreOrdinary", "tool.exe \x82\xA0\xFF/\x81\x40", {tool, "\x82\xA0\xFF", "/\x81\x40"}},
    {"ControlBytesAreOrdinary", "tool.exe a\x01\x0A\x0D" "b", {tool, "a\x01\x0A\x0D" "b"}},
    {"SlashAsFirstByteOfLine", "/D/O", {"/D", "/O"}},
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, GivesItems)
{
    const SplitCase& c = GetParam();
    TestHeap heap;
    const SplitOutput out = split(c.line, heap);
    // Asserted first because the checks below read through both pointers. Even the empty line must
    // get both blocks.
    ASSERT_NE(out.items, nullptr);
    ASSERT_NE(out.chars, nullptr);
    EXPECT_EQ(out.count, static_cast<int>(c.items.size()));
    EXPECT_EQ(itemsOf(out), c.items);
    // For an empty line this is items[0], so the list is terminated even with nothing in it.
    EXPECT_EQ(out.items[out.count], nullptr);
    // The character buffer is sized once for the worst case.
    ASSERT_GE(heap.calls.size(), 2u);
    EXPECT_FALSE(heap.calls[0].resize);
    // "tool.exe /D/O" has 13 bytes and so asks for 27: two for each byte of the line and one more.
    EXPECT_EQ(heap.calls[0].size, 2 * c.line.size() + 1);
    EXPECT_FALSE(heap.calls[1].resize);
    EXPECT_EQ(heap.calls[1].size, 32 * sizeof(char*));
}

INSTANTIATE_TEST_SUITE_P(Cmdline, SplitTable, ::testing::ValuesIn(splitCases),
                         caseName<SplitCase>);

// The item array always has room for the items and the closing null entry,
// and grows 32 entries at a time.
TEST(SplitGrowth, GrowsOnlyWhenTheNullEntryWouldNotFit)
{
    // Growths are the array's new sizes in entries, in the order requested.
    struct Row {
        int arguments;
        std::vector<size_t> growths;
    };
    // 62 arguments give 63 items, and the null entry takes the 64th place, so one growth is
    // enough. With 63 the null entry would be the 65th, which forces the step to 96.
    const Row rows[] = {
        {30, {}},
        {31, {64}},
        {62, {64}},
        {63, {64, 96}},
        {100, {64, 96, 128}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        TestHeap heap;
        const SplitOutput out = split(repeatedArgs(row.arguments), heap);
        EXPECT_EQ(out.count, row.arguments + 1);
        std::vector<size_t> growths;
        // Dividing by the pointer size keeps the rows true for both 32-bit and 64-bit builds.
        for (const TestHeap::Call& call : heap.calls)
            if (call.resize)
                growths.push_back(call.size / sizeof(char*));
        EXPECT_EQ(growths, row.growths);
    }
}

// Only the bytes the split writes are defined: the rest of the buffer keeps
// whatever the allocator left there.
TEST(SplitBuffer, WritesArgumentsBackToBack)
{
    TestHeap heap;
    const std::string line = "tool.exe  \"a b\"/O  x";
    const SplitOutput out = split(line, heap);
    // The length is given because the text holds NULs: 9 + 4 + 3 + 2 = 18 bytes. The doubled
    // blanks in the line leave nothing in the buffer.
    const std::string written("tool.exe\0a b\0/O\0x\0", 18);
    ASSERT_EQ(std::string(out.chars, written.size()), written);
    for (size_t i = written.size(); i < 2 * line.size() + 1; ++i)
        EXPECT_EQ(static_cast<unsigned char>(out.chars[i]), TestHeap::fill) << i;
}

// A slash that ends an argument costs two bytes, the most any byte costs,
// so a line of slashes after one byte writes 2 * length bytes.
TEST(SplitBuffer, SlashesWriteTwoBytesEach)
{
    TestHeap heap;
    // 501 bytes give 501 items of two bytes each, 1,002 in all. The buffer has 1,003, so its last
    // byte must still hold the marker.
    const std::string line = "a" + std::string(500, '/');
    const SplitOutput out = split(line, heap);
    ASSERT_EQ(out.count, 501);
    const char* last = out.items[out.count - 1];
    EXPECT_STREQ(last, "/");
    EXPECT_EQ(static_cast<size_t>(last + 2 - out.chars), 2 * line.size());
    EXPECT_EQ(static_cast<unsigned char>(out.chars[2 * line.size()]), TestHeap::fill);
}

TEST(SplitFailure, CharsNotAllocated)
{
    // The first request is the character buffer. A single recorded call shows that the item array
    // is not asked for after that failure.
    TestHeap heap(1);
    const SplitOutput out = split("tool.exe /D", heap);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.items, nullptr);
    EXPECT_EQ(out.chars, nullptr);
    EXPECT_EQ(heap.calls.size(), 1u);
}

TEST(SplitFailure, ItemsNotAllocated)
{
    // Here the character buffer already exists when the second request fails. It stays in the
    // output, so null items do not mean that nothing was allocated.
    TestHeap heap(2);
    const SplitOutput out = split("tool.exe /D", heap);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.items, nullptr);
    EXPECT_NE(out.chars, nullptr);
    EXPECT_EQ(heap.calls.size(), 2u);
}

struct GrowthFailureCase {
    const char* name;
    std::string line;
    Items items;
    // Bytes of chars from the start of the last item to the end of what is
    // written.
    std::string lastWritten;
};

std::ostream& operator<<(std::ostream& os, const GrowthFailureCase& c) { return os << c.name; }

// The tail is appended as it stands, so it must bring its own leading blank.
std::string withTail(int arguments, const std::string& tail) { return repeatedArgs(arguments) + tail; }

Items itemsWith(int arguments, const Items& more)
{
    Items items = repeatedItems(arguments);
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

// The 32nd item (index 31) needs the first growth; each row makes it fail
// at a different separator.
const GrowthFailureCase growthFailureCases[] = {
    {"AtBlank", withTail(40, ""), repeatedItems(30), std::string("a30\0\0", 5)},
    {"AtSlash", withTail(29, " /x/y/z"), itemsWith(29, {"/x"}), std::string("/x\0\0", 4)},
    {"AtSlashInQuotes", withTail(29, " \"p q/r s\" t"), itemsWith(29, {"p q"}), std::string("p q\0\0", 5)},
    {"AtSlashAfterHeldBackslash", withTail(29, " \"x\\/y z\""), itemsWith(29, {"x\\"}), std::string("x\\\0\0", 4)},
    {"AtTrailingBlank", withTail(30, " "), repeatedItems(30), std::string("a30\0\0", 5)},
};

class SplitGrowthFailure : public ::testing::TestWithParam<GrowthFailureCase> {};

TEST_P(SplitGrowthFailure, KeepsEndedArgumentAndIgnoresTheRest)
{
    const GrowthFailureCase& c = GetParam();
    // Calls 1 and 2 are the two starting blocks, so call 3 is the first growth. TestHeap refuses
    // it before touching the old array, which therefore stays valid.
    TestHeap heap(3);
    const SplitOutput out = split(c.line, heap);
    ASSERT_EQ(heap.calls.size(), 3u);
    EXPECT_TRUE(heap.calls[2].resize);
    EXPECT_TRUE(heap.calls[2].failed);
    ASSERT_NE(out.items, nullptr);
    // The array keeps its 32 entries: 31 items and the null entry. The item that ended when growth
    // failed is still counted.
    EXPECT_EQ(out.count, 31);
    EXPECT_EQ(itemsOf(out), c.items);
    EXPECT_EQ(out.items[out.count], nullptr);
    // Nothing of the rest of the line reaches the buffer.
    const char* last = out.items[out.count - 1];
    EXPECT_EQ(std::string(last, c.lastWritten.size()), c.lastWritten);
    // In AtSlash the last item is "/x" followed by two NULs, so the byte at index 4 must still be
    // the marker: "/y/z" was not written.
    EXPECT_EQ(static_cast<unsigned char>(last[c.lastWritten.size()]), TestHeap::fill);
}

INSTANTIATE_TEST_SUITE_P(Cmdline, SplitGrowthFailure, ::testing::ValuesIn(growthFailureCases),
                         caseName<GrowthFailureCase>);

TEST(SplitFailure, LaterGrowthFailureKeepsEarlierGrowth)
{
    // Call 3 grows the array to 64 entries and call 4, for 96, fails. That leaves room for 63
    // items, the program and a1 to a62, and the null entry.
    TestHeap heap(4);
    const SplitOutput out = split(repeatedArgs(100), heap);
    EXPECT_EQ(out.count, 63);
    EXPECT_EQ(itemsOf(out), repeatedItems(62));
    EXPECT_EQ(out.items[out.count], nullptr);
}

// A NUL inside the given length ends the line.
TEST(SplitInput, StopsAtEmbeddedNul)
{
    TestHeap heap;
    // The explicit 14 keeps the NUL and the "/O" after it in the string; without it the string
    // would end at "/D" and the test would prove nothing.
    const std::string line("tool.exe /D\0/O", 14);
    const SplitOutput out = split(line, heap);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator of macro arguments.
    EXPECT_EQ(itemsOf(out), (Items{tool, "/D"}));
}

} // namespace
