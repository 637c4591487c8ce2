// The settings dialog's own failure: a module without dialog 101 cannot
// open it, and the run is told so once, with the information icon, and
// ends as if cancelled.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "app/ToolRun_win32.h"
#include "hostsim/DialogProbe_win32.h"

namespace {

TEST(SettingsDialogStart, FailureShowsInformationAndCancels)
{
    ToolRun run(detached);
    run.processOutOfQuote = 0;
    std::atomic<bool> done(false);
    hostsim::DialogRecord seen;
    HICON iconSeen = nullptr;
    int boxes = 0;
    std::thread watcher([&] {
        for (int i = 0; i < 400 && !done; ++i) {
            for (HWND box : hostsim::findDialogWindows()) {
                DWORD pid = 0;
                GetWindowThreadProcessId(box, &pid);
                if (pid != GetCurrentProcessId())
                    continue;
                seen = hostsim::readDialog(box, nullptr, "none");
                HWND icon = nullptr;
                for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                    if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                        icon = c;
                }
                if (icon)
                    iconSeen = reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0));
                ++boxes;
                hostsim::answerDialog(box, "ok");
                Sleep(200);
            }
            Sleep(25);
        }
    });
    // This test program carries no dialog 101.
    INT_PTR result = run.runSettingsDialog(GetModuleHandleA(nullptr));
    done = true;
    watcher.join();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(seen.title, "Quenwick");
    EXPECT_EQ(seen.text, "ダイアログの起動に失敗しました。");
    EXPECT_EQ(iconSeen, LoadIconA(nullptr, IDI_ASTERISK)) << "not the information icon";
    EXPECT_EQ(run.processOutOfQuote, 0);
}

} // namespace
