// The link record: ties one run of the tool to one host editor window. It
// owns the private heap from which every text buffer of the run comes, so
// destroying the record releases all of them at once.
#pragma once

#include <windows.h>

#include <cstddef>

#include "host/TransferRules.h"

// The host's version packed as major<<24 | minor<<16 | build<<8 | revision;
// 0 when it cannot be read.
typedef DWORD HostVersion;

// What a pane showed at the end of the capture.
struct PaneView {
    LONG topLine;
    LONG caretLine;
    LONG selStart;
    LONG selLength;
};

// Builds a record with a private heap and no host behind it, for code that
// supplies text to the link itself (tests, tools without an editor).
struct DetachedTag {};
constexpr DetachedTag detached{};

class HostLink {
public:
    HANDLE heap;
    HWND mainWindow;
    HostVersion version;
    HWND activePane;
    HWND otherPane;
    // From here to otherView: set by the capture and read by nothing after
    // it. firstPane and secondPane choose the two panes above, hostExePath
    // leads to the version; the rest records what the host showed.
    HWND firstPane;
    HWND secondPane;
    const char* editedFileName;
    const char* hostExePath;
    const char* hostIniPath;
    PaneView activeView;
    PaneView otherView;
    BYTE captureIncomplete;

    // The capture: finds the host in the foreground and attaches to it.
    HostLink();
    explicit HostLink(DetachedTag);
    ~HostLink();
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    void reset();
    bool captureFailed() const { return activePane == nullptr; }
    bool usesTwoPanes() const { return activePane != otherPane; }

    // Capture.
    static HWND findHostWindow();
    void attach(HWND window);
    char* readChildText(const char* className);

    // One-message pane operations, to activePane or otherPane.
    void clearSelection(host::PaneRole role);
    void undo(host::PaneRole role);
    void insertText(const char* text, host::PaneRole role);
    LONG currentLine(host::PaneRole role);
    LONG selectionStart(host::PaneRole role);
    void setCaret(LONG position, host::PaneRole role);
    LONG selectionLength(host::PaneRole role);
    LONG textLength();
    // EM_GETSEL's end: the caret after an EM_REPLACESEL.
    LONG selectionEnd(host::PaneRole role);
    // EM_GETLIMITTEXT.
    LONG textLimit(host::PaneRole role);
    // The length of activePane's text from its selection with everything
    // selected, which moves no text (a WM_GETTEXTLENGTH from another process
    // makes Wine copy the whole text); the selection is set again after it.
    LONG lengthBySelectingAll();

    // Text transfer; each offers its job to the shared-memory exchange first.
    // A read gives null when the pane did not give the whole text, and its
    // length when asked. A write of a text it is given gives false when the
    // pane did not take the whole of it; the run's write makes the text
    // where it is needed and puts back `before` when the pane takes less.
    LONG querySelectionMode();
    char* readWholeText(DWORD* length = nullptr);
    char* readSelection(DWORD* length = nullptr);
    bool replaceWholeText(const char* text);
    bool replaceSelection(const char* text);
    host::WriteResult replaceWholeText(const host::WriteText& text, const host::WriteText& before);
    host::WriteResult replaceSelection(const host::WriteText& text, const host::WriteText& before);

    // The shared-memory exchange with recent hosts.
    bool offersExchange() const;
    bool exchangeText(BYTE put, char** text, DWORD scope);

    // The name of the exchange block for a main window: the prefix and the
    // handle in unsigned decimal, at most blockNameSize bytes with the NUL.
    static constexpr int blockNameSize = 32;
    static void formatBlockName(HWND window, char* name);

    // The same exchange, also telling how many bytes the host put into the
    // block of a get: the measured length n, or n + 1 when the host wrote
    // past it (the buffer still holds the first n). A host that wrote more
    // than the tool measured has a longer text than the tool is about to
    // write back over, or pads it: either way the n bytes are not its text.
    // For a put, the text's length.
    bool exchangeText(BYTE put, char** text, DWORD scope, DWORD* length);

    // The put of a text made straight into the block, sized for the most
    // bytes it can have; sent only when it came out at most `most` bytes
    // long. *length is how long it came out.
    bool putText(const host::WriteText& text, DWORD scope, DWORD most, DWORD* length);

private:
    HWND paneWindow(host::PaneRole role) const
    {
        return role == host::PaneRole::other ? otherPane : activePane;
    }
    PaneView viewOf(host::PaneRole role);
};

// The record as documented: its fields in this order, a view four 32-bit
// values.
namespace hostlink {
constexpr size_t fieldOrder[] = {
    offsetof(HostLink, heap),
    offsetof(HostLink, mainWindow),
    offsetof(HostLink, version),
    offsetof(HostLink, activePane),
    offsetof(HostLink, otherPane),
    offsetof(HostLink, firstPane),
    offsetof(HostLink, secondPane),
    offsetof(HostLink, editedFileName),
    offsetof(HostLink, hostExePath),
    offsetof(HostLink, hostIniPath),
    offsetof(HostLink, activeView),
    offsetof(HostLink, otherView),
    offsetof(HostLink, captureIncomplete),
};
constexpr bool inFieldOrder()
{
    for (size_t i = 1; i < sizeof fieldOrder / sizeof fieldOrder[0]; ++i)
        if (fieldOrder[i - 1] >= fieldOrder[i])
            return false;
    return fieldOrder[0] == 0;
}
}  // namespace hostlink
static_assert(hostlink::inFieldOrder(), "HostLink keeps the record's field order");
static_assert(sizeof(PaneView) == 4 * sizeof(LONG), "a PaneView is four 32-bit values");
