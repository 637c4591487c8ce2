// The simulator's windows: the host's classes registered, the main window
// with its panes and information windows created as the scenario says, the
// timers (foreground, late panes, dialogs, lifetime), the driver's control
// messages, and the state file written at the end.
#include <cstdio>

#include "base/Handles_win32.h"
#include "hostsim/HostProtocol.h"
#include "hostsim/Simulator_win32.h"

namespace hostsim {

namespace {

// Builds the host's windows from a scenario and then drives the run by messages. createHostWindows
// registers the classes, creates the main window and stores the Simulator pointer in its user
// data, where mainProc finds it again. From then on mainProc is the hub: timers bring the window
// to the front, create late panes, poll for dialogs and end the run, while the driver's registered
// messages dump, clear or finish. Messages 0x8000 to 0xBFFF go through the message log, whose
// counted callback may change the text or pause the run. The finish message, WM_CLOSE and the
// lifetime timer all end in finish().
const UINT_PTR timerReady = 1, timerPanes = 2, timerDialogs = 3, timerLifetime = 4, timerRepaint = 5;

// Edits come in bursts of hundreds of messages; the panes show their result
// this long after the first of them instead of after every one.
const UINT repaintDelayMs = 30;

void layoutPanes(const Simulator& sim)
{
    RECT client;
    GetClientRect(sim.mainWindow, &client);
    // Without panes the count is still 1, which keeps the division valid, and the loop skips the
    // null handle. With two panes and a client height of 401, h is 200: the panes start at 0 and
    // 200 and the last row stays uncovered.
    int count = sim.paneWindow[1] ? 2 : 1;
    int h = (client.bottom - client.top) / count;
    for (int i = 0; i < count; ++i)
        if (sim.paneWindow[i])
            MoveWindow(sim.paneWindow[i], 0, i * h, client.right, h, TRUE);
}

HWND createChild(Simulator& sim, const char* className, DWORD exStyle, DWORD style)
{
    HWND child = CreateWindowExA(exStyle, className, "", style, 0, 0, 10, 10, sim.mainWindow, nullptr,
                                 sim.instance, nullptr);
    // The pointer can only be stored once CreateWindowExA has returned, so messages sent during
    // creation reach the window procedure without a Simulator.
    SetWindowLongPtrA(child, GWLP_USERDATA, LONG_PTR(&sim));
    return child;
}

void createPanes(Simulator& sim)
{
    for (int i = 0; i < sim.scenario.panes && i < 2; ++i)
        sim.paneWindow[i] = createChild(sim, hostprotocol::paneClass, WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE);
    // The first pane must come first in child order.
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (sim.paneWindow[0])
        SetWindowPos(sim.paneWindow[0], HWND_TOP, 0, 0, 0, 0, keep);
    // Inserting the second pane directly behind the first fixes their order, and puts both ahead
    // of the information windows, whatever order they were created in.
    if (sim.paneWindow[1])
        SetWindowPos(sim.paneWindow[1], sim.paneWindow[0], 0, 0, 0, 0, keep);
    // Needed here because panes created by the timer get no WM_SIZE of the main window to give
    // them their real size.
    layoutPanes(sim);
}

void finish(Simulator& sim)
{
    // The flag prevents a second write; a dump clears it again, so a run that was dumped earlier
    // still writes its final state here.
    if (!sim.stateWritten)
        sim.writeState();
    if (sim.mainWindow)
        DestroyWindow(sim.mainWindow);
}

void onTimer(Simulator& sim, HWND window, UINT_PTR timer)
{
    switch (timer) {
    case timerReady: {
        HWND target = sim.oniWindow ? sim.oniWindow : sim.mainWindow;
        // The timer keeps running until the target really is in front; each miss asks again. It is
        // killed before the event is set, so readiness is signalled once.
        if (GetForegroundWindow() != target) {
            SetForegroundWindow(target);
            return;
        }
        KillTimer(window, timerReady);
        if (sim.readyEvent.valid())
            SetEvent(sim.readyEvent.get());
        return;
    }
    case timerPanes:
        // Window timers repeat, so without this another set of panes would be created at each
        // period.
        KillTimer(window, timerPanes);
        createPanes(sim);
        return;
    case timerDialogs:
        sim.watch.poll(sim);
        return;
    case timerLifetime:
        finish(sim);
        return;
    case timerRepaint:
        KillTimer(window, timerRepaint);
        // Cleared so that the next edit can arm the timer again.
        sim.repaintPending = false;
        for (HWND pane : sim.paneWindow)
            if (pane)
                InvalidateRect(pane, nullptr, TRUE);
        return;
    }
}

LRESULT CALLBACK mainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Simulator* sim = simulatorOf(window);
    if (!sim)
        return DefWindowProcA(window, msg, wParam, lParam);
    // Registered messages have numbers from 0xC000 up, so the driver's own messages miss this
    // range and stay out of the log.
    if (msg >= 0x8000 && msg <= 0xBFFF) {
        return sim->log.logged("main", window, msg, wParam, lParam, [&](bool) {
            LRESULT reply = 0;
            return privateMessage(*sim, msg, wParam, lParam, reply) ? reply : DefWindowProcA(window, msg, wParam, lParam);
        });
    }
    // A failed RegisterWindowMessageA leaves an id of 0, which WM_NULL would otherwise match
    // below.
    if (msg == 0)
        return DefWindowProcA(window, msg, wParam, lParam);
    if (msg == sim->dumpMessage) {
        sim->writeState();
        // Marks the dump as provisional: finish() must write again, with whatever happened since.
        sim->stateWritten = false;
        return 1;
    }
    if (msg == sim->clearLogMessage) {
        // Log and dialogs go together because each DialogRecord::logIndex counts entries of this
        // log.
        sim->log.clear();
        sim->dialogsSeen.clear();
        sim->watch.forget();
        return 1;
    }
    if (msg == sim->finishMessage) {
        finish(*sim);
        return 1;
    }
    switch (msg) {
    case WM_TIMER:
        onTimer(*sim, window, wParam);
        return 0;
    case WM_SIZE:
        layoutPanes(*sim);
        return 0;
    case WM_CLOSE:
        // The default procedure would destroy the window without writing the state.
        finish(*sim);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

void registerClass(HINSTANCE instance, const char* name, WNDPROC proc, HBRUSH background)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

}  // namespace

Simulator::Simulator()
    : info{{hostprotocol::editedFileNameClass, nullptr, ""}, {hostprotocol::exeNameClass, nullptr, ""},
           {hostprotocol::iniFilePathClass, nullptr, ""}}
{
    // Runs after the message is logged but before its reply reaches the sender. With changeAfter
    // 3, the third reply still comes from the old text and the fourth message sees the new one.
    // The lambda captures this, so the Simulator must stay at its address.
    log.counted = [this](int32_t count) {
        if (scenario.changeAfter > 0 && count == scenario.changeAfter) {
            doc.reset(scenario.changeText);
            repaintPanes();
        }
        if (scenario.pauseAfter > 0 && count == scenario.pauseAfter)
            pause();
    };
}

Simulator::~Simulator()
{
    // This window has no owner, so destroying the main window does not take it along.
    if (oniWindow)
        DestroyWindow(oniWindow);
    if (font)
        DeleteObject(font);
}

int Simulator::paneOf(HWND window) const
{
    // A missing pane has a null handle, so a null argument would match it; pass a real window.
    return window == paneWindow[0] ? 0 : window == paneWindow[1] ? 1 : -1;
}

void Simulator::pause()
{
    const EventHandle paused(OpenEventA(EVENT_MODIFY_STATE, FALSE, scenario.pauseEvent.c_str()));
    const EventHandle resume(OpenEventA(SYNCHRONIZE, FALSE, scenario.resumeEvent.c_str()));
    // The driver must have created both events beforehand, since OpenEventA only opens existing
    // ones. If either is missing the run continues without a pause, and the wait is bounded by
    // pauseLimitMs.
    if (paused.valid() && resume.valid() && SetEvent(paused.get()))
        WaitForSingleObject(resume.get(), pauseLimitMs);
}

void Simulator::repaintPanes()
{
    // Later edits do not restart a pending timer, so a long burst still repaints at intervals. If
    // SetTimer fails the flag stays false and the next edit tries again.
    if (repaintPending || !mainWindow)
        return;
    repaintPending = SetTimer(mainWindow, timerRepaint, repaintDelayMs, nullptr) != 0;
}

void Simulator::writeState()
{
    HostState state;
    state.valid = true;
    state.text = doc.text().str();
    for (int i = 0; i < 2; ++i) {
        state.pane[i].present = paneWindow[i] != nullptr;
        state.pane[i].anchor = doc.pane[i].anchor;
        state.pane[i].caret = doc.pane[i].caret;
    }
    state.undoDepth = int32_t(doc.undoDepth());
    state.lostMessages = lostMessages;
    state.handlerUs = log.handlerUs();
    state.paints = paints;
    state.paintUs = paintUs;
    state.log = log.entries();
    state.dialogs = dialogsSeen;
    stateWritten = true;
    if (scenario.stateFile.empty())
        return;
    std::string body = formatState(state);
    // Binary mode keeps the line ends as formatted, and each write replaces the previous state
    // file.
    FILE* f = std::fopen(scenario.stateFile.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

bool createHostWindows(Simulator& sim)
{
    const Scenario& sc = sim.scenario;
    sim.dumpMessage = RegisterWindowMessageA(dumpMessageName);
    sim.finishMessage = RegisterWindowMessageA(finishMessageName);
    sim.clearLogMessage = RegisterWindowMessageA(clearLogMessageName);
    sim.font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "MS Gothic");
    registerClass(sim.instance, hostprotocol::mainWindowClass, mainProc, HBRUSH(COLOR_BTNFACE + 1));
    registerClass(sim.instance, hostprotocol::paneClass, paneProc, nullptr);
    for (const InfoSlot& slot : sim.info)
        registerClass(sim.instance, slot.className, infoProc, nullptr);
    registerClass(sim.instance, hostprotocol::foregroundClass, DefWindowProcA, HBRUSH(COLOR_APPWORKSPACE + 1));

    sim.mainWindow = CreateWindowExA(0, hostprotocol::mainWindowClass, sc.title.c_str(), WS_OVERLAPPEDWINDOW, sc.x,
                                     sc.y, sc.width, sc.height, nullptr, nullptr, sim.instance, nullptr);
    if (!sim.mainWindow)
        return false;
    SetWindowLongPtrA(sim.mainWindow, GWLP_USERDATA, LONG_PTR(&sim));
    // The block's name contains the main window's handle, so this has to wait until that window
    // exists.
    if (sc.squatMappingSize) {
        const std::string name = hostprotocol::blockName(uint32_t(UINT_PTR(sim.mainWindow)));
        sim.squatMapping.reset(
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sc.squatMappingSize, name.c_str()));
    }
    // The order must match the initialisers of info in the Simulator constructor, because text and
    // class are paired by index.
    const InfoWindow* infos[3] = {&sc.editedFileName, &sc.exeName, &sc.iniFilePath};
    for (int i = 0; i < 3; ++i) {
        if (!infos[i]->present)
            continue;
        sim.info[i].text = infos[i]->text;
        sim.info[i].window = createChild(sim, sim.info[i].className, 0, WS_CHILD);
    }
    if (sc.paneDelayMs > 0)
        SetTimer(sim.mainWindow, timerPanes, UINT(sc.paneDelayMs), nullptr);
    else
        createPanes(sim);
    ShowWindow(sim.mainWindow, SW_SHOWNORMAL);
    UpdateWindow(sim.mainWindow);
    if (sc.oniwnd) {
        sim.oniWindow = CreateWindowExA(0, hostprotocol::foregroundClass, "", WS_POPUP | WS_VISIBLE, sc.x + 40,
                                        sc.y + 40, 200, 60, nullptr, nullptr, sim.instance, nullptr);
    }
    // Windows may refuse this request, which is why timerReady checks the result and repeats it.
    SetForegroundWindow(sim.oniWindow ? sim.oniWindow : sim.mainWindow);
    SetTimer(sim.mainWindow, timerReady, 10, nullptr);
    SetTimer(sim.mainWindow, timerDialogs, 15, nullptr);
    if (sc.lifetimeMs > 0)
        SetTimer(sim.mainWindow, timerLifetime, UINT(sc.lifetimeMs), nullptr);
    return true;
}

}  // namespace hostsim
