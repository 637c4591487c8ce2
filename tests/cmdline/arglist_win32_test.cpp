// The process ArgList under Wine: a probe started with an exact command line
// reports what its ArgList holds, and the list of this process shows its
// block sizes and its release.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Handles_win32.h"
#include "cmdline/ArgList_win32.h"

namespace {

struct ProbeResult {
    bool ran = false;
    DWORD exitCode = 0;
    int count = -1;
    DWORD charsSize = 0;
    DWORD itemsSize = 0;
    bool nullAfterItems = false;
    std::vector<std::string> items;
};

std::string besideThisProgram(const char* name)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of('\\') + 1) + name;
}

// Starts the probe with commandLine as its whole command line, byte for byte.
ProbeResult runProbe(const std::string& commandLine)
{
    ProbeResult result;
    const std::string probe = besideThisProgram("arglist_probe.exe");
    const std::string out = besideThisProgram("arglist_probe.out");
    DeleteFileA(out.c_str());
    SetEnvironmentVariableA("QW_ARGLIST_OUT", out.c_str());
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(probe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return result;
    StartedProcess probeRun;
    probeRun.reset(started);
    if (WaitForSingleObject(probeRun.process.get(), 30000) != WAIT_OBJECT_0)
        TerminateProcess(probeRun.process.get(), 1);
    GetExitCodeProcess(probeRun.process.get(), &result.exitCode);
    result.ran = true;

    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD header[4];
    if (bytes.size() < sizeof header)
        return result;
    std::memcpy(header, bytes.data(), sizeof header);
    result.count = static_cast<int>(header[0]);
    result.charsSize = header[1];
    result.itemsSize = header[2];
    result.nullAfterItems = header[3] == 1;
    size_t at = sizeof header;
    while (at < bytes.size()) {
        const size_t end = bytes.find('\0', at);
        if (end == std::string::npos)
            break;
        result.items.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return result;
}

struct LineCase {
    const char* name;
    std::string line;
    std::vector<std::string> items;
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name; }

const std::string tool = "tool.exe";

std::string manyArguments(int n)
{
    std::string line = tool;
    for (int i = 0; i < n; ++i)
        line += " /O";
    return line;
}

std::vector<std::string> manyItems(int n)
{
    std::vector<std::string> items{tool};
    items.insert(items.end(), n, "/O");
    return items;
}

const LineCase lineCases[] = {
    {"Switches", "tool.exe /D /O", {tool, "/D", "/O"}},
    {"SlashSplits", "tool.exe /D/O a/b", {tool, "/D", "/O", "a", "/b"}},
    {"QuotedPath", "\"D:\\Program Files\\tool.exe\" /O", {"D:\\Program Files\\tool.exe", "/O"}},
    {"EscapesInQuotes", "tool.exe \"x\\\"y\" \"x\\\\y\" \"x\\y\"", {tool, "x\"y", "x\\y", "x\\y"}},
    {"EmptyQuotesThenSlash", "tool.exe \"\" \"\"/D", {tool, "", "/D"}},
    {"TrailingBlanks", "tool.exe /D \t ", {tool, "/D"}},
    // 表 is 0x95 0x5C: its trail byte is held back like a backslash.
    {"TrailBackslashBeforeBlank", "tool.exe \"\x95\x5C x\"", {tool, "\x95\x5C x"}},
    {"TrailBackslashBeforeQuote", "tool.exe \"\x95\x5C\" y\"", {tool, "\x95\" y"}},
    {"ThirtyArguments", manyArguments(30), manyItems(30)},
    {"ThirtyOneArguments", manyArguments(31), manyItems(31)},
};

class ProcessCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProcessCommandLine, ProbeSeesItems)
{
    const LineCase& c = GetParam();
    const std::vector<std::string>& expected = c.items;
    const ProbeResult r = runProbe(c.line);
    ASSERT_TRUE(r.ran);
    ASSERT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.count, static_cast<int>(expected.size()));
    EXPECT_EQ(r.items, expected);
    EXPECT_TRUE(r.nullAfterItems);
    EXPECT_EQ(r.charsSize, 2 * c.line.size() + 1);
    // 32 entries of 4 bytes until the closing null entry needs a 33rd.
    EXPECT_EQ(r.itemsSize, expected.size() + 1 > 32 ? 256u : 128u);
}

INSTANTIATE_TEST_SUITE_P(Cmdline, ProcessCommandLine, ::testing::ValuesIn(lineCases),
                         [](const ::testing::TestParamInfo<LineCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(ProcessCommandLineOnlyBlanks, GivesEmptyList)
{
    const ProbeResult r = runProbe(" \t ");
    ASSERT_TRUE(r.ran);
    ASSERT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.items.empty());
    EXPECT_TRUE(r.nullAfterItems);
}

TEST(ArgListOfThisProcess, SplitsTheRealCommandLine)
{
    ArgList args;
    EXPECT_EQ(args.heap, GetProcessHeap());
    ASSERT_NE(args.chars, nullptr);
    ASSERT_NE(args.items, nullptr);
    ASSERT_GE(args.count, 1);
    EXPECT_EQ(args.items[args.count], nullptr);
    const char* line = GetCommandLineA();
    EXPECT_EQ(HeapSize(args.heap, 0, args.chars), static_cast<SIZE_T>(2 * lstrlenA(line) + 1));
    for (int k = 0; k < args.count; ++k) {
        EXPECT_GE(args.items[k], args.chars);
        EXPECT_LT(args.items[k], args.chars + 2 * lstrlenA(line) + 1);
    }
    // The command line is only read.
    EXPECT_EQ(GetCommandLineA(), line);
}

// Whether a walk of the heap meets a block in use at this address.
bool inUse(HANDLE heap, const void* block)
{
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap, &entry))
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.lpData == block)
            return true;
    return false;
}

// The list releases both of its blocks, and only them: the process heap
// stays. The heap is locked from before the list is made until the walk
// after its release, so no other thread's block takes a freed address.
TEST(ArgListOfThisProcess, DestructorFreesBothBlocks)
{
    const HANDLE heap = GetProcessHeap();
    ASSERT_TRUE(HeapLock(heap));
    char** items = nullptr;
    char* chars = nullptr;
    bool itemsHeld = false, charsHeld = false;
    {
        const ArgList args;
        items = args.items;
        chars = args.chars;
        itemsHeld = inUse(heap, items);
        charsHeld = inUse(heap, chars);
    }
    const bool itemsLeft = inUse(heap, items), charsLeft = inUse(heap, chars);
    HeapUnlock(heap);
    ASSERT_NE(items, nullptr);
    ASSERT_NE(chars, nullptr);
    EXPECT_TRUE(itemsHeld);
    EXPECT_TRUE(charsHeld);
    EXPECT_FALSE(itemsLeft);
    EXPECT_FALSE(charsLeft);
    EXPECT_TRUE(HeapValidate(heap, 0, nullptr));
}

} // namespace
