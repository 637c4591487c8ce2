// The switch messages under Wine: each unreadable argument gets its own
// modal box with the exact cp932 text, owned by the host main window. A
// watcher thread reads every box and presses OK, so no test waits for a
// person.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmdline/switches_win32.h"
#include "tests/support/BoxWatcher_win32.h"

namespace {

// " 番目の引数が認識できません： '" in code page 932, written out by hand.
const unsigned char messageMiddle[] = {
    0x20, 0x94, 0xD4, 0x96, 0xDA, 0x82, 0xCC, 0x88, 0xF8, 0x90, 0x94, 0x82, 0xAA, 0x94, 0x46, 0x8E,
    0xAF, 0x82, 0xC5, 0x82, 0xAB, 0x82, 0xDC, 0x82, 0xB9, 0x82, 0xF1, 0x81, 0x46, 0x20, 0x27,
};

std::string expectedMessage(int k, const std::string& item)
{
    return std::to_string(k) + std::string(reinterpret_cast<const char*>(messageMiddle), sizeof messageMiddle) +
           item + "'";
}

// The test's own arguments, a message buffer of the run's size and a window
// that stands in for the host main window.
class ReportFixture : public ::testing::Test {
protected:
    ReportFixture()
    {
        owner = CreateWindowExA(0, "STATIC", "Quenwick test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                10, 10, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~ReportFixture() override { DestroyWindow(owner); }

    void useArguments(std::vector<std::string> arguments)
    {
        texts = std::move(arguments);
        items.clear();
        for (std::string& t : texts)
            items.push_back(&t[0]);
        items.push_back(nullptr);
    }

    int count() const { return static_cast<int>(texts.size()); }
    void report(int k) { showBadArgument(message, owner, count(), items.data(), k); }
    SwitchChoice readSwitches() { return readSwitchesShowingErrors(message, owner, count(), items.data()); }

    void expectErrorBox(const SeenBox& box, const std::string& text)
    {
        EXPECT_TRUE(box.visible);
        EXPECT_EQ(box.caption, "Quenwick");
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.owner, owner);
        EXPECT_TRUE(box.errorIcon);
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    }

    char message[4096];
    HWND owner = nullptr;
    std::vector<std::string> texts;
    std::vector<const char*> items;
};

TEST_F(ReportFixture, ShowsExactMessageForEachItem)
{
    useArguments({"tool.exe", "/X", "qrs", "-O", "/\x82\x6E", "100%s%d"});
    for (int k = 1; k < 6; ++k) {
        SCOPED_TRACE(k);
        std::vector<SeenBox> seen;
        {
            BoxWatcher watcher;
            report(k);
            seen = watcher.seen();
        }
        const std::string expected = expectedMessage(k, texts[k]);
        EXPECT_EQ(std::string(message), expected);
        ASSERT_EQ(seen.size(), 1u);
        expectErrorBox(seen[0], expected);
    }
}

TEST_F(ReportFixture, ReadingShowsEveryReportInOrder)
{
    useArguments({"tool.exe", "/Xd", "", "y", "/O", "/"});
    std::vector<SeenBox> seen;
    SwitchChoice choice = {};
    {
        BoxWatcher watcher;
        choice = readSwitches();
        seen = watcher.seen();
    }
    EXPECT_EQ(choice.showDialog, 1);
    EXPECT_EQ(choice.processOutOfQuote, 1);
    ASSERT_EQ(seen.size(), 3u);
    expectErrorBox(seen[0], expectedMessage(1, "/Xd"));
    expectErrorBox(seen[1], expectedMessage(3, "y"));
    expectErrorBox(seen[2], expectedMessage(5, "/"));
}

TEST_F(ReportFixture, ReadableSwitchesShowNothing)
{
    useArguments({"tool.exe", "/O", "/d"});
    std::vector<SeenBox> seen;
    SwitchChoice choice = {};
    {
        BoxWatcher watcher;
        choice = readSwitches();
        Sleep(200);
        seen = watcher.seen();
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(choice.showDialog, 0);
    EXPECT_EQ(choice.processOutOfQuote, 1);
}

// wsprintfA stops at 1,024 bytes: 1,023 of the message and its NUL. The rest
// of the 4,096-byte buffer stays untouched.
TEST_F(ReportFixture, LongArgumentIsCutToFit)
{
    useArguments({"tool.exe", "q" + std::string(1999, 'x')});
    std::memset(message, 'Z', sizeof message);
    std::vector<SeenBox> seen;
    {
        BoxWatcher watcher;
        report(1);
        seen = watcher.seen();
    }
    const std::string cut = expectedMessage(1, texts[1]).substr(0, 1023);
    EXPECT_EQ(std::string(message), cut);
    for (size_t i = 1024; i < sizeof message; ++i)
        ASSERT_EQ(message[i], 'Z') << i;
    ASSERT_EQ(seen.size(), 1u);
    expectErrorBox(seen[0], cut);
}

} // namespace
