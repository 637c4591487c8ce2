// The settings dialog of the real tool over the host simulator, worked from
// the keyboard and with the mouse's commands as a user would: where the focus
// goes, how each way out ends the run, that the editor is disabled while the
// dialog is open, and that the editor is the active window again once the
// tool has ended, also when another program's window lies behind it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/DialogProbe_win32.h"
#include "hostsim/driver/hostdriver_win32.h"
#include "tests/support/WaitFor_win32.h"

namespace {

using hostdriver::HostState;
using hostdriver::Scenario;

const DWORD failed = 0xFFFFFFFFu;
const int checkBoxId = 1003;

// A top-level window of a program other than the host and the tool, with a
// thread of its own that keeps its messages flowing, so that activation can
// really pass to it.
class OtherProgram {
public:
    OtherProgram()
    {
        HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, created] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "QuenwickOtherProgram";
            RegisterClassA(&wc);
            window_ = CreateWindowA(wc.lpszClassName, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200,
                                    200, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
            threadId_ = GetCurrentThreadId();
            SetEvent(created);
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
            DestroyWindow(window_);
        });
        WaitForSingleObject(created, INFINITE);
        CloseHandle(created);
    }
    ~OtherProgram()
    {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    HWND window() const { return window_; }

private:
    std::thread thread_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
};

void press(const std::vector<WORD>& keys)
{
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        inputs.push_back(in);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *key;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

// One user action on the dialog: a key (held keys first) or what the
// buttons and the close box send.
void act(HWND dialog, const std::string& step)
{
    if (step == "enter")
        press({VK_RETURN});
    else if (step == "space")
        press({VK_SPACE});
    else if (step == "esc")
        press({VK_ESCAPE});
    else if (step == "tab")
        press({VK_TAB});
    else if (step == "shift+tab")
        press({VK_SHIFT, VK_TAB});
    else if (step == "alt+o")
        press({VK_MENU, 'O'});
    else if (step == "alt+f4")
        press({VK_MENU, VK_F4});
    else if (step == "ok button")
        hostsim::answerDialog(dialog, "ok");
    else if (step == "cancel button")
        hostsim::answerDialog(dialog, "cancel");
    else if (step == "close box")
        hostsim::answerDialog(dialog, "close");
    else
        ADD_FAILURE() << "unknown step " << step;
}

// The id of the control that has the keyboard focus in the dialog's thread.
int focusedControl(HWND dialog)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) || !info.hwndFocus)
        return 0;
    return GetDlgCtrlID(info.hwndFocus);
}

struct Seen {
    bool dialog = false;
    bool ownerDisabled = false;  // while the dialog was open
    std::vector<int> focus;      // before each step
};

// The focus once it has settled on `expected`, or whatever it is when the
// wait gives up; a key takes a moment to reach the dialog on a busy machine.
int settledFocus(HWND dialog, int expected)
{
    int focus = 0;
    waitFor([&] { return (focus = focusedControl(dialog)) == expected; });
    return focus;
}

// Waits for the dialog over the host, then works it step by step.
void workDialog(HWND host, const std::vector<std::string>& steps, const std::vector<int>& focus,
                Seen* seen)
{
    HWND dialog = nullptr;
    waitFor([&] {
        for (HWND w : hostsim::findDialogWindows()) {
            if (GetWindow(w, GW_OWNER) == host)
                dialog = w;
        }
        return dialog != nullptr;
    });
    if (!dialog)
        return;
    seen->dialog = true;
    waitFor([&] { return GetForegroundWindow() == dialog; });
    seen->ownerDisabled = !IsWindowEnabled(host);
    for (size_t i = 0; i < steps.size(); ++i) {
        seen->focus.push_back(settledFocus(dialog, i < focus.size() ? focus[i] : 0));
        act(dialog, steps[i]);
    }
}

struct DialogCase {
    std::string name;
    std::vector<std::string> steps;
    std::vector<int> focus;  // control ids, as Seen::focus
    bool otherWindow;
    DWORD exitCode;
    const char* storedAfter;  // ProcessOutOfQuote afterwards, nullptr: no file
};

void PrintTo(const DialogCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsDialogByHand : public ::testing::TestWithParam<DialogCase> {};

TEST_P(SettingsDialogByHand, EndsAsAskedAndLeavesTheEditorInFront)
{
    const DialogCase& c = GetParam();
    const std::string tool = hostdriver::toolExe();
    ASSERT_FALSE(tool.empty());

    // Made first, so that it lies right behind the host.
    std::unique_ptr<OtherProgram> other;
    if (c.otherWindow) {
        other.reset(new OtherProgram);
        ASSERT_NE(other->window(), nullptr);
    }
    Scenario sc;
    sc.text = "x = \"\x95\x5C\";";
    sc.pane[0] = {2, 2, 0};
    sc.answers = {"leave"};
    hostdriver::Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    const HWND main = host.mainWindow();

    Seen seen;
    std::thread hand(workDialog, main, c.steps, c.focus, &seen);
    hostdriver::ProgramResult run = host.run(tool, "quenwick.exe");
    hand.join();
    // Activation may take a moment to settle once the tool's windows are gone.
    waitFor([&] { return GetForegroundWindow() == main; });
    const HWND front = GetForegroundWindow();
    const bool enabledAfter = IsWindowEnabled(main) != FALSE;
    std::string ini = host.installedPath(tool);
    ini.replace(ini.size() - 3, 3, "ini");
    const bool stored = GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
    char value[16] = {};
    GetPrivateProfileStringA("Option", "ProcessOutOfQuote", "(none)", value, sizeof value, ini.c_str());
    HostState st = host.finish();

    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(seen.dialog);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(seen.focus, c.focus);
    EXPECT_TRUE(seen.ownerDisabled) << "the editor took input while the dialog was open";
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(front, main) << "in front: " << front << (front && other && front == other->window() ? " (the other program)" : "");
    if (c.storedAfter) {
        EXPECT_STREQ(value, c.storedAfter);
    } else {
        EXPECT_FALSE(stored) << value;
    }
    ASSERT_TRUE(st.valid);
    const bool written = c.exitCode == 0;
    EXPECT_EQ(st.text != sc.text, written) << "the text was converted only after OK";
}

std::vector<DialogCase> dialogCases()
{
    // The tab order is the order of the controls: OK, Cancel, the check box.
    // The focus starts on the first of them.
    const int ok = IDOK, cancel = IDCANCEL, box = checkBoxId;
    std::vector<DialogCase> cases = {
        {"enter_is_ok", {"enter"}, {ok}, false, 0, "0"},
        {"space_on_the_first_control_is_ok", {"space"}, {ok}, false, 0, "0"},
        {"tab_then_space_is_cancel", {"tab", "space"}, {ok, cancel}, false, failed, nullptr},
        {"alt_o_ticks_the_box_then_enter", {"alt+o", "enter"}, {ok, box}, false, 0, "1"},
        {"space_on_the_box_ticks_it", {"tab", "tab", "space", "enter"}, {ok, cancel, box, box}, false, 0, "1"},
        {"tab_and_shift_tab_order",
         {"tab", "tab", "tab", "shift+tab", "shift+tab", "shift+tab", "esc"},
         {ok, cancel, box, ok, box, cancel, ok}, false, failed, nullptr},
    };
    // Every way out, with and without another program's window behind the
    // editor that activation could wrongly pass to.
    for (bool otherWindow : {false, true}) {
        const std::string suffix = otherWindow ? "_other_window" : "";
        cases.push_back({"ok_button" + suffix, {"ok button"}, {ok}, otherWindow, 0, "0"});
        cases.push_back({"cancel_button" + suffix, {"cancel button"}, {ok}, otherWindow, failed, nullptr});
        cases.push_back({"esc" + suffix, {"esc"}, {ok}, otherWindow, failed, nullptr});
        cases.push_back({"alt_f4" + suffix, {"alt+f4"}, {ok}, otherWindow, failed, nullptr});
        cases.push_back({"close_box" + suffix, {"close box"}, {ok}, otherWindow, failed, nullptr});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Dialog, SettingsDialogByHand, ::testing::ValuesIn(dialogCases()),
                         [](const ::testing::TestParamInfo<DialogCase>& row) { return row.param.name; });

}  // namespace
