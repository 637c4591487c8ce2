// Panes and a main window inside the test process that answer like the
// host's, on the simulator's document, and that can be told to answer
// wrongly under the simulator's names for its wrong answers. In-process
// messages reach them directly, so replies no other process could give (a
// WM_GETTEXT count larger than the buffer, an EM_GETSEL outside the text)
// can be tried.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "hostsim/Document.h"
#include "hostsim/HostScenario.h"

struct FakeMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// An EM_GETSEL reply: the start and the end it stores.
struct SelectionReply {
    DWORD start, end;
};

struct FakePane {
    HWND window = nullptr;
    hostsim::Document doc;  // the pane shows pane 0 of it
    std::vector<FakeMessage> log;
    // Wrong answers, named as in hostsim/HostScenario.h. A WM_GETTEXT lie
    // changes the count only: the bytes copied stay within the buffer.
    std::optional<LONG> lengthFixed;  // WM_GETTEXTLENGTH
    LONG getTextLie = 0;
    std::optional<LONG> getTextFixed;
    std::optional<SelectionReply> getSelFixed;

    std::string text() const { return doc.text().str(); }
    size_t count(UINT msg) const;
};

struct FakeMain {
    HWND window = nullptr;
    hostsim::Exchange exchange = hostsim::Exchange::Off;
    int32_t exchangeExtra = 2;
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
