// Moving text between the tool and the host's editor panes with standard
// edit-control messages. Every reply of the pane is outside input: lengths
// and counts are checked before they size or place anything in a buffer.
#include "convert/ShiftJis.h"
#include "host/HostInterface.h"
#include "host/HostLink_win32.h"

namespace {

// Wine does not deliver an EM_REPLACESEL to another process once its text
// is 2^20 UTF-16 characters or more (the call fails with access denied), so
// a long write goes out in pieces of at most this many bytes. A cp932 byte
// never makes more than one UTF-16 character, and the pane takes each piece
// at the caret, where the write loops already hand it the rest.
constexpr DWORD replacePieceLimit = 1u << 19;

LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(window, message, wParam, lParam);
}

LPARAM position(DWORD value)
{
    return static_cast<LPARAM>(static_cast<LONG>(value));
}

}  // namespace

void HostLink::clearSelection(BYTE onOther)
{
    send(pane(onOther), WM_CLEAR, 0, 0);
}

void HostLink::undo(BYTE onOther)
{
    send(pane(onOther), EM_UNDO, 0, 0);
}

void HostLink::insertText(const char* text, BYTE onOther)
{
    send(pane(onOther), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
}

// Hands the pane the text's first `available` bytes, or of a longer text
// its leading whole characters up to replacePieceLimit bytes, copied into a
// scratch block that the caller releases.
void HostLink::insertPiece(const char* text, DWORD available, BYTE onOther, char*& scratch)
{
    if (available <= replacePieceLimit) {
        insertText(text, onOther);
        return;
    }
    if (!scratch)
        scratch = static_cast<char*>(HeapAlloc(heap, 0, replacePieceLimit + 1));
    if (!scratch) {
        insertText(text, onOther);
        return;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    DWORD cut = 0;
    for (;;) {
        const DWORD step = isLeadByte(bytes[cut]) && isTrailByte(bytes[cut + 1]) ? 2 : 1;
        if (cut + step > replacePieceLimit)
            break;
        cut += step;
    }
    for (DWORD i = 0; i < cut; ++i)
        scratch[i] = text[i];
    scratch[cut] = 0;
    insertText(scratch, onOther);
}

LONG HostLink::currentLine(BYTE onOther)
{
    return static_cast<LONG>(send(pane(onOther), EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
}

void HostLink::selectLine(LONG line, BYTE onOther)
{
    if (line == -1) {
        send(pane(onOther), EM_SETSEL, 0, -1);
        return;
    }
    const LONG start = static_cast<LONG>(send(pane(onOther), EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    if (start == -1) {
        const LONG end = textLength();
        send(pane(onOther), EM_SETSEL, static_cast<WPARAM>(end), end);
        return;
    }
    const LONG next = static_cast<LONG>(static_cast<DWORD>(line) + 1);
    LONG end = static_cast<LONG>(send(pane(onOther), EM_LINEINDEX, static_cast<WPARAM>(next), 0));
    if (end == -1)
        end = textLength();
    send(pane(onOther), EM_SETSEL, static_cast<WPARAM>(start), end);
}

LONG HostLink::selectionStart(BYTE onOther)
{
    DWORD start = 0;
    send(pane(onOther), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<LONG>(start);
}

void HostLink::setCaret(LONG at, BYTE onOther)
{
    send(pane(onOther), EM_SETSEL, static_cast<WPARAM>(at), at);
}

LONG HostLink::selectionLength(BYTE onOther)
{
    DWORD start = 0, end = 0;
    send(pane(onOther), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<LONG>(end - start);
}

LONG HostLink::textLength()
{
    return static_cast<LONG>(send(activePane, WM_GETTEXTLENGTH, 0, 0));
}

LONG HostLink::querySelectionMode()
{
    if (version < host::selectionModeVersion)
        return selectionLength(0) != 0 ? 0 : host::noSelection;
    const LONG reply = static_cast<LONG>(send(mainWindow, host::selectionModeMessage, 0, 0));
    return reply >= -1 && reply <= 1 ? reply : host::unknownSelectionMode;
}

// One WM_GETTEXT of at most ask bytes (and the NUL) from otherPane into the
// buffer. A reply that claims more than was asked counts as what was asked;
// a negative one as nothing.
DWORD HostLink::readPiece(char* into, DWORD ask)
{
    const LONG got = static_cast<LONG>(send(otherPane, WM_GETTEXT, ask + 1, reinterpret_cast<LPARAM>(into)));
    if (got < 0)
        return 0;
    return static_cast<DWORD>(got) > ask ? ask : static_cast<DWORD>(got);
}

char* HostLink::readWholeText()
{
    DWORD unused = 0;
    return readWholeText(&unused);
}

char* HostLink::readWholeText(DWORD* readLength)
{
    *readLength = 0;
    char* buffer = nullptr;
    if (exchangeText(0, &buffer, 0, readLength))
        return buffer;
    if (!heap)
        return nullptr;

    const LONG selStart = selectionStart(0);
    const LONG selLength = selectionLength(0);
    const LONG measured = textLength();
    // No text is longer than the address space; a negative length sizes
    // nothing.
    if (measured < 0)
        return nullptr;
    const DWORD length = static_cast<DWORD>(measured);
    buffer = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, length + 1));
    if (!buffer)
        return nullptr;

    // Pieces come from the start of the pane: each one read is deleted so
    // the next follows it, and every deletion is undone at the end.
    DWORD got = readPiece(buffer, length < host::maxPiece ? length : host::maxPiece);
    DWORD pos = got;
    DWORD deletions = 0;
    while (pos < length && got != 0) {
        send(otherPane, EM_SETSEL, 0, position(got));
        clearSelection(1);
        ++deletions;
        const DWORD ask = got > length - pos ? length - pos : got;
        got = readPiece(buffer + pos, ask);
        pos += got;
    }
    buffer[pos] = 0;
    *readLength = pos;
    if (deletions == 0)
        return buffer;

    for (DWORD i = 0; i < deletions; ++i)
        undo(1);
    if (!usesTwoPanes())
        send(otherPane, EM_SETSEL, static_cast<WPARAM>(selStart),
             position(static_cast<DWORD>(selStart) + static_cast<DWORD>(selLength)));
    return buffer;
}

char* HostLink::readSelection()
{
    char* buffer = nullptr;
    DWORD unused = 0;
    if (exchangeText(0, &buffer, 1, &unused))
        return buffer;

    const LONG selStart = selectionStart(0);
    const LONG selLength = selectionLength(0);
    DWORD readLength = 0;
    buffer = readWholeText(&readLength);
    if (!buffer)
        return nullptr;

    // Only the part of the measured selection that lies inside the text
    // actually read: the pane may have changed between the measurements.
    const LONGLONG from = selStart < 0 ? 0 : selStart;
    LONGLONG to = static_cast<LONGLONG>(selStart) + (selLength < 0 ? 0 : selLength);
    const DWORD start = from > readLength ? readLength : static_cast<DWORD>(from);
    DWORD end = to > readLength ? readLength : to < start ? start : static_cast<DWORD>(to);
    const DWORD count = end - start;
    for (DWORD i = 0; i < count; ++i)
        buffer[i] = buffer[start + i];
    buffer[count] = 0;

    void* shrunk = HeapReAlloc(heap, HEAP_ZERO_MEMORY, buffer, count + 1);
    return shrunk ? static_cast<char*>(shrunk) : buffer;
}

void HostLink::replaceWholeText(const char* text)
{
    char* given = const_cast<char*>(text);
    DWORD unused = 0;
    if (exchangeText(1, &given, 0, &unused))
        return;

    const DWORD length = static_cast<DWORD>(lstrlenA(text));
    char* scratch = nullptr;
    selectLine(-1, 1);
    insertPiece(text, length, 1, scratch);
    // The pane may take only a leading part per message and leave the caret
    // after it: hand it the rest until it holds it all or takes no more.
    DWORD n = static_cast<DWORD>(textLength());
    DWORD grown = n;
    while (n < length && grown != 0) {
        insertPiece(text + n, length - n, 1, scratch);
        const DWORD m = static_cast<DWORD>(textLength());
        grown = m - n;
        n = m;
    }
    if (scratch)
        HeapFree(heap, 0, scratch);
}

void HostLink::replaceSelection(const char* text)
{
    const LONG selStart = selectionStart(0);
    const LONG selLength = selectionLength(0);
    const DWORD length = static_cast<DWORD>(lstrlenA(text));

    char* given = const_cast<char*>(text);
    DWORD unused = 0;
    if (!exchangeText(1, &given, 1, &unused)) {
        const DWORD rest = static_cast<DWORD>(textLength()) - static_cast<DWORD>(selLength);
        char* scratch = nullptr;
        insertPiece(text, length, 0, scratch);
        DWORD inserted = static_cast<DWORD>(textLength()) - rest;
        DWORD grown = inserted;
        while (inserted < length && grown != 0) {
            insertPiece(text + inserted, length - inserted, 0, scratch);
            const DWORD now = static_cast<DWORD>(textLength()) - rest;
            grown = now - inserted;
            inserted = now;
        }
        if (scratch)
            HeapFree(heap, 0, scratch);
    }
    send(activePane, EM_SETSEL, static_cast<WPARAM>(selStart),
         position(static_cast<DWORD>(selStart) + length));
}
