// The tool's conversion step on Win32: grows the fetched text's heap block
// to the size the in-place conversion needs and runs the core in it.
#include "convert/escape_win32.h"

#include "convert/BackslashEscape.h"
#include "res/Caption.h"

bool escapeTextOnHeap(HANDLE heap, HWND owner, bool everywhere, char*& text)
{
    const DWORD n = static_cast<DWORD>(lstrlenA(text));
    uint32_t size = 0;
    // The block holds the text, four spare bytes and a copy of the text,
    // each with its NUL: 2n + 6 bytes, the least the layout needs.
    if (blockSizeForText(n, size)) {
        // Only this thread uses the heap during the run.
        text = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY | HEAP_NO_SERIALIZE, text, size));
    } else {
        text = nullptr;
    }
    if (!text) {
        MessageBoxA(owner, "メモリが足りません。", toolCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    convertInBlock(reinterpret_cast<unsigned char*>(text), n, everywhere);
    return true;
}
