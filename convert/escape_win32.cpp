// The tool's conversion step: grows the fetched text's block on the link's
// heap to the size the in-place conversion needs and runs the core in it.
#include <windows.h>

#include "app/ToolRun_win32.h"
#include "convert/BackslashEscape.h"

bool ToolRun::escapeTrailBackslashes(char*& text)
{
    const DWORD n = static_cast<DWORD>(lstrlenA(text));
    uint32_t size = 0;
    // The block holds the text, four spare bytes and a copy of the text,
    // each with its NUL: 2n + 6 bytes, the least the layout needs.
    if (blockSizeForText(n, size)) {
        // Only this thread uses the heap during the run.
        text = static_cast<char*>(
            HeapReAlloc(link.heap, HEAP_ZERO_MEMORY | HEAP_NO_SERIALIZE, text, size));
    } else {
        text = nullptr;
    }
    if (!text) {
        MessageBoxA(link.mainWindow, "メモリが足りません。", "Quenwick", MB_OK | MB_ICONERROR);
        return false;
    }
    convertInBlock(reinterpret_cast<unsigned char*>(text), n, processOutOfQuote != 0);
    return true;
}
