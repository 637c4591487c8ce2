// Panes and a main window inside the test process that answer like the
// host's, and that can be told to answer wrongly. In-process messages reach
// them directly, so replies no other process could give (a WM_GETTEXT count
// larger than the buffer, an EM_GETSEL outside the text) can be tried.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct FakeMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct FakePane {
    HWND window = nullptr;
    std::string text;
    DWORD anchor = 0, caret = 0;
    std::vector<std::string> undoStack;
    std::vector<FakeMessage> log;
    // Misbehaviour: a fixed WM_GETTEXTLENGTH reply; an amount added to the
    // WM_GETTEXT count (bytes copied stay within the buffer); a fixed
    // WM_GETTEXT count; a fixed EM_GETSEL.
    bool lengthFixed = false;
    LONG lengthReply = 0;
    LONG getTextExtra = 0;
    bool getTextFixed = false;
    LONG getTextReply = 0;
    bool selFixed = false;
    DWORD selStart = 0, selEnd = 0;

    size_t count(UINT msg) const;
};

enum class FakeExchange { Off, Honest, Zero, Overwrite };

struct FakeMain {
    HWND window = nullptr;
    LONG selectionModeReply = -1;
    FakeExchange exchange = FakeExchange::Off;
    DWORD overwrite = 0;       // extra bytes a get writes ('#')
    FakePane* pane = nullptr;  // whose text the exchange moves
    std::vector<FakeMessage> log;
    std::string blockName;     // as opened
    SIZE_T blockSize = 0;      // the view's size as the host saw it
    std::string received;      // the text of a put

    size_t count(UINT msg) const;
};

void registerFakeClasses();
// A top-level "TTeraPadMainForm"-like window of the test's own class.
HWND createFakeMain(FakeMain& main);
// A child pane of parent.
HWND createFakePane(FakePane& pane, HWND parent);
