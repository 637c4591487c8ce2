// The end-to-end test driver: sessions of the host simulator, programs run
// beside it, and screenshots.
#include "hostsim/driver/hostdriver_win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "hostsim/DialogProbe_win32.h"
#include "hostsim/HostProtocol.h"
#include "hostsim/Screenshot_win32.h"

namespace hostdriver {

namespace {

// Runs a private copy of the host simulator in a temporary folder, starts programs beside it and
// reports what happened. Session::start sets up the folder, the named events and the scenario file
// before it launches the simulator, then waits for its ready event and looks up its main window.
// run polls a program's end, the pause event and its dialogs in one loop, while state and finish
// have the simulator write a file that readState parses. The destructor also cleans up after a
// failed start, ending the process before the folder is removed.
std::string join(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeFile(const std::string& path, const std::string& body)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
    return std::fclose(f) == 0 && ok;
}

bool readFile(const std::string& path, std::string& body)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    body.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        body.append(buffer, n);
    std::fclose(f);
    return true;
}

void removeTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    // The search ends before the folder goes.
    if (const FindHandle search{FindFirstFileA(join(folder, "*").c_str(), &found)}; search.valid()) {
        do {
            std::string name = found.cFileName;
            // Following these would lead back into this folder and up into its parent.
            if (name == "." || name == "..")
                continue;
            std::string path = join(folder, name);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(path);
            } else {
                // DeleteFileA refuses a read-only file.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search.get(), &found));
    }
    RemoveDirectoryA(folder.c_str());
}

UINT controlMessage(const char* name)
{
    // Windows gives the same number for the same string in other processes, so simulator and
    // driver agree on it by name.
    return RegisterWindowMessageA(name);
}

struct FindMain {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK findMainWindow(HWND window, LPARAM param)
{
    FindMain* f = reinterpret_cast<FindMain*>(param);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // The process id keeps another session's simulator, which has the same class, from being
    // picked.
    if (pid == f->pid && std::string(name) == hostprotocol::mainWindowClass) {
        f->found = window;
        return FALSE;
    }
    return TRUE;
}

std::string handleName(HWND window)
{
    if (!window)
        return "none";
    char text[32];
    wsprintfA(text, "0x%08x", unsigned(UINT_PTR(window)));
    return text;
}

// Keeps folder and event names apart when two sessions start within one tick of GetTickCount.
unsigned sessionCounter = 0;

}  // namespace

std::string windowsPath(const std::string& unixPath)
{
    std::string path = "Z:" + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string buildDir() { return windowsPath(QUENWICK_BUILD_DIR); }

std::string simulatorExe(SimulatorExe exe)
{
    const char* name = "hostsim.exe";
    switch (exe) {
    case SimulatorExe::V0_73_0_1: name = "hostsim.exe"; break;
    case SimulatorExe::V0_72_0_5: name = "hostsim-0.72.0.5.exe"; break;
    case SimulatorExe::V0_72_0_6: name = "hostsim-0.72.0.6.exe"; break;
    case SimulatorExe::NoVersion: name = "hostsim-nover.exe"; break;
    }
    return join(windowsPath(QUENWICK_HOSTSIM_DIR), name);
}

std::string versionFile(VersionFile file)
{
    const char* name = "version-none.exe";
    switch (file) {
    case VersionFile::None: name = "version-none.exe"; break;
    case VersionFile::V0_72_0_5: name = "version-0.72.0.5.exe"; break;
    case VersionFile::V0_72_0_6: name = "version-0.72.0.6.exe"; break;
    case VersionFile::V0_73_0_1: name = "version-0.73.0.1.exe"; break;
    case VersionFile::V0_73_0_1_En: name = "version-0.73.0.1-en.exe"; break;
    }
    return join(windowsPath(QUENWICK_HOSTSIM_DIR), name);
}

std::string toolExe()
{
    std::string path = QUENWICK_TOOL_EXE;
    // windowsPath would turn an empty path into "Z:", and the caller could no longer tell that
    // there is no tool.
    return path.empty() ? path : windowsPath(path);
}

std::string screenshotDir()
{
    std::string dir = join(buildDir(), "screenshots");
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::string saveScreenshot(const std::string& name, HWND window)
{
    std::string path = join(screenshotDir(), name + ".png");
    return hostsim::saveScreenshot(path, window) ? path : std::string();
}

Session::Session(const Scenario& scenario, const SessionOptions& options)
{
    // A failed step leaves ready_ false and its reason in error_. What was made until then is left
    // to the destructor.
    ready_ = start(scenario, options);
}

bool Session::start(const Scenario& given, const SessionOptions& options)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    char name[96];
    wsprintfA(name, "qw-%lu-%lu-%u", GetCurrentProcessId(), GetTickCount(), ++sessionCounter);
    folder_ = std::string(temp) + name;
    if (!CreateDirectoryA(folder_.c_str(), nullptr)) {
        error_ = "cannot create " + folder_;
        return false;
    }
    CreateDirectoryA(join(folder_, "host").c_str(), nullptr);
    CreateDirectoryA(join(folder_, "tool").c_str(), nullptr);
    hostExe_ = join(join(folder_, "host"), options.hostFileName);
    std::string source = simulatorExe(options.exe);
    if (!CopyFileA(source.c_str(), hostExe_.c_str(), FALSE)) {
        error_ = "cannot copy " + source;
        return false;
    }

    char eventName[96];
    wsprintfA(eventName, "QuenwickHostsimReady-%lu-%u", GetCurrentProcessId(), sessionCounter);
    // Manual-reset and created before the process, so a signal that comes before the wait below is
    // not lost.
    const EventHandle ready(CreateEventA(nullptr, TRUE, FALSE, eventName));
    Scenario scenario = given;
    scenarioFile_ = join(folder_, "scenario.txt");
    stateFile_ = join(folder_, "state.txt");
    scenario.stateFile = stateFile_;
    scenario.readyEvent = eventName;
    if (scenario.pauseAfter > 0) {
        char pausedName[96], resumeName[96];
        wsprintfA(pausedName, "QuenwickHostsimPaused-%lu-%u", GetCurrentProcessId(), sessionCounter);
        wsprintfA(resumeName, "QuenwickHostsimResume-%lu-%u", GetCurrentProcessId(), sessionCounter);
        // Auto-reset, so one signal lets one wait through and the events are ready for another
        // pause.
        paused_.reset(CreateEventA(nullptr, FALSE, FALSE, pausedName));
        resume_.reset(CreateEventA(nullptr, FALSE, FALSE, resumeName));
        scenario.pauseEvent = pausedName;
        scenario.resumeEvent = resumeName;
    }
    if (!writeFile(scenarioFile_, hostsim::formatScenario(scenario))) {
        error_ = "cannot write " + scenarioFile_;
        return false;
    }

    std::string command = "\"" + hostExe_ + "\" \"" + scenarioFile_ + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string hostFolder = join(folder_, "host");
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(hostExe_.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        hostFolder.c_str(), &startup, &started)) {
        error_ = "cannot start " + hostExe_;
        return false;
    }
    process_.reset(started);
    // Waiting on the process too reports an early end at once instead of after readyTimeoutMs. The
    // event comes first, so it wins when both are signalled.
    HANDLE waits[2] = {ready.get(), process_.process.get()};
    DWORD woke = WaitForMultipleObjects(2, waits, FALSE, options.readyTimeoutMs);
    if (woke != WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_.process.get(), &code);
        error_ = woke == WAIT_OBJECT_0 + 1 ? "the simulator ended early with " + std::to_string(code)
                                           : "the simulator did not come to the foreground";
        return false;
    }
    FindMain f{process_.id, nullptr};
    EnumWindows(findMainWindow, LPARAM(&f));
    main_ = f.found;
    if (!main_) {
        error_ = "no main window";
        return false;
    }
    return true;
}

Session::~Session()
{
    const HANDLE process = process_.process.get();
    if (process_.process.valid() && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process, 1);
        // TerminateProcess returns before the process is gone, and its executable could not be
        // deleted while it runs.
        WaitForSingleObject(process, 5000);
    }
    // Nothing of the simulator stays open while its folder goes.
    process_.reset();
    paused_.reset();
    resume_.reset();
    if (!folder_.empty() && !std::getenv("QW_KEEP_SESSIONS"))
        removeTree(folder_);
}

HWND Session::pane(int index) const
{
    HWND found = nullptr;
    for (int i = 0; i <= index; ++i) {
        // Passing the previous hit continues the search behind it, so index 1 takes two rounds.
        found = FindWindowExA(main_, found, hostprotocol::paneClass, nullptr);
        if (!found)
            return nullptr;
    }
    return found;
}

std::string Session::installedPath(const std::string& program) const
{
    return join(join(folder_, "tool"), baseName(program));
}

ProgramResult Session::run(const std::string& program, const std::string& commandLine,
                           const RunOptions& options)
{
    ProgramResult result;
    std::string copy = installedPath(program);
    // The check goes by file name alone: a program with the same base name as an earlier one runs
    // the copy already there.
    if (GetFileAttributesA(copy.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !CopyFileA(program.c_str(), copy.c_str(), FALSE))
        return result;
    std::string command = commandLine;
    // Gives command[0] a real character to point at even for an empty command line.
    command.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::string toolFolder = join(folder_, "tool");
    // The copy is named separately, so the command line reaches the program as given and need not
    // name the file.
    if (!CreateProcessA(copy.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        toolFolder.c_str(), &startup, &started))
        return result;
    StartedProcess child;
    child.reset(started);
    result.started = true;

    // Entry i belongs to result.boxes[i]; both grow together and nothing is removed, which also
    // ties a box to its answer by index.
    struct Seen {
        HWND window;
        DWORD at;
        bool answered;
    };
    std::vector<Seen> seen;
    // Without screenshots a box is answered in the pass that finds it; otherwise it gets at least
    // 300 ms first.
    DWORD delay = options.shotName.empty() ? 0 : 300;
    DWORD startedAt = GetTickCount();
    const HANDLE waits[2] = {child.process.get(), paused_.get()};
    for (;;) {
        // The 15 ms timeout turns the wait into the polling interval for boxes. The pause event
        // takes part just when the scenario has one.
        const DWORD woke = WaitForMultipleObjects(paused_.valid() ? 2 : 1, waits, FALSE, 15);
        if (woke == WAIT_OBJECT_0)
            break;
        if (woke == WAIT_OBJECT_0 + 1) {
            // The simulator still holds the message here, so resume_ is set after the callback.
            // Time spent in it counts towards timeoutMs.
            if (options.whilePaused)
                options.whilePaused(child.process.get());
            SetEvent(resume_.get());
            continue;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (GetTickCount() - startedAt > options.timeoutMs) {
            TerminateProcess(child.process.get(), 0xDEAD);
            WaitForSingleObject(child.process.get(), 5000);
            result.timedOut = true;
            break;
        }
        for (HWND box : hostsim::findDialogWindows()) {
            DWORD pid = 0;
            GetWindowThreadProcessId(box, &pid);
            HWND owner = GetWindow(box, GW_OWNER);
            // Boxes owned by the simulator's main window are left to the simulator, which answers
            // them from its scenario.
            if (pid != child.id || (owner && owner == main_))
                continue;
            if (std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.window == box; }))
                continue;
            result.boxes.push_back(hostsim::readDialog(box, main_, handleName(owner)));
            seen.push_back({box, GetTickCount(), false});
        }
        for (size_t i = 0; i < seen.size(); ++i) {
            Seen& s = seen[i];
            // A box that closed by itself keeps its record and its number, so the next box still
            // takes the answer at its own index.
            if (s.answered || GetTickCount() - s.at < delay || !IsWindow(s.window))
                continue;
            s.answered = true;
            DialogRecord& record = result.boxes[i];
            if (!options.shotName.empty()) {
                // The picture is taken from the screen, so the box has to be drawn there first.
                RedrawWindow(s.window, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
                Sleep(100);
                // No window is passed, so the picture shows the whole screen; the numbering starts
                // at 1.
                record.shot = saveScreenshot(options.shotName + "-" + std::to_string(i + 1));
            }
            record.answer = i < options.answers.size() ? options.answers[i] : "ok";
            hostsim::answerDialog(s.window, record.answer);
        }
    }
    GetExitCodeProcess(child.process.get(), &result.exitCode);
    return result;
}

HostState Session::readState()
{
    HostState state;
    std::string body;
    if (readFile(stateFile_, body))
        hostsim::parseState(body, state);
    return state;
}

HostState Session::state()
{
    if (!main_ || finished_)
        return HostState();
    DWORD_PTR reply = 0;
    // A zero reply is treated like a timeout, so a state file from an earlier request is not
    // returned as the current one.
    if (!SendMessageTimeoutA(main_, controlMessage(hostsim::dumpMessageName), 0, 0, SMTO_NORMAL, 5000,
                             &reply) ||
        !reply)
        return HostState();
    return readState();
}

void Session::clearLog()
{
    DWORD_PTR reply = 0;
    if (main_)
        SendMessageTimeoutA(main_, controlMessage(hostsim::clearLogMessageName), 0, 0, SMTO_NORMAL, 5000,
                            &reply);
}

HostState Session::finish()
{
    if (!process_.process.valid())
        return HostState();
    if (!finished_) {
        // Set first, so state() stops asking and a second finish() goes straight to the file.
        finished_ = true;
        if (main_)
            PostMessageA(main_, controlMessage(hostsim::finishMessageName), 0, 0);
        // The message is posted, and the end of the process shows that the simulator is done with
        // its file.
        if (WaitForSingleObject(process_.process.get(), 10000) != WAIT_OBJECT_0) {
            TerminateProcess(process_.process.get(), 1);
            WaitForSingleObject(process_.process.get(), 5000);
            // After a forced end the file may be missing or incomplete, so it is not read here.
            return HostState();
        }
    }
    return readState();
}

}  // namespace hostdriver
