// The shared-memory exchange with hosts that offer it: one named block and
// one private message move a whole text or a selection in one piece. The
// block and its views are closed by their owners on every way out.
#include "base/Handles_win32.h"
#include "host/HostInterface.h"
#include "host/HostLink_win32.h"

void HostLink::formatBlockName(HWND window, char* name)
{
    wsprintfA(name, "%s%u", host::blockNamePrefix,
              static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)));
}

bool HostLink::exchangeText(BYTE put, char** text, DWORD scope)
{
    DWORD unused = 0;
    return exchangeText(put, text, scope, &unused);
}

bool HostLink::exchangeText(BYTE put, char** text, DWORD scope, DWORD* length)
{
    if (captureIncomplete || version < host::exchangeVersion || !heap)
        return false;
    if (put && !*text)
        return false;
    const LONG measured = put ? lstrlenA(*text) : scope ? selectionLength(host::PaneRole::active) : textLength();
    // A negative length from the pane sizes no block; anything else leaves
    // room for the slack without wrapping.
    if (measured < 0)
        return false;
    const DWORD n = static_cast<DWORD>(measured);

    char name[blockNameSize];
    formatBlockName(mainWindow, name);
    SetLastError(ERROR_SUCCESS);
    const MappingHandle block(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                 n + host::blockSlack, name));
    if (!block.valid())
        return false;
    // Someone else's block of that name may be smaller than ours and is not
    // ours to fill: the text goes the message way instead.
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return false;

    if (put) {
        // The view is gone again before the host opens the block.
        const MappedView view(block, FILE_MAP_WRITE);
        if (!view.bytes())
            return false;
        const char* from = *text;
        for (DWORD i = 0; i <= n; ++i)
            view.bytes()[i] = from[i];
    }

    const LRESULT reply = SendMessageA(mainWindow, put ? host::putTextMessage : host::getTextMessage,
                                       scope, put ? static_cast<LPARAM>(n) : 0);
    if (!reply)
        return false;
    if (put)
        return true;

    char* buffer = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, n + 1));
    if (!buffer)
        return false;
    const MappedView view(block, FILE_MAP_READ);
    if (!view.bytes()) {
        HeapFree(heap, 0, buffer);
        return false;
    }
    for (DWORD i = 0; i < n; ++i)
        buffer[i] = view.bytes()[i];
    *text = buffer;
    // The block is n + 257 bytes and starts zero-filled, so byte n is still
    // 0 unless the host wrote past the length measured here.
    *length = view.bytes()[n] ? n + 1 : n;
    return true;
}
