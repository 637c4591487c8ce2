// The end-to-end test driver: starts the host simulator with a scenario,
// runs a program beside it with an exact command line from a fresh folder,
// answers the message boxes that have no host owner, and hands the test the
// simulator's final state. For GoogleTest programs of the win32 build that
// run under Wine; register them with quenwick_gtest(... SERIAL), since they
// use the one desktop foreground.
//
// A typical test:
//
//     hostdriver::Scenario sc;
//     sc.text = "a = '\x95\x5C';";                // cp932 bytes
//     sc.pane[0] = {4, 6};                         // selection anchor, caret
//     sc.exeName = {true, hostdriver::versionFile(hostdriver::VersionFile::V0_72_0_6)};
//     sc.answers = {"tick+ok"};                    // the settings dialog
//     hostdriver::Session host(sc);
//     ASSERT_TRUE(host.ready()) << host.error();
//     hostdriver::ProgramResult run = host.run(hostdriver::toolExe(), "quenwick.exe /D");
//     EXPECT_EQ(run.exitCode, 0u);
//     hostdriver::HostState st = host.finish();
//     ASSERT_TRUE(st.valid);
//     EXPECT_EQ(st.text, "...");
//
// Scenario, HostState, LogEntry and DialogRecord are documented in
// hostsim/HostScenario.h. Paths are Windows paths (the build folder is seen
// through drive Z:).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Handles_win32.h"
#include "hostsim/HostScenario.h"

namespace hostdriver {

using hostsim::ActiveReply;
using hostsim::ControlRecord;
using hostsim::DialogRecord;
using hostsim::Exchange;
using hostsim::HostState;
using hostsim::InfoWindow;
using hostsim::LogEntry;
using hostsim::PaneSetup;
using hostsim::Scenario;

// Which simulator executable runs; they differ only in their version
// resource, which the tool reads through the simulator's process when the
// scenario has no exe-name window.
enum class SimulatorExe {
    V0_73_0_1,  // hostsim.exe
    V0_72_0_5,
    V0_72_0_6,
    NoVersion,  // no version resource at all
};

// Tiny files whose only content is a version resource, for the exe-name
// window to name.
enum class VersionFile {
    None,           // no version resource
    V0_72_0_5,
    V0_72_0_6,
    V0_73_0_1,
    V0_73_0_1_En,   // 0.73.0.1 under the translation 0409/04e4 only
};

std::string buildDir();                    // the build folder, e.g. Z:\...\win32
std::string simulatorExe(SimulatorExe exe = SimulatorExe::V0_73_0_1);
std::string versionFile(VersionFile file);
// quenwick.exe of this build; empty when the build has no such target.
std::string toolExe();
// Unix path (as the build knows it) to the Windows path Wine shows.
std::string windowsPath(const std::string& unixPath);

struct SessionOptions {
    SimulatorExe exe = SimulatorExe::V0_73_0_1;
    // The file name of the simulator's copy in the session folder, so that a
    // test can choose the host's own file name (and with it the settings
    // path derived from it).
    std::string hostFileName = "hostsim.exe";
    DWORD readyTimeoutMs = 10000;
};

struct RunOptions {
    // Answers for message boxes and dialogs of the program that are not owned
    // by the simulator's main window, in order of appearance ("ok" past the
    // end). Same steps as Scenario::answers.
    std::vector<std::string> answers;
    DWORD timeoutMs = 20000;
    // When not empty, each such box is saved as "<name>-<n>.png" under
    // screenshotDir() just before its answer.
    std::string shotName;
    // Called with the program's process while the simulator holds the
    // message of Scenario::pauseAfter, so the program waits inside
    // SendMessage the whole time.
    std::function<void(HANDLE process)> whilePaused;
};

struct ProgramResult {
    bool started = false;
    bool timedOut = false;   // the program was killed after timeoutMs
    DWORD exitCode = 0;      // the full 32-bit exit code
    std::vector<DialogRecord> boxes;  // the boxes the driver answered
};

// One simulator run in a fresh folder of its own.
class Session {
public:
    // Creates the folder, copies the simulator into "<folder>\host\", writes
    // the scenario, starts the simulator and waits until its main window (or
    // its "oniwnd0" window) is in the foreground.
    explicit Session(const Scenario& scenario, const SessionOptions& options = SessionOptions());
    // Ends the simulator if it still runs and removes the folder (kept when
    // the environment variable QW_KEEP_SESSIONS is set).
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    const std::string& folder() const { return folder_; }
    // The simulator's executable in the session folder.
    const std::string& hostExePath() const { return hostExe_; }

    HWND mainWindow() const { return main_; }
    // The nth "TEditor" pane (0 or 1) as the simulator created it, or null.
    HWND pane(int index) const;

    // Copies `program` into "<folder>\tool\" (once per file name) and runs
    // the copy there with exactly `commandLine` (GetCommandLineA in the
    // program returns it unchanged). Waits for its end, answering the boxes
    // described at RunOptions.
    ProgramResult run(const std::string& program, const std::string& commandLine,
                      const RunOptions& options = RunOptions());
    // The path that run() gives the copy of `program`.
    std::string installedPath(const std::string& program) const;

    // The simulator's state now, without ending it.
    HostState state();
    // Forgets the log and the dialogs recorded so far.
    void clearLog();
    // Asks the simulator to write its state and end; waits for that.
    HostState finish();

private:
    bool start(const Scenario& scenario, const SessionOptions& options);
    HostState readState();

    std::string folder_, hostExe_, scenarioFile_, stateFile_;
    StartedProcess process_;
    // The events of Scenario::pauseAfter, when it is set.
    EventHandle paused_, resume_;
    HWND main_ = nullptr;
    bool ready_ = false;
    bool finished_ = false;
    std::string error_;
};

// Where screenshots go: "<build>\screenshots" (created when missing).
std::string screenshotDir();
// Saves the window (the whole screen for null) as "<screenshotDir>\<name>.png";
// returns the path, or "" on failure.
std::string saveScreenshot(const std::string& name, HWND window = nullptr);

}  // namespace hostdriver
