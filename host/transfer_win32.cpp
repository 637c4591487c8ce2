// Moving text between the tool and the host's editor panes: the one-message
// pane operations, and the transfer operations of the link, whose decisions
// are the portable rules of host/TransferRules.h over these messages.
#include "host/HostInterface.h"
#include "host/HostLink_win32.h"
#include "host/TransferRules.h"

namespace {

// Turns the link's text operations into edit-control messages and lends them to the portable
// transfer rules. The read and replace methods call opsOf, which packs the link and the free
// functions below into a table. The rules get the link back as the context of those functions,
// which go on to the link's methods or message a pane directly. Sending is synchronous, so a call
// returns only after the pane has answered.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(window, message, wParam, lParam);
}

HostLink& linkOf(void* context)
{
    return *static_cast<HostLink*>(context);
}

bool offersExchange(void* context)
{
    return linkOf(context).offersExchange();
}

bool get(void* context, char** text, std::uint32_t scope, std::uint32_t* length)
{
    // exchangeText takes a DWORD pointer, which is a different type from a uint32_t pointer on
    // Win32, so a local carries the count; it is passed on even when the exchange fails.
    DWORD got = 0;
    const bool done = linkOf(context).exchangeText(0, text, scope, &got);
    *length = got;
    return done;
}

bool put(void* context, const host::WriteText& text, std::uint32_t scope, std::uint32_t most,
         std::uint32_t* length)
{
    DWORD made = 0;
    const bool done = linkOf(context).putText(text, scope, most, &made);
    *length = made;
    return done;
}

std::int32_t selectionStart(void* context)
{
    return linkOf(context).selectionStart(host::PaneRole::active);
}

std::int32_t selectionLength(void* context)
{
    return linkOf(context).selectionLength(host::PaneRole::active);
}

std::int32_t selectionEnd(void* context, host::PaneRole pane)
{
    return linkOf(context).selectionEnd(pane);
}

std::int32_t limit(void* context, host::PaneRole pane)
{
    return linkOf(context).textLimit(pane);
}

std::int32_t textLength(void* context)
{
    return linkOf(context).textLength();
}

// ask counts characters without the terminator, while WM_GETTEXT counts it too: an ask of 100
// needs 101 bytes at into.
std::int32_t getText(void* context, char* into, std::uint32_t ask)
{
    return static_cast<std::int32_t>(
        send(linkOf(context).otherPane, WM_GETTEXT, ask + 1, reinterpret_cast<LPARAM>(into)));
}

void selectRange(void* context, host::PaneRole pane, std::int32_t from, std::int32_t to)
{
    HostLink& link = linkOf(context);
    send(pane == host::PaneRole::other ? link.otherPane : link.activePane, EM_SETSEL,
         static_cast<WPARAM>(from), to);
}

void clear(void* context)
{
    linkOf(context).clearSelection(host::PaneRole::other);
}

void undo(void* context)
{
    linkOf(context).undo(host::PaneRole::other);
}

void insert(void* context, host::PaneRole pane, const char* text)
{
    linkOf(context).insertText(text, pane);
}

char* allocate(void* context, std::uint32_t size)
{
    HANDLE heap = linkOf(context).heap;
    return heap ? static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, size)) : nullptr;
}

// The block may move, so the returned pointer replaces the old one. On failure the result is null
// and the old block is still allocated.
char* shrink(void* context, char* block, std::uint32_t size)
{
    return static_cast<char*>(HeapReAlloc(linkOf(context).heap, HEAP_ZERO_MEMORY, block, size));
}

void release(void* context, char* block)
{
    HeapFree(linkOf(context).heap, 0, block);
}

// The entries fill PaneOps by position. clear and undo, or selectionStart and textLength, share a
// signature, so swapping them would still compile. The table points to the link and must not
// outlive it.
host::PaneOps opsOf(HostLink& link)
{
    return {&link, offersExchange, get, put, selectionStart, selectionLength, selectionEnd, limit, textLength,
            getText, selectRange, clear, undo, insert, allocate, shrink, release, host::replacePieceLimit};
}

}  // namespace

void HostLink::clearSelection(host::PaneRole role)
{
    send(paneWindow(role), WM_CLEAR, 0, 0);
}

void HostLink::undo(host::PaneRole role)
{
    send(paneWindow(role), EM_UNDO, 0, 0);
}

// Replaces the selection, or inserts at the caret when nothing is selected. The 0 tells the
// control not to make the change undoable.
void HostLink::insertText(const char* text, host::PaneRole role)
{
    send(paneWindow(role), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
}

LONG HostLink::currentLine(host::PaneRole role)
{
    return static_cast<LONG>(send(paneWindow(role), EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
}

LONG HostLink::selectionStart(host::PaneRole role)
{
    DWORD start = 0;
    // The position is taken through the pointer because the message's return value has only 16
    // bits for it.
    send(paneWindow(role), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<LONG>(start);
}

void HostLink::setCaret(LONG at, host::PaneRole role)
{
    send(paneWindow(role), EM_SETSEL, static_cast<WPARAM>(at), at);
}

LONG HostLink::selectionLength(host::PaneRole role)
{
    DWORD start = 0, end = 0;
    send(paneWindow(role), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<LONG>(end - start);
}

LONG HostLink::textLength()
{
    return static_cast<LONG>(send(activePane, WM_GETTEXTLENGTH, 0, 0));
}

LONG HostLink::selectionEnd(host::PaneRole role)
{
    DWORD start = 0, end = 0;
    send(paneWindow(role), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<LONG>(end);
}

LONG HostLink::textLimit(host::PaneRole role)
{
    return static_cast<LONG>(send(paneWindow(role), EM_GETLIMITTEXT, 0, 0));
}

// Finds the length from where a full selection ends, then puts the old selection back: with 5 to 9
// selected in 120 characters, it selects all, reads 120 and restores 5 to 9.
LONG HostLink::lengthBySelectingAll()
{
    DWORD start = 0, end = 0;
    send(activePane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    send(activePane, EM_SETSEL, 0, -1);
    const LONG length = selectionEnd(host::PaneRole::active);
    send(activePane, EM_SETSEL, start, static_cast<LPARAM>(end));
    return length;
}

// Below selectionModeVersion the message is not sent, and the answer is inferred from whether the
// active pane has a selection. Otherwise only the replies -1, 0 and 1 are accepted; a reply of 7
// becomes unknownSelectionMode.
LONG HostLink::querySelectionMode()
{
    if (version < host::selectionModeVersion)
        return selectionLength(host::PaneRole::active) != 0 ? 0 : host::noSelection;
    const LONG reply = static_cast<LONG>(send(mainWindow, host::selectionModeMessage, 0, 0));
    return reply >= -1 && reply <= 1 ? reply : host::unknownSelectionMode;
}

char* HostLink::readWholeText(DWORD* length)
{
    std::uint32_t got = 0;
    char* text = host::readWholeText(opsOf(*this), &got);
    if (length)
        *length = got;
    return text;
}

char* HostLink::readSelection(DWORD* length)
{
    std::uint32_t got = 0;
    char* text = host::readSelection(opsOf(*this), &got);
    if (length)
        *length = got;
    return text;
}

// For plain strings: the text ends at its first zero byte, and each outcome other than written
// becomes false. The overload taking WriteText returns the exact result.
bool HostLink::replaceWholeText(const char* text)
{
    const host::WriteText given = host::readyText(text, static_cast<DWORD>(lstrlenA(text)));
    return host::replaceWholeText(opsOf(*this), given, host::noText) == host::WriteResult::written;
}

bool HostLink::replaceSelection(const char* text)
{
    const host::WriteText given = host::readyText(text, static_cast<DWORD>(lstrlenA(text)));
    return host::replaceSelection(opsOf(*this), given, host::noText) == host::WriteResult::written;
}

host::WriteResult HostLink::replaceWholeText(const host::WriteText& text, const host::WriteText& before)
{
    return host::replaceWholeText(opsOf(*this), text, before);
}

host::WriteResult HostLink::replaceSelection(const host::WriteText& text, const host::WriteText& before)
{
    return host::replaceSelection(opsOf(*this), text, before);
}
