// Dialogs and message boxes of a program run beside the host simulator:
// those over the host are found, read, answered and recorded by the
// simulator, the unowned ones by the driver; the driver hands back exact
// command lines and full exit codes, never waits without end, and a run
// repeated gives the same state.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "hostsim/DialogProbe_win32.h"
#include "hostsim/driver/hostdriver_win32.h"
#include "tests/support/WaitFor_win32.h"

using namespace hostdriver;

namespace {

// Built once from a path macro; the tests below pass it to Session::run, beside a separate command
// line that the program sees as its own.
const std::string boxshow = windowsPath(QUENWICK_BOXSHOW);

// Sets the text alone and leaves the other Scenario fields at their defaults; tests that need
// answers or panes add them to the returned copy.
Scenario hostWithText(const std::string& text)
{
    Scenario sc;
    sc.text = text;
    return sc;
}

// Finds a control by its dialog id; the first match wins and null means there is none. The pointer
// leads into d.controls, so it is good only while the record lives unchanged.
const ControlRecord* control(const DialogRecord& d, int32_t id)
{
    for (const ControlRecord& c : d.controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Reads in binary mode, so the bytes compare exactly. A file that cannot be opened gives
// "<missing>", which a comparison tells apart from an empty file.
std::string readFile(const std::string& path)
{
    std::string body;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        body.append(buffer, n);
    std::fclose(f);
    return body;
}

}  // namespace

// Each row starts its own session, because the answer is part of the scenario the simulator is
// started with. The exit code proves what the program saw, the state what the simulator read and
// recorded.
TEST(OwnedDialog, IsReadAnsweredAndRecordedByTheSimulator)
{
    // The low byte is the button and bit 8 the check box at the end: "tick+ok" gives IDOK 1 | 1 <<
    // 8 = 0x101, and "tick+cancel" gives 2 | 1 << 8 = 0x102, since boxshow reads the box on Cancel
    // too.
    struct Row {
        int initial;
        const char* answer;
        DWORD exitCode;  // result | ticked << 8
    } rows[] = {
        {0, "ok", 0x001},     {0, "tick+ok", 0x101},     {1, "untick+ok", 0x001},
        {1, "ok", 0x101},     {0, "cancel", 0x002},      {0, "close", 0x002},
        {0, "tick+cancel", 0x102},
    };
    for (const Row& r : rows) {
        Scenario sc = hostWithText("text");
        sc.answers = {r.answer};
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        // The line starts with a program name because boxshow splits its whole command line and
        // takes the second word as the mode.
        ProgramResult run = host.run(boxshow, std::string("boxshow.exe dialog ") + (r.initial ? "1" : "0"));
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.answer;
        EXPECT_TRUE(run.boxes.empty()) << "the driver left the owned dialog to the simulator";
        // Taken before finish(), so that the expected place does not depend on the window
        // outliving the session.
        RECT main{};
        GetWindowRect(host.mainWindow(), &main);
        HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        ASSERT_EQ(st.dialogs.size(), 1u) << r.answer;
        const DialogRecord& d = st.dialogs[0];
        EXPECT_EQ(d.kind, "dialog");
        EXPECT_EQ(d.owner, "main");
        EXPECT_EQ(d.title, "テスト用の設定ダイアログ");
        EXPECT_EQ(d.answer, r.answer);
        // The recorded place is relative to the main window's corner, so boxshow's own.left and
        // own.top drop out. The same integer divisions as in placeOverOwner make it exact: an
        // owner 800 wide and a dialog 300 wide give x = 250.
        EXPECT_EQ(d.x, (main.right - main.left - d.width) / 2);
        EXPECT_EQ(d.y, (main.bottom - main.top - d.height) / 3);
        const ControlRecord* box = control(d, 1003);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text, "表示されていない範囲も処理する(&O)");
        EXPECT_EQ(box->check, r.initial) << "recorded as it was shown, before the answer";
        ASSERT_NE(control(d, IDCANCEL), nullptr);
        EXPECT_EQ(control(d, IDCANCEL)->text, "ｷｬﾝｾﾙ");
        // A push button has no check state and is recorded as -1, which keeps it apart from an
        // unticked box with 0.
        EXPECT_EQ(control(d, IDOK)->check, -1);
    }
}

// The scenario names no answer, so this also pins the simulator's default for such a box, "ok".
// Title, text and icon must match what boxshow's ownedBox passes to MessageBoxA.
TEST(OwnedMessageBox, IsRecordedWithTextAndIcon)
{
    Session host(hostWithText("text"));
    ASSERT_TRUE(host.ready()) << host.error();
    ProgramResult run = host.run(boxshow, "boxshow.exe msgbox");
    EXPECT_EQ(run.exitCode, DWORD(IDOK));
    EXPECT_TRUE(run.boxes.empty());
    HostState st = host.finish();
    ASSERT_EQ(st.dialogs.size(), 1u);
    const DialogRecord& d = st.dialogs[0];
    EXPECT_EQ(d.kind, "msgbox");
    EXPECT_EQ(d.owner, "main");
    EXPECT_EQ(d.title, "Quenwick");
    EXPECT_EQ(d.text, "ホストの上のメッセージです。");
    EXPECT_EQ(d.icon, "error");
    EXPECT_EQ(d.answer, "ok");
}

// Here the answers go into RunOptions, not into the Scenario, because a box without an owner is
// handled by the driver. "close" ends in IDCANCEL, since closing a box that has a Cancel button
// counts as Cancel.
TEST(UnownedMessageBox, IsAnsweredAndRecordedByTheDriver)
{
    struct Row {
        const char* answer;
        DWORD exitCode;
    } rows[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"close", IDCANCEL}};
    for (const Row& r : rows) {
        Session host(hostWithText("text"));
        ASSERT_TRUE(host.ready()) << host.error();
        RunOptions options;
        options.answers = {r.answer};
        ProgramResult run = host.run(boxshow, "boxshow.exe unowned", options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.answer;
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].kind, "msgbox");
        EXPECT_EQ(run.boxes[0].owner, "none");
        EXPECT_EQ(run.boxes[0].title, "Quenwick");
        EXPECT_EQ(run.boxes[0].text, "持ち主のないメッセージです。");
        EXPECT_EQ(run.boxes[0].icon, "information");
        EXPECT_EQ(run.boxes[0].answer, r.answer);
        // The simulator must not have recorded the box as well; it belongs in run.boxes alone.
        EXPECT_TRUE(host.finish().dialogs.empty());
    }
}

// A box without an owner can appear behind a window that was activated
// after it (the owner of the box before it, say): its icon is read all the
// same, not the pixels of the window over it.
TEST(UnownedMessageBox, ItsIconIsReadWhenAnotherWindowLiesOverIt)
{
    // MessageBoxA blocks its thread until the box is answered, so it runs in a thread of its own
    // while this one finds, covers, reads and answers it.
    std::thread box([] { MessageBoxA(nullptr, "下にある箱です。", "Quenwick", MB_OK | MB_ICONINFORMATION); });
    HWND shown = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The search can return dialogs of other processes, so the process id picks out the box
        // shown by the thread above.
        for (HWND w : hostsim::findDialogWindows()) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == GetCurrentProcessId())
                shown = w;
        }
        return shown != nullptr;
    }));
    RECT r{};
    GetWindowRect(shown, &r);
    WNDCLASSA wc = {};
    // A plain black window: if the icon were taken from the screen, these pixels would be read in
    // place of the information icon.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "QuenwickCover";
    RegisterClassA(&wc);
    // Ten pixels wider than the box on each side: a box from 100 to 300 gets a cover from 90 to
    // 310, hence the 20 added to the size.
    HWND cover = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, r.left - 10, r.top - 10,
                                 r.right - r.left + 20, r.bottom - r.top + 20, nullptr, nullptr, wc.hInstance,
                                 nullptr);
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The cover belongs to this thread, so its messages must be dispatched here while waiting.
    // Without this check the test could read a box that was not covered yet.
    EXPECT_TRUE(waitDispatching([&] { return WindowFromPoint(middle) == cover; })) << "the box is covered";

    const DialogRecord read = hostsim::readDialog(shown, nullptr, "none");
    EXPECT_EQ(read.icon, "information");
    // The answer has to come before the join: it is what lets MessageBoxA return and the thread
    // end.
    hostsim::answerDialog(shown, "ok");
    box.join();
    // A window can be destroyed only by the thread that created it, which is this one.
    DestroyWindow(cover);
}

// The third row mixes leading spaces, a quoted path, runs of spaces and a tab. boxshow splits it
// into the path, exit, "a  b" without its quotes, and 80000003, and takes the last word as the
// code, while cmdline.txt keeps the line unsplit.
TEST(Program, GetsTheExactCommandLineAndGivesTheFull32BitExitCode)
{
    struct Row {
        std::string commandLine;
        DWORD exitCode;
    } rows[] = {
        {"boxshow.exe exit 0", 0},
        {"boxshow.exe exit FFFFFFFF", 0xFFFFFFFFu},
        {"  \"C:\\some where\\boxshow.exe\"   exit  \"a  b\"\t80000003", 0x80000003u},
        {"x exit 7FFFFFFF", 0x7FFFFFFFu},
    };
    Session host(hostWithText(""));
    ASSERT_TRUE(host.ready()) << host.error();
    std::string installed = host.installedPath(boxshow);
    std::string folder = installed.substr(0, installed.find_last_of('\\'));
    for (const Row& r : rows) {
        // Removes the file of the row before, so a run that writes nothing reads as "<missing>"
        // and does not pass on old content.
        DeleteFileA((folder + "\\cmdline.txt").c_str());
        ProgramResult run = host.run(boxshow, r.commandLine);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.commandLine;
        // boxshow opens cmdline.txt by its bare name, so finding it here also proves the working
        // directory of the run.
        EXPECT_EQ(readFile(folder + "\\cmdline.txt"), r.commandLine) << "run in its own folder";
    }
    // Compares only the leading part, without regard to case: the program's folder must lie in or
    // under the session's folder.
    EXPECT_EQ(lstrcmpiA(folder.substr(0, host.folder().size()).c_str(), host.folder().c_str()), 0);
}

TEST(Program, AnUnansweredDialogEndsInTheTimeOut)
{
    // "leave" keeps the dialog standing, so boxshow cannot end by itself and the run must end by
    // the time limit. The session still has to deliver a valid record afterwards.
    Scenario sc = hostWithText("text");
    sc.answers = {"leave"};
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    RunOptions options;
    // Long enough for the dialog to be up and recorded on a loaded machine.
    options.timeoutMs = 5000;
    ProgramResult run = host.run(boxshow, "boxshow.exe dialog 0", options);
    EXPECT_TRUE(run.timedOut);
    HostState st = host.finish();
    ASSERT_EQ(st.dialogs.size(), 1u);
    EXPECT_EQ(st.dialogs[0].answer, "leave");
}

namespace hostsim {

// How gtest shows the records the comparisons below hold side by side.
void PrintTo(const ControlRecord& c, std::ostream* out)
{
    *out << "{" << c.id << " " << c.className << " \"" << toHex(c.text) << "\" style " << std::hex << c.style
         << std::dec << " check " << c.check << "}";
}

// gtest finds PrintTo through the namespace of the printed type, so these functions must stay in
// hostsim. Texts go out as hex to make differing bytes visible whatever the console's code page.
void PrintTo(const DialogRecord& d, std::ostream* out)
{
    *out << "{" << d.kind << " owner " << d.owner << " title " << toHex(d.title) << " text " << toHex(d.text)
         << " icon '" << d.icon << "' at " << d.x << "," << d.y << " size " << d.width << "x" << d.height
         << " answer " << d.answer << " log " << d.logIndex << " controls";
    for (const ControlRecord& c : d.controls) {
        *out << " ";
        // Calls the overload for ControlRecord, which therefore has to be declared above this one.
        PrintTo(c, out);
    }
    *out << "}";
}

// Leaves the handler times out of the print, as they vary from run to run.
void PrintTo(const HostState& s, std::ostream* out)
{
    *out << "{valid " << s.valid << " text " << toHex(s.text) << " panes";
    for (const PaneState& p : s.pane)
        *out << " " << p.present << ":" << p.anchor << "-" << p.caret;
    *out << " undo " << s.undoDepth << " lost " << s.lostMessages << " log";
    // std::hex stays in force on the stream, so std::dec must follow the message number or the
    // parameters after it would print in hex too.
    for (const LogEntry& e : s.log)
        *out << " [" << e.window << " " << std::hex << e.msg << std::dec << " " << e.wParam << " " << e.lParam << " -> "
             << e.result << " " << toHex(e.text) << " " << e.note << "]";
    *out << " dialogs";
    for (const DialogRecord& d : s.dialogs) {
        *out << " ";
        PrintTo(d, out);
    }
    *out << "}";
}

}  // namespace hostsim

namespace {

// What the driver saw of one run and what the simulator reported at its end.
struct Outcome {
    ProgramResult run;
    HostState state;
};

// Runs boxshow's sequence mode once. The two owned boxes take their answers from the scenario in
// the order shown, the unowned one from the options. Since screenshots are the one difference
// between the runs, equal states also show that taking them changes nothing recorded.
Outcome runSequence(bool withScreenshots)
{
    Scenario sc;
    sc.text = "表示\r\nソース";
    sc.panes = 2;
    sc.pane[0] = {2, 6, 0};
    sc.answers = {"tick+ok", "ok"};
    RunOptions options;
    options.answers = {"cancel"};
    if (withScreenshots) {
        sc.shotPrefix = screenshotDir() + "\\hostsim-owned";
        options.shotName = "hostsim-unowned";
    }
    Session host(sc);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_TRUE(host.ready()) << host.error();
    Outcome out;
    out.run = host.run(boxshow, "boxshow.exe sequence", options);
    out.state = host.finish();
    return out;
}

}  // namespace

TEST(Repeatability, TheSameScenarioGivesTheSameState)
{
    Outcome first = runSequence(true);
    Outcome second = runSequence(false);
    ASSERT_TRUE(first.state.valid);
    // Dialog 0x101, box IDOK 1 << 16 and unowned box IDCANCEL 2 << 24 add up to 0x02010101.
    EXPECT_EQ(first.run.exitCode, DWORD(0x101 | IDOK << 16 | IDCANCEL << 24));
    EXPECT_EQ(second.run.exitCode, first.run.exitCode);
    // Both sides are printed when they differ, so a difference names itself.
    EXPECT_EQ(first.state, second.state);
    EXPECT_EQ(first.run.boxes, second.run.boxes);

    const HostState& st = first.state;
    // boxshow selects bytes 0 to 4, the two double-byte characters of the first line, and replaces
    // them; the line break and the second line stay.
    EXPECT_EQ(st.text, "ソース\r\nソース");
    ASSERT_EQ(st.dialogs.size(), 2u);
    EXPECT_EQ(st.dialogs[0].kind, "dialog");
    EXPECT_EQ(st.dialogs[1].kind, "msgbox");
    EXPECT_EQ(st.dialogs[0].logIndex, 5) << "after the five pane messages";
    ASSERT_EQ(st.log.size(), 5u);
    EXPECT_EQ(st.log[0].msg, unsigned(WM_GETTEXTLENGTH));
    EXPECT_EQ(st.log[1].msg, unsigned(WM_GETTEXT));
    EXPECT_EQ(st.log[2].msg, unsigned(EM_GETSEL));
    // The log holds 1 where boxshow passed the addresses of its variables. Raw addresses could
    // differ between runs and would spoil the comparison above.
    EXPECT_EQ(st.log[2].wParam, 1);
    EXPECT_EQ(st.log[2].lParam, 1);
    EXPECT_EQ(st.log[4].text, "ソース");
    // The scenario has two panes; boxshow takes the first child of the pane class, so each message
    // must have gone to pane1.
    for (const LogEntry& e : st.log)
        EXPECT_EQ(e.window, "pane1");
    // Screenshots were taken in the first run only.
    for (const DialogRecord& d : st.dialogs)
        EXPECT_NE(GetFileAttributesA(d.shot.c_str()), INVALID_FILE_ATTRIBUTES) << d.shot;
    ASSERT_EQ(first.run.boxes.size(), 1u);
    EXPECT_NE(GetFileAttributesA(first.run.boxes[0].shot.c_str()), INVALID_FILE_ATTRIBUTES);
}
