// The simulator's log of the messages of the host's interface: each one with
// its parameters, reply and note, in the order received, as the driver reads
// it back. It also recognises the WM_GETTEXT that Wine adds of its own after
// a cross-process WM_GETTEXTLENGTH, which the tool never sent.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "hostsim/Clock_win32.h"
#include "hostsim/HostScenario.h"

namespace hostsim {

class MessageLog {
public:
    // Runs handler(hidden) for one message and logs it; `hidden` tells the
    // handler that this is Wine's own WM_GETTEXT. Every logged message enters
    // and leaves through here.
    template <typename Handler>
    LRESULT logged(const char* window, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Handler handler)
    {
        Pending pending = enter(window, hwnd, msg, wParam, lParam);
        LRESULT result = handler(pending.hidden);
        leave(pending, hwnd, result);
        return result;
    }

    // A note for the message being handled (e.g. the exchange block's name).
    void note(const std::string& text) { note_ = text; }
    const std::vector<LogEntry>& entries() const { return entries_; }
    // Microseconds inside the handlers since the last clear(), Wine's own
    // WM_GETTEXT included.
    int64_t handlerUs() const { return handlerUs_; }
    void clear()
    {
        entries_.clear();
        handlerUs_ = 0;
    }
    // The length reply that the hidden WM_GETTEXT must reproduce.
    LRESULT hiddenLength() const { return hiddenText_.length; }

    // Also log Wine's own WM_GETTEXT (noted "hidden"); keep the texts given.
    bool logHidden = false;
    bool logText = true;
    // Called after each logged message other than a hidden one, with how
    // many there were so far (not reset by clear()).
    std::function<void(int32_t)> counted;

private:
    struct Pending {
        LogEntry entry;
        bool hidden;
    };

    Pending enter(const char* window, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void leave(Pending& pending, HWND hwnd, LRESULT result);

    std::vector<LogEntry> entries_;
    int64_t handlerUs_ = 0;
    std::string note_;
    int32_t count_ = 0;
    // The WM_GETTEXTLENGTH just answered, whose hidden WM_GETTEXT asks for
    // its reply + 1 bytes from the same window.
    struct {
        bool pending = false;
        HWND window = nullptr;
        LRESULT length = 0;
    } hiddenText_;
};

// The answer to Wine's own WM_GETTEXT: exactly `length` bytes (padded with
// blanks past the `available` bytes that copy(n, out) provides, when that
// length is a lie upwards), so the length reaches the caller as it was given.
LRESULT hiddenGetText(size_t available, const std::function<void(size_t, char*)>& copy, LRESULT length,
                      WPARAM wParam, LPARAM lParam);

}  // namespace hostsim
