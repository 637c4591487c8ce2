// The tool's conversion step on real Win32 heaps: the block is resized on
// its own heap, large texts convert, and a failed resize shows the one
// memory message over the owner window. A watcher thread reads and closes
// every message box, so no test waits on a box.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "convert/escape_win32.h"
#include "tests/support/BoxWatcher_win32.h"
#include "tests/support/HexBytes.h"
#include "tests/support/ReferenceConversion.h"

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

// A private heap like the one every text of a run comes from.
class PrivateHeap {
public:
    explicit PrivateHeap(SIZE_T initial = 0, SIZE_T maximum = 0) : heap_(HeapCreate(0, initial, maximum)) {}
    ~PrivateHeap()
    {
        if (heap_)
            HeapDestroy(heap_);
    }
    PrivateHeap(const PrivateHeap&) = delete;
    PrivateHeap& operator=(const PrivateHeap&) = delete;
    HANDLE get() const { return heap_; }

private:
    HANDLE heap_;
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
    bool everywhere;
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

TEST(EscapeTextOnHeap, ConvertsInABlockOfItsHeap)
{
    OwnerWindow owner;
    for (const Row& row : rows) {
        PrivateHeap heap;
        const std::string input = hexBytes(row.input);
        char* text = textOnHeap(heap.get(), input);
        ASSERT_NE(text, nullptr);
        BoxWatcher watcher;
        ASSERT_TRUE(escapeTextOnHeap(heap.get(), owner.get(), row.everywhere, text)) << row.input;
        EXPECT_TRUE(watcher.finish().empty());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(showHex(text), showHex(hexBytes(row.output))) << row.input;
        // The block is exactly the layout's minimum and still a sound block
        // of its heap.
        EXPECT_EQ(HeapSize(heap.get(), 0, text), 2 * input.size() + 6);
        EXPECT_TRUE(HeapValidate(heap.get(), 0, nullptr));
    }
}

// 3 MB: more than a size of 2048 bytes per text byte could ever describe.
TEST(EscapeTextOnHeap, ConvertsALargeText)
{
    std::string input;
    const std::string line = "x = \"\x95\x5C\x8E\xA6\"; y = '\x83\x5C'; z = \x94\x5C;\n";
    while (input.size() < 3 * 1024 * 1024)
        input += line;
    for (bool everywhere : {false, true}) {
        PrivateHeap heap;
        char* text = textOnHeap(heap.get(), input);
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(escapeTextOnHeap(heap.get(), nullptr, everywhere, text));
        const std::string expected = reference::convert(input, everywhere).text;
        ASSERT_EQ(lstrlenA(text), static_cast<int>(expected.size()));
        EXPECT_TRUE(std::string(text) == expected);
    }
}

TEST(EscapeTextOnHeap, FailedResizeShowsTheMemoryMessage)
{
    OwnerWindow owner;
    // A heap that cannot grow past 64 KiB holds the 36 KiB text but not its
    // 72 KiB block.
    PrivateHeap heap(0x10000, 0x10000);
    HANDLE small = heap.get();
    ASSERT_NE(small, nullptr);
    const std::string input(0x9000, 'a');
    char* text = textOnHeap(small, input);
    ASSERT_NE(text, nullptr);
    char* const old = text;

    BoxWatcher watcher;
    const bool converted = escapeTextOnHeap(small, owner.get(), false, text);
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
}

}  // namespace
