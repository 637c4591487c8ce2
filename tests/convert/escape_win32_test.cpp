// The tool's conversion on Win32: from the fetched text straight into a
// block of the size its bound gives, on a real heap, for the worked
// examples, the most backslashes a text can take and a large text; and the
// one memory message over the owner window. A watcher thread reads and
// closes every message box, so no test waits on a box.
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

// Converts the bytes into a block of exactly the bound's size on the heap,
// which then has to be a sound block still.
std::string convertedOnHeap(HANDLE heap, const std::string& input, bool everywhere)
{
    const DWORD n = static_cast<DWORD>(input.size());
    char* block = static_cast<char*>(HeapAlloc(heap, 0, convertedBound(n) + 1));
    if (!block)
        return "(no block)";
    const DWORD written = convertText(input.data(), n, everywhere, block);
    EXPECT_LE(written, convertedBound(n));
    EXPECT_EQ(block[written], 0);
    EXPECT_TRUE(HeapValidate(heap, 0, block));
    return std::string(block, written);
}

struct Row {
    const char* input;
    bool everywhere;
    const char* output;
};

// Worked examples (95 5C is 表, 83 5C ソ, 94 5C 能), and texts that gain the
// most a text can: a backslash after every two bytes.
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
    {"95 5C 95 5C 95 5C", true, "95 5C 5C 95 5C 5C 95 5C 5C"},
    {"95 5C 95 5C 95 5C 95", true, "95 5C 5C 95 5C 5C 95 5C 5C 95"},
    {"00 95 5C", true, "00 95 5C 5C"},
};

TEST(ConvertText, IntoABlockOfTheBoundsSize)
{
    PrivateHeap heap;
    for (const Row& row : rows) {
        EXPECT_EQ(showHex(convertedOnHeap(heap.get(), hexBytes(row.input), row.everywhere)),
                  showHex(hexBytes(row.output)))
            << row.input;
    }
    EXPECT_TRUE(HeapValidate(heap.get(), 0, nullptr));
}

// 3 MB: more than a size of 2048 bytes per text byte could ever describe.
TEST(ConvertText, ALargeText)
{
    std::string input;
    const std::string line = "x = \"\x95\x5C\x8E\xA6\"; y = '\x83\x5C'; z = \x94\x5C;\n";
    while (input.size() < 3 * 1024 * 1024)
        input += line;
    PrivateHeap heap;
    for (bool everywhere : {false, true}) {
        const std::string expected = reference::convert(input, everywhere).text;
        EXPECT_TRUE(convertedOnHeap(heap.get(), input, everywhere) == expected);
    }
}

TEST(MemoryMessage, OneBoxOverTheOwner)
{
    OwnerWindow owner;
    BoxWatcher watcher;
    showMemoryMessage(owner.get());
    const std::vector<SeenBox> boxes = watcher.finish();
    ASSERT_EQ(boxes.size(), 1u);
    // "メモリが足りません。" in code page 932.
    EXPECT_EQ(showHex(boxes[0].text),
              showHex(hexBytes("83 81 83 82 83 8A 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 81 42")));
    EXPECT_EQ(boxes[0].caption, "Quenwick");
    EXPECT_TRUE(boxes[0].errorIcon);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
    EXPECT_EQ(boxes[0].owner, owner.get());
}

}  // namespace
