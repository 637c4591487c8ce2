// Watching the dialogs and message boxes that appear over the host's main
// window: each is recorded once, optionally photographed, and answered with
// the scenario's next answer after its delay.
#include <algorithm>

#include "hostsim/DialogProbe_win32.h"
#include "hostsim/Screenshot_win32.h"
#include "hostsim/Simulator_win32.h"

namespace hostsim {

void DialogWatch::poll(Simulator& sim)
{
    watched_.erase(std::remove_if(watched_.begin(), watched_.end(), [](const Watched& w) { return !IsWindow(w.window); }),
                   watched_.end());
    for (HWND dialog : findDialogWindows()) {
        if (GetWindow(dialog, GW_OWNER) != sim.mainWindow)
            continue;
        bool known = std::any_of(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.window == dialog; });
        if (known)
            continue;
        DialogRecord record = readDialog(dialog, sim.mainWindow, "main");
        record.logIndex = int32_t(sim.log.entries().size());
        sim.dialogsSeen.push_back(record);
        watched_.push_back({dialog, GetTickCount(), sim.dialogsSeen.size() - 1, false});
    }
    const Scenario& sc = sim.scenario;
    // A screenshot needs the dialog drawn first.
    const DWORD delay = DWORD(std::max(sc.answerDelayMs, sc.shotPrefix.empty() ? 0 : 300));
    for (Watched& w : watched_) {
        if (w.answered || GetTickCount() - w.seenAt < delay)
            continue;
        w.answered = true;
        DialogRecord& record = sim.dialogsSeen[w.record];
        if (!sc.shotPrefix.empty()) {
            RedrawWindow(w.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Sleep(100);
            std::string shot = sc.shotPrefix + "-" + std::to_string(w.record + 1) + ".png";
            if (saveScreenshot(shot))
                record.shot = shot;
        }
        std::string answer = answersUsed_ < sc.answers.size() ? sc.answers[answersUsed_] : "ok";
        ++answersUsed_;
        record.answer = answer;
        answerDialog(w.window, answer);
    }
}

}  // namespace hostsim
