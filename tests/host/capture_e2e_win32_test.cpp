// The capture of a HostLink in this process against the host simulator in
// another: finding the main window in the foreground, waiting for the pane,
// the information windows, the installation details and the two panes.
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "hostsim/HostProtocol.h"
#include "link_support_win32.h"
#include "tests/support/ImportHook_win32.h"
#include "tests/support/WaitFor_win32.h"

namespace {

using namespace linktest;
using hostdriver::ActiveReply;
using hostdriver::InfoWindow;
using hostdriver::SessionOptions;
using hostdriver::SimulatorExe;
using hostdriver::VersionFile;

// Compares without regard to case, since Windows paths differ in case but name the same file. A
// null path equals nothing here, so a path the capture never filled fails the expectation even
// against an empty string.
bool samePath(const char* a, const std::string& b)
{
    return a && lstrcmpiA(a, b.c_str()) == 0;
}

// Replaces the last four characters, so "hostsim.exe" gives "hostsim.ini". The name must end in a
// dot and three letters: the code doesn't look for the dot, and for a name under four characters
// the subtraction wraps and the whole name is kept.
std::string withIniEnding(const std::string& exe)
{
    return exe.substr(0, exe.size() - 4) + ".ini";
}

// Keeps the trailing backslash, so a file name can be appended directly. Without a backslash in
// the path, npos + 1 is 0 and the result is empty.
std::string folderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of('\\') + 1);
}

// Includes captureIncomplete, so a capture that fails for want of a pane must leave it 0, whereas
// one that finds no host window sets it to 1. The two views are sampled by a few fields rather
// than compared whole.
bool recordIsZero(const HostLink& link)
{
    return !link.heap && !link.mainWindow && !link.version && !link.activePane && !link.otherPane &&
           !link.firstPane && !link.secondPane && !link.editedFileName && !link.hostExePath &&
           !link.hostIniPath && !link.captureIncomplete && !link.activeView.topLine &&
           !link.activeView.selLength && !link.otherView.topLine;
}

// A window of this process in the foreground, of a class of the test's
// choosing.
class OwnForeground {
public:
    // The name is kept as a pointer and used again by the destructor, so it must outlive the
    // object; the tests pass literals and constants.
    explicit OwnForeground(const char* className) : className_(className)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, className, "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        // Windows may refuse or delay a change of foreground, so the constructor waits for it but
        // reports nothing. A test has to assert inFront() before relying on the window.
        SetForegroundWindow(window_);
        waitDispatching([this] { return GetForegroundWindow() == window_; });
    }
    // Class names match without regard to case within a process, so the
    // class goes with its window and a later one may differ only in case.
    ~OwnForeground()
    {
        // The window goes first, because a class can't be unregistered while a window of it
        // exists.
        DestroyWindow(window_);
        UnregisterClassA(className_, GetModuleHandleA(nullptr));
    }
    bool inFront() const { return GetForegroundWindow() == window_; }
    // Read back from the window rather than from className_, so a test can confirm the spelling
    // that Windows really holds for the class. The buffer takes 63 characters and a terminator; a
    // longer name would be cut.
    std::string className() const
    {
        char name[64] = {};
        GetClassNameA(window_, name, sizeof name);
        return name;
    }

private:
    const char* className_;
    HWND window_;
};

// The sleeps this thread takes while it lives, counted through the
// program's import of Sleep: the capture's waiting is told by its sleeps,
// not by a clock that a busy machine slows down.
class CountedSleeps {
public:
    // The replacement function reads real_ and thread_ as soon as it is in place, possibly on
    // another thread, so both are set before the hook is installed. The counters are static and
    // start again at 0 here, which allows one living object at a time.
    CountedSleeps()
    {
        real_ = reinterpret_cast<SleepFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "Sleep")));
        thread_ = GetCurrentThreadId();
        taken_ = 0;
        other_ = 0;
        hook_.reset(new ImportHook("kernel32.dll", "Sleep", reinterpret_cast<void*>(&sleep)));
    }
    // To be asserted before the counts are trusted: without a working hook they stay 0, and a test
    // that expects no waiting would pass for nothing.
    bool hooked() const { return real_ && hook_->original(); }
    // Sleeps of the capture's step, 50 ms, and of any other length.
    int taken() const { return taken_; }
    // A sleep of another length lands here instead of vanishing, so a changed step shows up as
    // taken() too low and other() above 0.
    int other() const { return other_; }

private:
    using SleepFunction = void(WINAPI*)(DWORD);
    // Stands in for Sleep, so it has to be a static function with the same calling convention. It
    // passes the call on to the real one, and the waits keep their true length.
    static void WINAPI sleep(DWORD ms)
    {
        // Sleeps of other threads in the process are passed on uncounted, so they can't disturb
        // the number a test expects.
        if (GetCurrentThreadId() == thread_)
            ++(ms == 50 ? taken_ : other_);
        real_(ms);
    }

    // Static because the replacement is called as a plain function and has no object to reach them
    // through.
    static SleepFunction real_;
    static DWORD thread_;
    static int taken_, other_;
    std::unique_ptr<ImportHook> hook_;
};

CountedSleeps::SleepFunction CountedSleeps::real_ = nullptr;
DWORD CountedSleeps::thread_ = 0;
int CountedSleeps::taken_ = 0;
int CountedSleeps::other_ = 0;

TEST(FindHostWindow, MainWindowOrItsHelperInFront)
{
    for (bool oniwnd : {false, true}) {
        SCOPED_TRACE(oniwnd ? "oniwnd0 in front" : "main window in front");
        Scenario sc;
        sc.oniwnd = oniwnd;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        // Found at the first try: no 50 ms sleep came before the answer.
        HWND found = nullptr;
        // Starts at -1, a value no count can give, so 0 below means that the sleeps were really
        // read.
        int slept = -1;
        {
            // The counter lives just for the search, so sleeps taken later in the test can't enter
            // the count.
            const CountedSleeps sleeps;
            ASSERT_TRUE(sleeps.hooked());
            found = HostLink::findHostWindow();
            slept = sleeps.taken() + sleeps.other();
        }
        EXPECT_EQ(found, host.mainWindow());
        EXPECT_EQ(slept, 0);
    }
}

// The helper's class in front makes the link look for the main window; when there is none it gives
// up at once, unlike the case of a foreign window in front, where it keeps trying.
TEST(FindHostWindow, HelperInFrontWithoutMainWindow)
{
    OwnForeground helper(hostprotocol::foregroundClass);
    ASSERT_TRUE(helper.inFront());
    // A real host or a leftover simulator would be found by the link and spoil the case, so its
    // absence is a precondition.
    ASSERT_EQ(FindWindowA(hostprotocol::mainWindowClass, nullptr), nullptr);
    const CountedSleeps sleeps;
    ASSERT_TRUE(sleeps.hooked());
    // This constructor searches for the host and captures by itself; a link made with detached
    // gets its window later through attach().
    HostLink link;
    EXPECT_EQ(sleeps.taken() + sleeps.other(), 0) << "no waiting";
    EXPECT_TRUE(link.captureFailed());
    EXPECT_EQ(link.captureIncomplete, 1);
    EXPECT_EQ(link.heap, nullptr);
    EXPECT_EQ(link.mainWindow, nullptr);
}

// The second and third names differ from the real classes in case alone. A search by FindWindow
// ignores case and would accept them, so the test needs windows that carry exactly these
// spellings.
TEST(FindHostWindow, NoHostAtAll)
{
    // Only the exact spelling of either class counts.
    for (const char* name : {"QuenwickNotTheHost", "tterapadmainform", "ONIWND0"}) {
        SCOPED_TRACE(name);
        OwnForeground other(name);
        ASSERT_TRUE(other.inFront());
        ASSERT_EQ(other.className(), name);
        const CountedSleeps sleeps;
        ASSERT_TRUE(sleeps.hooked());
        HostLink link;
        // The last failed try is followed by a sleep too, hence 50 and not 49. That is at least 50
        // x 50 = 2500 ms for one name, so this test takes over seven seconds.
        EXPECT_EQ(sleeps.taken(), 50) << "fifty tries 50 ms apart, a sleep after each";
        EXPECT_EQ(sleeps.other(), 0);
        EXPECT_TRUE(link.captureFailed());
        EXPECT_EQ(link.captureIncomplete, 1);
        EXPECT_EQ(link.heap, nullptr);
        EXPECT_EQ(link.mainWindow, nullptr);
    }
}

TEST(Capture, WholeCaptureOfTheForegroundHost)
{
    Scenario sc;
    sc.text = "first line\r\nsecond line\r\nthird";
    sc.pane[0] = {14, 18, 1};
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HostLink link;
    EXPECT_FALSE(link.captureFailed());
    EXPECT_EQ(link.captureIncomplete, 0);
    EXPECT_EQ(link.mainWindow, host.mainWindow());
    EXPECT_EQ(link.activePane, host.pane(0));
    EXPECT_EQ(link.otherPane, host.pane(0));
    EXPECT_EQ(link.firstPane, host.pane(0));
    EXPECT_EQ(link.secondPane, host.pane(0));
    EXPECT_FALSE(link.usesTwoPanes());
    EXPECT_TRUE(samePath(link.hostExePath, host.hostExePath())) << link.hostExePath;
    EXPECT_TRUE(samePath(link.hostIniPath, withIniEnding(host.hostExePath()))) << link.hostIniPath;
    // The high word is the second part of the version and the low word the last: 0x49 is 73 and 1
    // is 1, for 0.73.0.1.
    EXPECT_EQ(link.version, 0x00490001u);
    EXPECT_STREQ(link.editedFileName, "");
    EXPECT_EQ(link.activeView.topLine, 1);
    EXPECT_EQ(link.activeView.caretLine, 1);
    EXPECT_EQ(link.activeView.selStart, 14);
    EXPECT_EQ(link.activeView.selLength, 4);
    // With one pane both views describe the same window. Comparing the bytes covers the whole
    // struct, not just the fields checked above.
    EXPECT_EQ(std::memcmp(&link.activeView, &link.otherView, sizeof(PaneView)), 0);
    const HostState st = host.finish();
    ASSERT_TRUE(st.valid);
    // With a single pane there is nothing to choose, so the host must not be asked which one is
    // active.
    EXPECT_EQ(st.count(hostprotocol::activePaneMessage, "main"), 0u);
    EXPECT_EQ(st.count(hostprotocol::exchangeGetMessage, "main"), 0u) << "no exchange during the capture";
    // Cleared while the link still lives, so its destructor finds no pane to work on.
    link.activePane = link.otherPane = nullptr;
}

TEST(Capture, WaitsForALatePane)
{
    Scenario sc;
    // The pane appears a second late, so attach() has to wait for it instead of failing at the
    // first look.
    sc.paneDelayMs = 1000;
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HostLink link(detached);
    link.attach(host.mainWindow());
    EXPECT_FALSE(link.captureFailed());
    EXPECT_EQ(link.captureIncomplete, 0);
    // Guards the next comparison, in which two null handles would count as equal.
    EXPECT_NE(host.pane(0), nullptr);
    EXPECT_EQ(link.activePane, host.pane(0));
}

// The main window exists but no pane ever comes: the capture must report failure and leave nothing
// half filled behind.
TEST(Capture, NoPaneLeavesTheRecordZero)
{
    Scenario sc;
    sc.panes = 0;
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HostLink link(detached);
    link.attach(host.mainWindow());
    EXPECT_TRUE(link.captureFailed());
    EXPECT_TRUE(recordIsZero(link));
}

TEST(Capture, InformationWindowsAndInstallationDetails)
{
    struct Row {
        const char* what;
        SimulatorExe exe;
        std::string hostFileName;
        // An empty initializer means the window doesn't exist; {true, ""} means it exists with an
        // empty text. The rows need both, since the capture treats them differently for the exe
        // name.
        InfoWindow editedFileName, exeName, iniFilePath;
        const char* folderFile;   // a file made beside the host first
        std::string fileName;     // expected editedFileName
        std::string exePath;      // expected; "=host" for the simulator's own
        std::string iniPath;      // expected; "=rule" for the exe path ending in "ini"
        HostVersion version;
    };
    const std::string v0726 = hostdriver::versionFile(VersionFile::V0_72_0_6);
    const std::string vNone = hostdriver::versionFile(VersionFile::None);
    const std::string vEn = hostdriver::versionFile(VersionFile::V0_73_0_1_En);
    const Row rows[] = {
        {"nothing but the pane", SimulatorExe::V0_73_0_1, "hostsim.exe", {}, {}, {}, nullptr, "", "=host", "=rule", 0x00490001},
        {"edited file name", SimulatorExe::V0_73_0_1, "hostsim.exe", {true, "\x95\x5C secret"}, {}, {}, nullptr, "\x95\x5C secret", "=host", "=rule", 0x00490001},
        {"empty edited file name", SimulatorExe::V0_73_0_1, "hostsim.exe", {true, ""}, {}, {}, nullptr, "", "=host", "=rule", 0x00490001},
        {"older simulator", SimulatorExe::V0_72_0_5, "hostsim.exe", {}, {}, {}, nullptr, "", "=host", "=rule", 0x00480005},
        {"simulator without version", SimulatorExe::NoVersion, "TeraPad.exe", {}, {}, {}, nullptr, "", "=host", "=rule", 0},
        {"exe-name window", SimulatorExe::V0_73_0_1, "hostsim.exe", {}, {true, v0726}, {}, nullptr, "", v0726, withIniEnding(v0726), 0x00480006},
        {"exe-name file without version", SimulatorExe::V0_73_0_1, "hostsim.exe", {}, {true, vNone}, {}, nullptr, "", vNone, withIniEnding(vNone), 0},
        {"other translation", SimulatorExe::V0_72_0_5, "hostsim.exe", {}, {true, vEn}, {}, nullptr, "", vEn, withIniEnding(vEn), 0x00490001},
        {"empty exe-name text", SimulatorExe::V0_73_0_1, "hostsim.exe", {}, {true, ""}, {}, nullptr, "", "", ".ini", 0},
        {"ini-path window", SimulatorExe::V0_73_0_1, "hostsim.exe", {}, {}, {true, "C:\\cfg\\TeraPad.ini"}, nullptr, "", "=host", "C:\\cfg\\TeraPad.ini", 0x00490001},
        {"empty ini-path text", SimulatorExe::V0_73_0_1, "hostsim.exe", {}, {}, {true, ""}, nullptr, "", "=host", "=rule", 0x00490001},
        {"per-user settings by usr.txt", SimulatorExe::V0_73_0_1, "TeraPad.exe", {}, {}, {}, "usr.txt", "", "=host", "=user", 0x00490001},
    };
    // Room for the longest Windows user name, 256 characters, and its terminator.
    char user[257] = {};
    DWORD userSize = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &userSize));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.editedFileName = row.editedFileName;
        sc.exeName = row.exeName;
        sc.iniFilePath = row.iniFilePath;
        SessionOptions options;
        options.exe = row.exe;
        options.hostFileName = row.hostFileName;
        Session host(sc, options);
        ASSERT_TRUE(host.ready()) << host.error();
        // The folder is known once the host runs, and the capture looks into it during attach(),
        // so the file is made between the two. CREATE_NEW fails on a file left from before, and
        // the assertion then shows it.
        if (row.folderFile) {
            HANDLE f = CreateFileA((folderOf(host.hostExePath()) + row.folderFile).c_str(), GENERIC_WRITE, 0,
                                   nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(f, INVALID_HANDLE_VALUE);
            CloseHandle(f);
        }
        HostLink link(detached);
        link.attach(host.mainWindow());
        ASSERT_FALSE(link.captureFailed());
        // Stops the test before a std::string is built from a null pointer, which would be
        // undefined.
        ASSERT_NE(link.editedFileName, nullptr);
        EXPECT_EQ(std::string(link.editedFileName), row.fileName);
        const std::string exePath = row.exePath == "=host" ? host.hostExePath() : row.exePath;
        ASSERT_NE(link.hostExePath, nullptr);
        EXPECT_TRUE(samePath(link.hostExePath, exePath)) << link.hostExePath << " / " << exePath;
        // The markers are resolved against the exe path expected for this row. For "=user" the
        // result is the host's folder, then usr, the user's name and TeraPad.ini.
        std::string iniPath = row.iniPath;
        if (iniPath == "=rule")
            iniPath = withIniEnding(exePath);
        else if (iniPath == "=user")
            iniPath = folderOf(exePath) + "usr\\" + user + "\\" + withIniEnding(row.hostFileName);
        ASSERT_NE(link.hostIniPath, nullptr);
        EXPECT_TRUE(samePath(link.hostIniPath, iniPath)) << link.hostIniPath << " / " << iniPath;
        EXPECT_EQ(link.version, row.version);
        link.activePane = link.otherPane = nullptr;
    }
}

TEST(Capture, TwoPanesAndTheActivePaneAnswer)
{
    struct Row {
        const char* what;
        int panes;
        ActiveReply reply;
        // Counted from 1 as the scenario does, while expectedActive below is an index from 0.
        int hostActive;      // the pane the host works with (1 or 2)
        int expectedActive;  // 0 or 1
        size_t asked;        // 0x8192 messages
    };
    // The second pane becomes active just when the answer is its own handle. A zero, a foreign
    // handle or no answer falls back to the first, even though the host works with the second in
    // those rows.
    const Row rows[] = {
        {"one pane", 1, ActiveReply::Second, 1, 0, 0},
        {"answer: the second", 2, ActiveReply::Second, 1, 1, 1},
        {"answer: the active one, second", 2, ActiveReply::Active, 2, 1, 1},
        {"answer: the active one, first", 2, ActiveReply::Active, 1, 0, 1},
        {"answer: the first", 2, ActiveReply::First, 2, 0, 1},
        {"answer: 0", 2, ActiveReply::Zero, 2, 0, 1},
        {"answer: an unrelated handle", 2, ActiveReply::Main, 2, 0, 1},
        {"not answered", 2, ActiveReply::Ignore, 2, 0, 1},
    };
    // Lines start at 0, 5, 10, 15.
    const std::string text = "aaa\r\nbbb\r\nccc\r\nddd";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = text;
        sc.panes = row.panes;
        sc.activeReply = row.reply;
        sc.activePane = row.hostActive;
        sc.pane[0] = {12, 6, 2};   // selection 6..12, line 1
        sc.pane[1] = {16, 16, 3};  // caret on line 3
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        link.attach(host.mainWindow());
        ASSERT_FALSE(link.captureFailed());
        const HWND first = host.pane(0);
        // With one pane the second handle repeats the first, so the same expectations hold for
        // both layouts.
        const HWND second = row.panes == 2 ? host.pane(1) : first;
        EXPECT_EQ(link.firstPane, first);
        EXPECT_EQ(link.secondPane, second);
        EXPECT_EQ(link.activePane, row.expectedActive ? second : first);
        EXPECT_EQ(link.otherPane, row.expectedActive ? first : second);
        EXPECT_EQ(link.usesTwoPanes(), row.panes == 2);
        const PaneView views[2] = {{2, 1, 6, 6}, {3, 3, 16, 0}};
        const PaneView& active = views[row.expectedActive];
        // With one pane the other view equals the active one; otherwise it is the view at the
        // opposite index.
        const PaneView& other = views[row.panes == 2 ? 1 - row.expectedActive : row.expectedActive];
        EXPECT_EQ(link.activeView.topLine, active.topLine);
        EXPECT_EQ(link.activeView.caretLine, active.caretLine);
        EXPECT_EQ(link.activeView.selStart, active.selStart);
        EXPECT_EQ(link.activeView.selLength, active.selLength);
        EXPECT_EQ(link.otherView.topLine, other.topLine);
        EXPECT_EQ(link.otherView.caretLine, other.caretLine);
        EXPECT_EQ(link.otherView.selStart, other.selStart);
        EXPECT_EQ(link.otherView.selLength, other.selLength);
        // The message counts come from the simulator's final state, so it is finished after the
        // handles have been compared.
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        EXPECT_EQ(st.count(hostprotocol::activePaneMessage, "main"), row.asked);
        link.activePane = link.otherPane = nullptr;
    }
}

}  // namespace
