// The state of one run of the tool, from the capture to the release. The
// member order is the order of construction: the host capture first, then
// the command line.
#pragma once

#include <windows.h>

#include "cmdline/ArgList_win32.h"
#include "host/HostLink_win32.h"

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

    // Conversion of the fetched text in its heap block; may move the block.
    bool escapeTrailBackslashes(char*& text);

    // Switches.
    bool parseSwitches();
    void reportBadArgument(int k);

    // Settings dialog.
    INT_PTR runSettingsDialog(HINSTANCE instance);
    INT_PTR onSettingsMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Fetch and write back; false when the host did not take the whole text.
    char* fetchText();
    bool writeBack(char* text);
};

int WINAPI runTool(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
