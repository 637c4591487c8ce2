// The shared-memory exchange with hosts that offer it: one named block and
// one private message move a whole text or a selection in one piece. The
// block and its views are closed by their owners on every way out.
#include "base/Handles_win32.h"
#include "host/HostInterface.h"
#include "host/HostLink_win32.h"

namespace {

// Opens the exchange block of `size` bytes under the host's name into
// `block`: false when that fails, or when someone else already holds the
// name (that block may be smaller than ours and is not ours to fill).
bool openBlock(HWND mainWindow, DWORD size, MappingHandle& block)
{
    char name[HostLink::blockNameSize];
    HostLink::formatBlockName(mainWindow, name);
    SetLastError(ERROR_SUCCESS);
    block.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name));
    if (block.valid() && GetLastError() == ERROR_ALREADY_EXISTS)
        block.reset();
    return block.valid();
}

}  // namespace

void HostLink::formatBlockName(HWND window, char* name)
{
    wsprintfA(name, "%s%u", host::blockNamePrefix,
              static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)));
}

bool HostLink::offersExchange() const
{
    return !captureIncomplete && version >= host::exchangeVersion && heap;
}

bool HostLink::exchangeText(BYTE put, char** text, DWORD scope)
{
    DWORD length = 0;
    return exchangeText(put, text, scope, &length);
}

bool HostLink::exchangeText(BYTE put, char** text, DWORD scope, DWORD* length)
{
    *length = 0;
    if (put)
        return *text && putText(host::readyText(*text, static_cast<DWORD>(lstrlenA(*text))), scope, 0xFFFFFFFFu,
                                length);
    if (!offersExchange())
        return false;
    const LONG measured = scope ? selectionLength(host::PaneRole::active) : lengthBySelectingAll();
    // A negative length from the pane sizes no block; anything else leaves
    // room for the slack without wrapping.
    if (measured < 0)
        return false;
    const DWORD n = static_cast<DWORD>(measured);
    MappingHandle block;
    if (!openBlock(mainWindow, n + host::blockSlack, block))
        return false;
    if (!SendMessageA(mainWindow, host::getTextMessage, scope, 0))
        return false;

    char* buffer = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, n + 1));
    if (!buffer)
        return false;
    const MappedView view(block, FILE_MAP_READ);
    if (!view.bytes()) {
        HeapFree(heap, 0, buffer);
        return false;
    }
    // The exe's own memcpy, which takes 16 bytes at a time where it can.
    __builtin_memcpy(buffer, view.bytes(), n);
    *text = buffer;
    // The block is n + 257 bytes and starts zero-filled, so byte n is still
    // 0 unless the host wrote past the length measured here.
    *length = view.bytes()[n] ? n + 1 : n;
    return true;
}

bool HostLink::putText(const host::WriteText& text, DWORD scope, DWORD most, DWORD* length)
{
    *length = 0;
    if (!offersExchange() || text.none() || text.length > 0xFFFFFFFFu - host::blockSlack)
        return false;
    MappingHandle block;
    if (!openBlock(mainWindow, text.length + host::blockSlack, block))
        return false;
    DWORD n = 0;
    {
        // The view is gone again before the host opens the block.
        const MappedView view(block, FILE_MAP_WRITE);
        if (!view.bytes())
            return false;
        char* into = view.bytes();
        if (text.bytes) {
            n = text.length;
            __builtin_memcpy(into, text.bytes, n);
        } else {
            n = text.make(text.context, into);
            n = n < text.length ? n : text.length;
        }
        into[n] = 0;
    }
    *length = n;
    if (n > most)
        return false;
    return SendMessageA(mainWindow, host::putTextMessage, scope, static_cast<LPARAM>(n)) != 0;
}
