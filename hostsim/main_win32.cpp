// The host simulator: a stand-in for the host editor that the tool attaches
// to. It shows the windows the tool looks for, answers the edit-control and
// private messages on a text kept as cp932 bytes, logs what it receives,
// answers the dialogs and message boxes shown over it, and writes its state
// for the test at the end. Usage: hostsim.exe SCENARIO-FILE
#include <cstdio>

#include "hostsim/Simulator_win32.h"

namespace {

bool readFile(const char* path, std::string& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    out.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    std::fclose(f);
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE self, HINSTANCE, LPSTR, int)
{
    if (__argc < 2)
        return 2;
    hostsim::Simulator sim;
    sim.instance = self;
    std::string file;
    if (!readFile(__argv[1], file) || !hostsim::parseScenario(file, sim.scenario))
        return 3;
    const hostsim::Scenario& sc = sim.scenario;
    sim.log.logHidden = sc.logHidden;
    sim.log.logText = sc.logText;
    for (int i = 0; i < 2; ++i)
        sim.doc.pane[i] = {sc.pane[i].anchor, sc.pane[i].caret};
    sim.doc.reset(sc.text);
    if (!sc.readyEvent.empty())
        sim.readyEvent.reset(OpenEventA(EVENT_MODIFY_STATE, FALSE, sc.readyEvent.c_str()));
    if (!hostsim::createHostWindows(sim))
        return 4;

    // Under Wine a message sent from another process with more data than
    // the server passes (about 2 MiB of text) never arrives: GetMessageA
    // fails instead, and its sender waits for a reply that cannot be given.
    // Only the end of this process releases the sender, so the loss is
    // recorded and the simulator ends with its state written.
    MSG m;
    for (;;) {
        BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0)
            break;
        if (got == -1) {
            ++sim.lostMessages;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (!sim.stateWritten)
        sim.writeState();
    return 0;
}
