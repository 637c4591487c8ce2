// The state of one run of the tool, from the capture to the release. The
// member order is the order of construction: the host capture first, then
// the command line. Each operation is a short call into the subsystem that
// does the work, with the run's own fields as its arguments.
#pragma once

#include <windows.h>

#include <cstddef>

#include "cmdline/ArgList_win32.h"
#include "host/HostLink_win32.h"
#include "settings/SettingsDialog_win32.h"

class ToolRun {
public:
    char message[4096];
    HostLink link;
    ArgList args;
    // The option flags.
    BYTE showDialog;
    BYTE selectionMode;
    BYTE processOutOfQuote;

    ToolRun() {}
    explicit ToolRun(DetachedTag tag) : link(tag) {}
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // The text fetched and its length, from fetchText() on.
    const char* fetched;
    DWORD fetchedLength;

    // The conversion of the fetched text, to be made where the write back
    // needs it.
    host::WriteText escapeTrailBackslashes();

    // Switches.
    bool parseSwitches();
    void reportBadArgument(int k);

    // Settings dialog.
    INT_PTR runSettingsDialog(HINSTANCE instance);
    // Called by the dialog's procedure, which lives below app/; kept inline
    // so the settings library needs nothing of app/ to link.
    INT_PTR onSettingsMessage(HWND window, UINT code, WPARAM wParam, LPARAM lParam)
    {
        (void)lParam;
        return answerSettingsMessage(window, code, wParam, link.mainWindow, processOutOfQuote);
    }

    // Fetch and write back. The write back writes the converted text and,
    // where the host takes less than the whole of it, the fetched text
    // again; it says how that ended.
    char* fetchText();
    host::WriteResult writeBack(const host::WriteText& converted);
};

// Members are built in this order and released in the reverse one: the
// capture before the command line, the argument list before the link.
static_assert(offsetof(ToolRun, link) < offsetof(ToolRun, args), "the link comes before the argument list");

int WINAPI runTool(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
