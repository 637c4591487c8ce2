// The simulator's message log; see MessageLog_win32.h.
#include "hostsim/MessageLog_win32.h"

#include <algorithm>
#include <cstring>

namespace hostsim {

namespace {

// Pointer parameters are logged as 1 or 0, so logs of two runs compare.
bool isPointerParameter(UINT msg, bool wParam)
{
    // Both parameters of EM_GETSEL are pointers; for the messages below only lParam is one.
    if (msg == EM_GETSEL)
        return true;
    return !wParam && (msg == WM_GETTEXT || msg == EM_REPLACESEL || msg == WM_SETTEXT);
}

}  // namespace

MessageLog::Pending MessageLog::enter(const char* window, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Pending p;
    // Wine's WM_GETTEXT follows its WM_GETTEXTLENGTH directly.
    p.hidden = hiddenText_.pending && msg == WM_GETTEXT && hwnd == hiddenText_.window &&
               wParam == WPARAM(hiddenText_.length + 1);
    // The expectation lasts for one message only, so a later WM_GETTEXT of the same size is not
    // mistaken for Wine's. After a length reply of 10, only an immediate request for 11 bytes
    // counts as hidden.
    hiddenText_.pending = false;
    LogEntry& e = p.entry;
    e.window = window;
    e.msg = msg;
    e.wParam = isPointerParameter(msg, true) ? (wParam ? 1 : 0) : int32_t(wParam);
    e.lParam = isPointerParameter(msg, false) ? (lParam ? 1 : 0) : int32_t(lParam);
    if ((msg == EM_REPLACESEL || msg == WM_SETTEXT) && lParam && logText) {
        e.hasText = true;
        e.text = reinterpret_cast<const char*>(lParam);
    }
    // Keeps a note left by the previous message from being attached to this one.
    note_.clear();
    e.enteredUs = microsecondsNow();
    return p;
}

void MessageLog::leave(Pending& p, HWND hwnd, LRESULT result)
{
    LogEntry& e = p.entry;
    e.returnedUs = microsecondsNow();
    handlerUs_ += e.returnedUs - e.enteredUs;
    e.result = int32_t(result);
    e.note = note_;
    // Returning here keeps hidden messages out of count_, so they never advance changeAfter or
    // pauseAfter.
    if (p.hidden) {
        if (logHidden) {
            e.note = "hidden";
            entries_.push_back(std::move(e));
        }
        return;
    }
    const UINT msg = e.msg;
    entries_.push_back(std::move(e));
    if (msg == WM_GETTEXTLENGTH) {
        hiddenText_.pending = true;
        hiddenText_.window = hwnd;
        hiddenText_.length = result;
    }
    ++count_;
    if (counted)
        counted(count_);
}

LRESULT hiddenGetText(size_t available, const std::function<void(size_t, char*)>& copy, LRESULT length,
                      WPARAM wParam, LPARAM lParam)
{
    if (!wParam || !lParam)
        return 0;
    // One byte is reserved for the NUL. With length 8, wParam 9 and 5 bytes available, n is 8:
    // five bytes are copied, three blanks follow, the NUL goes to out[8] and the reply is 8.
    size_t n = std::min(size_t(length < 0 ? 0 : length), size_t(wParam) - 1);
    char* out = reinterpret_cast<char*>(lParam);
    size_t have = std::min(n, available);
    copy(have, out);
    std::memset(out + have, ' ', n - have);
    out[n] = 0;
    return LRESULT(n);
}

}  // namespace hostsim
