// The capture: finding the host main window in the foreground, waiting for
// its editor pane, and recording what the host tells about itself and how
// its panes look, so the rest of the run needs nothing else.
#include "host/HostInterface.h"
#include "host/HostLink_win32.h"
#include "host/Install_win32.h"

namespace {

constexpr int tries = 50;
constexpr DWORD pollInterval = 50;
constexpr DWORD exePathBlockSize = 262;

bool sameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

HostLink::HostLink()
    : heap(nullptr), mainWindow(nullptr), version(0), activePane(nullptr),
      otherPane(nullptr), firstPane(nullptr), secondPane(nullptr),
      editedFileName(nullptr), hostExePath(nullptr), hostIniPath(nullptr),
      activeView(), otherView(), captureIncomplete(0)
{
    attach(findHostWindow());
}

HWND HostLink::findHostWindow()
{
    for (int i = 0; i < tries; ++i) {
        char className[260] = {};
        HWND foreground = GetForegroundWindow();
        if (foreground)
            GetClassNameA(foreground, className, sizeof className);
        if (sameText(className, host::mainWindowClass))
            return foreground;
        // The host's own helper window in front: the main window is the one
        // of its class, wherever it is.
        if (sameText(className, host::foregroundProxyClass))
            return FindWindowA(host::mainWindowClass, nullptr);
        Sleep(pollInterval);
    }
    return nullptr;
}

char* HostLink::readChildText(const char* className)
{
    activePane = otherPane = FindWindowExA(mainWindow, nullptr, className, nullptr);
    return readWholeText();
}

PaneView HostLink::viewOf(host::PaneRole role)
{
    PaneView view;
    view.topLine = static_cast<LONG>(SendMessageA(paneWindow(role), EM_GETFIRSTVISIBLELINE, 0, 0));
    view.caretLine = currentLine(role);
    view.selStart = selectionStart(role);
    view.selLength = selectionLength(role);
    return view;
}

void HostLink::attach(HWND window)
{
    // The constructor starts from an empty record, so whatever an earlier
    // capture held (its heap above all) is released here.
    reset();
    captureIncomplete = 1;
    if (!window)
        return;
    heap = HeapCreate(0, 0, 0);
    if (!heap)
        return;

    for (int i = 0; i < tries; ++i) {
        activePane = FindWindowExA(window, nullptr, host::editorPaneClass, nullptr);
        if (activePane)
            break;
        Sleep(pollInterval);
    }
    if (!activePane) {
        reset();
        return;
    }
    mainWindow = window;

    const char* fileName = readChildText(host::editedFileNameClass);
    editedFileName = fileName ? fileName : "";

    activePane = otherPane = FindWindowExA(mainWindow, nullptr, host::exeNameClass, nullptr);
    if (activePane) {
        const char* named = readWholeText();
        hostExePath = named ? named : host::fallbackExeName;
    } else {
        char* block = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, exePathBlockSize));
        if (!block) {
            hostExePath = host::fallbackExeName;
        } else {
            if (!getWindowProcessPath(mainWindow, block, exePathBlockSize))
                lstrcpyA(block, host::fallbackExeName);
            hostExePath = block;
        }
    }

    const char* ini = readChildText(host::iniPathClass);
    hostIniPath = ini && *ini ? ini : resolveHostIniPath(heap, hostExePath);

    {
        FileVersionReader reader(hostExePath);
        version = host::parseHostVersion(reader.getString(FileVersionReader::FileVersion));
    }

    firstPane = FindWindowExA(mainWindow, nullptr, host::editorPaneClass, nullptr);
    secondPane = firstPane ? FindWindowExA(mainWindow, firstPane, host::editorPaneClass, nullptr) : nullptr;
    if (secondPane) {
        const HWND reported = reinterpret_cast<HWND>(SendMessageA(mainWindow, host::activePaneMessage, 0, 0));
        activePane = reported == secondPane ? secondPane : firstPane;
        otherPane = reported == secondPane ? firstPane : secondPane;
    } else {
        activePane = otherPane = secondPane = firstPane;
    }

    activeView = viewOf(host::PaneRole::active);
    otherView = viewOf(host::PaneRole::other);
    captureIncomplete = 0;
}
