// Runs quenwick-filter.exe with CreateProcessA, as a batch file or an editor
// would: its standard input from a file or a pipe, its output and errors
// into files, the exact command line built here. File names are code page
// 932; the tests' own files go through the wide calls with the prefix
// \\?\ before their full paths, which may then be longer than MAX_PATH.
#include <windows.h>

#include <cstdio>

#include "convert/ShiftJis.h"
#include "tests/filter/FilterProcess_win32.h"
#include "tests/filter/FilterExe_win32.h"
#include "base/Handles_win32.h"
#include "tests/filter/HoldAtRelease_win32.h"
#include "tests/support/WaitFor_win32.h"

namespace {

std::wstring widened(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return wide;
}

std::string narrowed(const wchar_t* wide)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], n, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

// A test's path for the wide calls: a full path with a drive gets \\?\.
std::wstring wideName(const std::string& path)
{
    const bool full = path.size() > 2 && path[1] == ':' && path[2] == '\\';
    return (full ? L"\\\\?\\" : L"") + widened(path);
}

std::string temporaryFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, path);
    return std::string(path, n);
}

// One argument quoted for the command line as the Microsoft C rules read
// it: backslashes count only before a quote, and a 0x5C trail byte is part
// of its character, never a backslash.
std::string quoted(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (size_t i = 0; i < arg.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(arg[i]);
        if (isLeadByte(c) && i + 1 < arg.size()) {
            out += arg.substr(i++, 2);
            backslashes = 0;
        } else if (c == '\\') {
            out += c;
            ++backslashes;
        } else if (c == '"') {
            out.append(backslashes + 1, '\\');
            out += c;
            backslashes = 0;
        } else {
            out += static_cast<char>(c);
            backslashes = 0;
        }
    }
    out.append(backslashes, '\\');
    return out + "\"";
}

HANDLE inheritable(const std::string& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileW(wideName(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool exists(const std::string& path)
{
    return GetFileAttributesW(wideName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The Unix path of a file under Wine; empty elsewhere.
std::string unixPath(const std::string& path)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName ? unixName(widened(path).c_str()) : nullptr;
    if (!name)
        return std::string();
    const std::string copy = name;
    HeapFree(GetProcessHeap(), 0, name);
    return copy;
}

// Wine runs a program of the Unix system below it when it is asked to
// start a file that is no Windows program. What it fills in of the process
// information stands for nothing that could be waited for or closed, so
// callers wait for what the program does.
bool startUnixProgram(std::string commandLine)
{
    const std::string program = "Z:" + commandLine.substr(0, commandLine.find(' '));
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    return CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi) != 0;
}

// Starts the filter with the run's command line and standard handles
// (output, unless it is null, for standard output) and the creation flags
// given, and has await wait for its end; await is false when it did not
// end in time.
Outcome runFilterWith(const FilterRun& run, HANDLE output, DWORD flags,
                      const std::function<bool(const PROCESS_INFORMATION&)>& await)
{
    static unsigned counter = 0;
    char stem[64];
    std::snprintf(stem, sizeof stem, "qw-streams-%lu-%u.", GetCurrentProcessId(), ++counter);
    const std::string base = temporaryFolder() + stem;
    const std::string in = base + "in", out = base + "out", err = base + "err";
    writeBytes(in, run.input);

    FileHandle input, pipeWriter;
    if (run.inputThroughPipe) {
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE r, w;
        if (!CreatePipe(&r, &w, &sa, 4096))
            return Outcome();
        input.reset(r);
        pipeWriter.reset(w);
        SetHandleInformation(w, HANDLE_FLAG_INHERIT, 0);
    } else {
        input.reset(inheritable(in, GENERIC_READ, OPEN_EXISTING));
    }
    FileHandle outputFile(output ? INVALID_HANDLE_VALUE : inheritable(out, GENERIC_WRITE, CREATE_ALWAYS));
    FileHandle errors(inheritable(err, GENERIC_WRITE, CREATE_ALWAYS));

    std::string line = quoted(filterExePath());
    for (const std::string& arg : run.args)
        line += " " + quoted(arg);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = input.get();
    si.hStdOutput = output ? output : outputFile.get();
    si.hStdError = errors.get();
    PROCESS_INFORMATION pi;
    Outcome outcome;
    if (!CreateProcessA(filterExePath().c_str(), &line[0], nullptr, nullptr, TRUE, flags, nullptr,
                        run.folder.empty() ? nullptr : run.folder.c_str(), &si, &pi)) {
        outcome.err = "CreateProcessA failed";
        return outcome;
    }
    const ProcessHandle process(pi.hProcess);
    const ThreadHandle thread(pi.hThread);
    input.reset();
    outputFile.reset();
    errors.reset();
    if (run.inputThroughPipe) {
        for (size_t at = 0; at < run.input.size();) {
            DWORD put = 0;
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(run.input.size() - at, 4093));
            if (!WriteFile(pipeWriter.get(), run.input.data() + at, piece, &put, nullptr))
                break;
            at += put;
        }
        pipeWriter.reset();
    }
    DWORD code = 0;
    if (!await(pi)) {
        TerminateProcess(process.get(), 99);
        outcome.err = "the filter did not end";
    }
    GetExitCodeProcess(process.get(), &code);
    outcome.exitCode = static_cast<int>(code);
    outcome.out = readBytes(out);
    outcome.err += readBytes(err);
    DeleteFileW(wideName(in).c_str());
    DeleteFileW(wideName(out).c_str());
    DeleteFileW(wideName(err).c_str());
    return outcome;
}

bool awaitEnd(const PROCESS_INFORMATION& pi)
{
    return WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0;
}

}  // namespace

Outcome runFilter(const FilterRun& run)
{
    return runFilterWith(run, nullptr, 0, awaitEnd);
}

Outcome runFilterInto(const FilterRun& run, HANDLE output)
{
    return runFilterWith(run, output, 0, awaitEnd);
}

// Input through a pipe would wait for a filter that the debugger holds.
HeldOutcome runFilterHeld(const FilterRun& run, const std::string& file,
                          const std::function<void()>& whileHeld)
{
    HeldOutcome outcome;
    static_cast<Outcome&>(outcome) =
        runFilterWith(run, nullptr, DEBUG_ONLY_THIS_PROCESS, [&](const PROCESS_INFORMATION& pi) {
            return holdAtRelease(pi, file, whileHeld, outcome.held);
        });
    return outcome;
}

std::string makeScratchFolder()
{
    static unsigned counter = 0;
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "qw-filter-%lu-%u", GetCurrentProcessId(), ++counter);
        const std::string folder = temporaryFolder() + name;
        if (CreateDirectoryW(wideName(folder).c_str(), nullptr))
            return folder;
    }
}

void removeScratchFolder(const std::string& folder)
{
    for (const std::string& name : namesIn(folder)) {
        const std::string path = joinPath(folder, name);
        const std::wstring wide = wideName(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            removeScratchFolder(path);
        else
            DeleteFileW(wide.c_str());
    }
    if (RemoveDirectoryW(wideName(folder).c_str()))
        return;
    // Under Wine a link of the Unix file system is deleted through to its
    // file, and one left without a file cannot be deleted at all: the Unix
    // system's rm takes what is left.
    const std::string unixFolder = unixPath(folder);
    if (unixFolder.empty() || !startUnixProgram("/bin/rm -rf \"" + unixFolder + "\""))
        return;
    waitFor([&] { return !exists(folder); }, 60000);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

std::string readBytes(const std::string& path)
{
    const FileHandle file(CreateFileW(wideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (file.valid() && ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) &&
           got > 0)
        bytes.append(buffer, got);
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    const FileHandle file(CreateFileW(wideName(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD put = 0;
    if (!bytes.empty())
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

void makeFolder(const std::string& path)
{
    CreateDirectoryW(wideName(path).c_str(), nullptr);
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const FindHandle find(FindFirstFileW((wideName(folder) + L"\\*").c_str(), &found));
    if (find.get() == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = narrowed(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(find.get(), &found));
    return names;
}

void removeFile(const std::string& path)
{
    DeleteFileW(wideName(path).c_str());
}

void appendBytes(const std::string& path, const std::string& bytes)
{
    const FileHandle file(CreateFileW(wideName(path).c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD put = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

void setOldModificationTime(const std::string& path)
{
    const FileHandle file(CreateFileW(wideName(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    SYSTEMTIME old = {};
    old.wYear = 2001;
    old.wMonth = 9;
    old.wDay = 9;
    FILETIME written;
    SystemTimeToFileTime(&old, &written);
    SetFileTime(file.get(), nullptr, nullptr, &written);
}

void replaceFile(const std::string& path, const std::string& bytes)
{
    const std::string fresh = path + ".saved";
    writeBytes(fresh, bytes);
    MoveFileExW(wideName(fresh).c_str(), wideName(path).c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool makeHardLink(const std::string& link, const std::string& target)
{
    return CreateHardLinkW(wideName(link).c_str(), wideName(target).c_str(), nullptr) != 0;
}

bool makeSymbolicLink(const std::string& link, const std::string& target)
{
    std::string relative = target;
    for (char& c : relative)
        c = c == '/' ? '\\' : c;
    using MakeLink = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
    const auto makeLink = reinterpret_cast<MakeLink>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkW")));
    if (makeLink && makeLink(wideName(link).c_str(), widened(relative).c_str(), 0) && exists(link))
        return true;
    // Wine says it made the link but makes none; it follows those of the
    // Unix file system below it, though.
    const std::string unixLink = unixPath(link);
    if (unixLink.empty() || !startUnixProgram("/bin/ln -s \"" + target + "\" \"" + unixLink + "\""))
        return false;
    return waitFor([&] { return exists(link); }, 60000);
}

void markReadOnly(const std::string& path)
{
    SetFileAttributesW(wideName(path).c_str(), FILE_ATTRIBUTE_READONLY);
}

const char kClearReadOnly[] = "attrib -r";

std::string fileIdentity(const std::string& path)
{
    const FileHandle file(CreateFileW(wideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info))
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%lx:%lx:%lx", info.dwVolumeSerialNumber, info.nFileIndexHigh,
                  info.nFileIndexLow);
    return text;
}

namespace {

// FILETIME counts 100 ns from 1601, 11644473600 s before 1970.
constexpr long long kFileTimeEpoch = 11644473600LL;

}  // namespace

long long modificationTime(const std::string& path)
{
    const FileHandle file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    FILETIME written;
    if (!file.valid() || !GetFileTime(file.get(), nullptr, nullptr, &written))
        return -1;
    const unsigned long long ticks =
        (static_cast<unsigned long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return static_cast<long long>(ticks / 10000000ULL) - kFileTimeEpoch;
}

void setModificationTime(const std::string& path, long long seconds)
{
    const FileHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    const unsigned long long ticks = static_cast<unsigned long long>(seconds + kFileTimeEpoch) * 10000000ULL;
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(ticks);
    written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SetFileTime(file.get(), nullptr, nullptr, &written);
}
