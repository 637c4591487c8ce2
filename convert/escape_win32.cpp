// The tool's conversion on Win32: one pass of the core from the fetched
// text into the block of the write back, and the memory message.
#include "convert/escape_win32.h"

#include "convert/BackslashEscape.h"
#include "res/Caption.h"

DWORD convertedBound(DWORD n)
{
    return static_cast<DWORD>(convertChunkBound(n));
}

DWORD convertText(const char* text, DWORD n, bool everywhere, char* into)
{
    ConvertState state;
    const size_t written = convertChunk(state, reinterpret_cast<const unsigned char*>(text), n,
                                        reinterpret_cast<unsigned char*>(into), everywhere, true);
    into[written] = 0;
    return static_cast<DWORD>(written);
}

void showMemoryMessage(HWND owner)
{
    MessageBoxA(owner, "メモリが足りません。", toolCaption, MB_OK | MB_ICONERROR);
}
