// The tool's conversion step on real Win32 heaps: the block is resized on
// the link's heap, large texts convert, and a failed resize shows the one
// memory message over the host window. A watcher thread reads and closes
// every message box, so no test waits on a box.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/ToolRun_win32.h"
#include "tests/convert/HexBytes.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/BoxWatcher_win32.h"

namespace {

// A visible top-level window that stands in for the host main window.
class OwnerWindow {
public:
    OwnerWindow()
        : window_(CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                  200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr))
    {
    }
    ~OwnerWindow() { DestroyWindow(window_); }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_;
};

char* textOnHeap(HANDLE heap, const std::string& bytes)
{
    char* text = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes.size() + 1));
    if (text)
        CopyMemory(text, bytes.data(), bytes.size());
    return text;
}

struct Row {
    const char* input;
    bool outsideQuotes;
    const char* output;
};

// Worked examples: 95 5C is 表, 83 5C ソ, 94 5C 能.
const Row rows[] = {
    {"22 95 5C 22", false, "22 95 5C 5C 22"},
    {"95 5C", false, "95 5C"},
    {"95 5C", true, "95 5C 5C"},
    {"27 83 5C 27 20 22 94 5C 22", false, "27 83 5C 5C 27 20 22 94 5C 5C 22"},
    {"22 95 5C 5C 22", false, "22 95 5C 5C 22"},
    {"81 22 95 5C 22", false, "81 22 95 5C 5C 22"},
    {"22 95", false, "22 95"},
    {"", false, ""},
    {"", true, ""},
};

TEST(EscapeTrailBackslashes, ConvertsInABlockOfTheLinksHeap)
{
    OwnerWindow owner;
    for (const Row& row : rows) {
        ToolRun run(detached);
        run.link.mainWindow = owner.get();
        run.processOutOfQuote = row.outsideQuotes ? 1 : 0;
        const std::string input = hexBytes(row.input);
        char* text = textOnHeap(run.link.heap, input);
        ASSERT_NE(text, nullptr);
        BoxWatcher watcher;
        ASSERT_TRUE(run.escapeTrailBackslashes(text)) << row.input;
        EXPECT_TRUE(watcher.finish().empty());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(showHex(text), showHex(hexBytes(row.output))) << row.input;
        // The block is exactly the layout's minimum and still a sound block
        // of the link's heap.
        EXPECT_EQ(HeapSize(run.link.heap, 0, text), 2 * input.size() + 6);
        EXPECT_TRUE(HeapValidate(run.link.heap, 0, nullptr));
    }
}

// 3 MB: more than a size of 2048 bytes per text byte could ever describe.
TEST(EscapeTrailBackslashes, ConvertsALargeText)
{
    std::string input;
    const std::string line = "x = \"\x95\x5C\x8E\xA6\"; y = '\x83\x5C'; z = \x94\x5C;\n";
    while (input.size() < 3 * 1024 * 1024)
        input += line;
    for (bool outsideQuotes : {false, true}) {
        ToolRun run(detached);
        run.processOutOfQuote = outsideQuotes ? 1 : 0;
        char* text = textOnHeap(run.link.heap, input);
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(run.escapeTrailBackslashes(text));
        const std::string expected = reference::convert(input, outsideQuotes).text;
        ASSERT_EQ(lstrlenA(text), static_cast<int>(expected.size()));
        EXPECT_TRUE(std::string(text) == expected);
    }
}

TEST(EscapeTrailBackslashes, FailedResizeShowsTheMemoryMessage)
{
    OwnerWindow owner;
    ToolRun run(detached);
    run.link.mainWindow = owner.get();
    run.processOutOfQuote = 0;
    // A heap that cannot grow past 64 KiB holds the 36 KiB text but not its
    // 72 KiB block.
    HANDLE small = HeapCreate(0, 0x10000, 0x10000);
    ASSERT_NE(small, nullptr);
    HANDLE own = run.link.heap;
    run.link.heap = small;
    const std::string input(0x9000, 'a');
    char* text = textOnHeap(small, input);
    ASSERT_NE(text, nullptr);
    char* const old = text;

    BoxWatcher watcher;
    const bool converted = run.escapeTrailBackslashes(text);
    const std::vector<SeenBox> boxes = watcher.finish();

    EXPECT_FALSE(converted);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // "メモリが足りません。" in code page 932.
    EXPECT_EQ(showHex(boxes[0].text),
              showHex(hexBytes("83 81 83 82 83 8A 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 81 42")));
    EXPECT_EQ(boxes[0].caption, "Quenwick");
    EXPECT_TRUE(boxes[0].errorIcon);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
    EXPECT_EQ(boxes[0].owner, owner.get());
    // The old block stays on its heap, untouched.
    EXPECT_EQ(HeapSize(small, 0, old), input.size() + 1);
    EXPECT_EQ(std::string(old), input);

    run.link.heap = own;
    HeapDestroy(small);
}

}  // namespace
