// The edit-control messages of the simulator's panes, answered on its
// document in byte counts of cp932 text, and the information windows'
// WM_GETTEXT. Every one of them is logged.
#include <algorithm>
#include <cstring>

#include "hostsim/Simulator_win32.h"

namespace hostsim {

namespace {

// Answers what is sent to the panes and the information windows. Both window procedures find the
// Simulator through the window, then hand the message to its log together with a lambda that works
// out the reply; the lambda's hidden flag selects another way of copying text out. The two panes
// work on one shared Document but keep a selection apiece. A change asks for a repaint, which is
// drawn later when WM_PAINT arrives.
bool isEditMessage(UINT msg)
{
    // Messages in these ranges without a case in paneMessage, such as WM_COPY, are still handed to
    // the log and end in DefWindowProcA.
    return msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH ||
           (msg >= WM_CUT && msg <= WM_UNDO) || (msg >= EM_GETSEL && msg <= 0x00DA);
}

// WM_GETTEXT of the tool (or of anyone else): the text's start, as the
// scenario's caps allow.
LRESULT getText(Simulator& sim, WPARAM wParam, LPARAM lParam)
{
    // Counted before the argument check, so a call without a buffer also moves the count towards
    // getTextEmptyFrom. With a value of 3, two calls get text and the third gets an empty string.
    int32_t calls = ++sim.getTextCalls;
    if (!wParam || !lParam)
        return 0;
    const GapText& text = sim.doc.text();
    // wParam includes the terminator; the zero check above keeps this subtraction from wrapping.
    size_t n = getTextCount(text, size_t(wParam) - 1, sim.scenario.getTextMax);
    if (sim.scenario.getTextEmptyFrom > 0 && calls >= sim.scenario.getTextEmptyFrom)
        n = 0;
    char* out = reinterpret_cast<char*>(lParam);
    text.copy(0, n, out);
    out[n] = 0;
    return LRESULT(n);
}

LRESULT paneMessage(Simulator& sim, int p, HWND window, UINT msg, WPARAM wParam, LPARAM lParam, bool hidden)
{
    Document& doc = sim.doc;
    const Selection& sel = doc.pane[p];
    switch (msg) {
    case WM_GETTEXTLENGTH:
        return doc.length() + sim.scenario.lengthLie;
    case WM_GETTEXT:
        // This path skips getText, so it neither counts as a call nor applies the scenario's caps.
        if (hidden) {
            const GapText& text = doc.text();
            return hiddenGetText(
                text.size(), [&](size_t n, char* out) { text.copy(0, n, out); }, sim.log.hiddenLength(),
                wParam, lParam);
        }
        return getText(sim, wParam, lParam);
    case WM_SETTEXT:
        doc.reset(lParam ? reinterpret_cast<const char*>(lParam) : "");
        // The panes share the document, so offsets into the old text must go in both of them.
        doc.pane[0] = doc.pane[1] = Selection();
        sim.repaintPanes();
        return TRUE;
    case EM_GETSEL: {
        int32_t s = sel.start(), e = sel.end();
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(s);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(e);
        // The reply holds two 16-bit halves: 4 and 6 give 0x00060004. Beyond 65535 it is -1, and
        // just the pointers carry the positions.
        return s > 0xFFFF || e > 0xFFFF ? -1 : LRESULT(MAKELONG(s, e));
    }
    case EM_SETSEL:
        doc.select(p, int32_t(wParam), int32_t(lParam));
        sim.repaintPanes();
        return 0;
    case EM_REPLACESEL: {
        const char* given = lParam ? reinterpret_cast<const char*>(lParam) : "";
        size_t n = std::strlen(given);
        if (sim.scenario.replaceSelMax && n > sim.scenario.replaceSelMax)
            n = wholeCharacters(given, n, sim.scenario.replaceSelMax);
        doc.replaceSelection(p, std::string(given, n), wParam != 0);
        sim.repaintPanes();
        return 0;
    }
    case WM_CLEAR:
        doc.clearSelection(p);
        sim.repaintPanes();
        return 0;
    case EM_UNDO:
    case WM_UNDO:
        if (!doc.undo(p))
            return FALSE;
        sim.repaintPanes();
        return TRUE;
    case EM_CANUNDO:
        return doc.canUndo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        doc.forgetUndo();
        return 0;
    case EM_LINEINDEX: {
        int32_t line = int32_t(wParam);
        return doc.lineStart(line == -1 ? doc.lineOf(sel.caret) : line);
    }
    case EM_LINEFROMCHAR: {
        int32_t ch = int32_t(wParam);
        // -1 asks for the selection's start or, without a selection, the caret. In a text of 10
        // bytes, 25 becomes 10 here and -5 becomes 0 below.
        int32_t pos = ch == -1 ? (sel.empty() ? sel.caret : sel.start()) : std::min(ch, doc.length());
        return doc.lineOf(std::max(pos, 0));
    }
    case EM_GETLINECOUNT:
        return doc.lineCount();
    case EM_GETFIRSTVISIBLELINE:
        return sim.scenario.pane[p].topLine;
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK paneProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Simulator* sim = simulatorOf(window);
    int p = sim ? sim->paneOf(window) : -1;
    // Covers messages that arrive during creation, before GWLP_USERDATA is set.
    if (p < 0)
        return DefWindowProcA(window, msg, wParam, lParam);
    if (isEditMessage(msg)) {
        // The lambda refers to this call's locals, so it must not be kept for later use.
        return sim->log.logged(p == 0 ? "pane1" : "pane2", window, msg, wParam, lParam,
                               [&](bool hidden) { return paneMessage(*sim, p, window, msg, wParam, lParam, hidden); });
    }
    if (msg == WM_PAINT) {
        const int64_t from = microsecondsNow();
        paintPane(*sim, p, window);
        ++sim->paints;
        sim->paintUs += microsecondsNow() - from;
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK infoProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Simulator* sim = simulatorOf(window);
    InfoSlot* slot = nullptr;
    for (int i = 0; sim && i < 3; ++i)
        if (sim->info[i].window == window)
            slot = &sim->info[i];
    // WM_SETTEXT also goes to the default procedure, so it leaves slot->text as it is.
    if (!slot || (msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH))
        return DefWindowProcA(window, msg, wParam, lParam);
    const std::string& text = slot->text;
    return sim->log.logged(slot->className, window, msg, wParam, lParam, [&](bool hidden) -> LRESULT {
        if (msg == WM_GETTEXTLENGTH)
            return LRESULT(text.size());
        if (hidden)
            return hiddenGetText(
                text.size(), [&](size_t k, char* out) { std::memcpy(out, text.data(), k); },
                sim->log.hiddenLength(), wParam, lParam);
        if (!wParam || !lParam)
            return 0;
        // An 8-byte buffer gets at most 7 bytes and the terminator.
        size_t n = std::min(size_t(wParam) - 1, text.size());
        std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return LRESULT(n);
    });
}

}  // namespace hostsim
