// The run's operations under Wine: each hands the run's own fields (heap,
// host window, flags, message buffer, arguments) to the subsystem that does
// the work; and the settings dialog's own failure, which ends the run as if
// cancelled after one message with the information icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/ToolRun_win32.h"
#include "tests/support/BoxWatcher_win32.h"

namespace {

// A ToolRun without a host, whose host window is one of the test's own; a
// test may point its arguments elsewhere, and the list of the process is put
// back before the run releases it.
class RunFixture : public ::testing::Test {
protected:
    RunFixture() : run(detached)
    {
        owner = CreateWindowExA(0, "STATIC", "Quenwick test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                10, 10, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        run.link.mainWindow = owner;
        savedCount = run.args.count;
        savedItems = run.args.items;
    }
    ~RunFixture() override
    {
        run.args.count = savedCount;
        run.args.items = savedItems;
        run.link.mainWindow = nullptr;
        DestroyWindow(owner);
    }

    ToolRun run;
    HWND owner = nullptr;
    int savedCount = 0;
    char** savedItems = nullptr;
};

TEST_F(RunFixture, SwitchesSetTheRunsFlagsAndReportOverItsHost)
{
    char program[] = "tool.exe", outside[] = "/O", noSlash[] = "qd";
    char* items[] = {program, outside, noSlash, nullptr};
    run.args.count = 3;
    run.args.items = items;
    run.showDialog = 0;
    run.processOutOfQuote = 0;
    std::vector<SeenBox> seen;
    bool result = false;
    {
        BoxWatcher watcher;
        result = run.parseSwitches();
        seen = watcher.seen();
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(run.showDialog, 1);
    EXPECT_EQ(run.processOutOfQuote, 1);
    // "qd": the missing slash is reported; d is a letter.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].owner, owner);
    EXPECT_EQ(seen[0].text, std::string(run.message));
    EXPECT_EQ(std::string(run.message).substr(0, 2), "2 ");
}

TEST_F(RunFixture, ConversionFollowsTheRunsOption)
{
    // 95 5C (表) outside quotes: converted only with processOutOfQuote.
    static const char text[] = "\x95\x5C";
    run.fetched = text;
    run.fetchedLength = 2;
    for (BYTE outside : {0, 1}) {
        run.processOutOfQuote = outside;
        const host::WriteText converted = run.escapeTrailBackslashes();
        ASSERT_EQ(converted.bytes, nullptr);
        std::vector<char> block(converted.length + 1, 'x');
        const uint32_t n = converted.make(converted.context, block.data());
        ASSERT_LE(n, converted.length);
        EXPECT_EQ(std::string(block.data(), n), outside ? "\x95\x5C\x5C" : "\x95\x5C");
        EXPECT_EQ(block[n], 0);
    }
}

// The converted text's block comes from the link's heap; when that heap
// has no room for it, the write back says so and leaves the pane as it was.
TEST_F(RunFixture, NoBlockForTheConversionWritesNothing)
{
    HWND pane = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 100, 50, owner, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(pane, nullptr);
    SendMessageA(pane, EM_SETLIMITTEXT, 0, 0);
    std::string text;
    while (text.size() < 12000)
        text += "x = \"\x95\x5C\";\r\n";
    SetWindowTextA(pane, text.c_str());
    // A heap that cannot grow past 16 KiB has no room for the 18,000 bytes
    // that the conversion of the text may need.
    HANDLE small = HeapCreate(0, 0x4000, 0x4000);
    ASSERT_NE(small, nullptr);
    HANDLE own = run.link.heap;
    run.link.heap = small;
    run.link.activePane = run.link.otherPane = pane;
    run.fetched = text.c_str();
    run.fetchedLength = static_cast<DWORD>(text.size());
    run.selectionMode = 0;
    run.processOutOfQuote = 0;
    const host::WriteResult result = run.writeBack(run.escapeTrailBackslashes());
    run.link.heap = own;
    run.link.activePane = run.link.otherPane = nullptr;
    HeapDestroy(small);
    EXPECT_EQ(int(result), int(host::WriteResult::noMemory));
    std::vector<char> now(text.size() + 2);
    EXPECT_EQ(GetWindowTextA(pane, now.data(), int(now.size())), int(text.size()));
    EXPECT_TRUE(std::string(now.data()) == text);
    DestroyWindow(pane);
}

TEST(SettingsDialogStart, FailureShowsInformationAndCancels)
{
    ToolRun run(detached);
    run.processOutOfQuote = 0;
    BoxWatcher watcher;
    // This test program carries no dialog 101.
    INT_PTR result = run.runSettingsDialog(GetModuleHandleA(nullptr));
    // The box is modal: the call cannot return before it was seen and answered.
    const std::vector<SeenBox> seen = watcher.finish();
    EXPECT_EQ(result, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Quenwick");
    EXPECT_EQ(seen[0].text, "ダイアログの起動に失敗しました。");
    EXPECT_TRUE(seen[0].informationIcon) << "not the information icon";
    EXPECT_EQ(run.processOutOfQuote, 0);
}

} // namespace
