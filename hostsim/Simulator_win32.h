// The host simulator as one object: what it was told (the scenario), the
// document its panes show, its windows, its message log and the dialogs it
// watches. Each window keeps a pointer to it (GWLP_USERDATA), so the window
// procedures of the files below share it without globals:
//
//   HostWindows_win32.cpp   classes, windows, timers, the driver's messages
//   PaneMessages_win32.cpp  edit-control messages of the panes, info windows
//   PanePainting_win32.cpp  what a pane shows
//   Exchange_win32.cpp      the main window's private messages
//   DialogWatch_win32.cpp   the dialogs and message boxes over the host
//   MessageLog_win32.cpp    the log of every message of the interface
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/Handles_win32.h"
#include "hostsim/Document.h"
#include "hostsim/HostScenario.h"
#include "hostsim/MessageLog_win32.h"

namespace hostsim {

// An information window and the text it answers with.
struct InfoSlot {
    const char* className;
    HWND window = nullptr;
    std::string text;
};

// Dialogs and message boxes owned by the main window: each is recorded when
// it appears and answered after the scenario's delay.
class DialogWatch {
public:
    void poll(struct Simulator& sim);
    void forget() { watched_.clear(); }

private:
    struct Watched {
        HWND window;
        DWORD seenAt;
        size_t record;
        bool answered;
    };
    std::vector<Watched> watched_;
    size_t answersUsed_ = 0;
};

struct Simulator {
    Scenario scenario;
    Document doc;
    MessageLog log;
    DialogWatch watch;
    std::vector<DialogRecord> dialogsSeen;

    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    HWND oniWindow = nullptr;
    HWND paneWindow[2] = {nullptr, nullptr};
    InfoSlot info[3];
    HFONT font = nullptr;
    EventHandle readyEvent;
    MappingHandle squatMapping;
    // The driver's own messages (registered by name).
    UINT dumpMessage = 0, finishMessage = 0, clearLogMessage = 0;
    bool stateWritten = false;
    bool repaintPending = false;
    int32_t lostMessages = 0;
    int32_t getTextCalls = 0;  // the panes' WM_GETTEXT other than Wine's own
    int32_t paints = 0;
    int64_t paintUs = 0;

    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The pane behind a window: 0, 1, or -1 for none of ours.
    int paneOf(HWND window) const;
    // The pane the host itself works with (the scenario's active pane, when
    // it exists).
    int hostActivePane() const { return scenario.activePane == 2 && paneWindow[1] ? 1 : 0; }
    // The panes show the document's change soon (not at once).
    void repaintPanes();
    // Holds the message being handled until the driver resumes it, or at
    // most this long.
    static constexpr DWORD pauseLimitMs = 60000;
    void pause();
    void writeState();
};

// Window procedures and the pieces the main window calls.
LRESULT CALLBACK paneProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK infoProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
void paintPane(const Simulator& sim, int pane, HWND window);
// 0x8192 ... 0x819B; false when the scenario leaves the message to the
// default procedure.
bool privateMessage(Simulator& sim, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& reply);
// Registers the classes and creates the windows; false without a main window.
bool createHostWindows(Simulator& sim);

inline Simulator* simulatorOf(HWND window)
{
    return reinterpret_cast<Simulator*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace hostsim
