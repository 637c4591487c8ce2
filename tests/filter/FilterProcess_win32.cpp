// Runs quenwick-filter.exe with CreateProcessA, as a batch file or an editor
// would: its standard input from a file or a pipe, its output and errors
// into files, the exact command line built here. File names are code page
// 932 and go through the ANSI calls.
#include <windows.h>

#include <cstdio>

#include "convert/ShiftJis.h"
#include "tests/filter/FilterProcess.h"
#include "tests/filter/FilterExe_win32.h"
#include "base/Handles_win32.h"

namespace {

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
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Outcome runFilter(const FilterRun& run)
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
    FileHandle output(inheritable(out, GENERIC_WRITE, CREATE_ALWAYS));
    FileHandle errors(inheritable(err, GENERIC_WRITE, CREATE_ALWAYS));

    std::string line = quoted(filterExePath());
    for (const std::string& arg : run.args)
        line += " " + quoted(arg);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = input.get();
    si.hStdOutput = output.get();
    si.hStdError = errors.get();
    PROCESS_INFORMATION pi;
    Outcome outcome;
    if (!CreateProcessA(filterExePath().c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                        run.folder.empty() ? nullptr : run.folder.c_str(), &si, &pi)) {
        outcome.err = "CreateProcessA failed";
        return outcome;
    }
    const ProcessHandle process(pi.hProcess);
    const ThreadHandle thread(pi.hThread);
    input.reset();
    output.reset();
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
    if (WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 99);
        outcome.err = "the filter did not end";
    }
    GetExitCodeProcess(process.get(), &code);
    outcome.exitCode = static_cast<int>(code);
    outcome.out = readBytes(out);
    outcome.err += readBytes(err);
    DeleteFileA(in.c_str());
    DeleteFileA(out.c_str());
    DeleteFileA(err.c_str());
    return outcome;
}

std::string makeScratchFolder()
{
    static unsigned counter = 0;
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "qw-filter-%lu-%u", GetCurrentProcessId(), ++counter);
        const std::string folder = temporaryFolder() + name;
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder;
    }
}

void removeScratchFolder(const std::string& folder)
{
    for (const std::string& name : namesIn(folder)) {
        const std::string path = joinPath(folder, name);
        const DWORD attributes = GetFileAttributesA(path.c_str());
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            removeScratchFolder(path);
        else
            DeleteFileA(path.c_str());
    }
    RemoveDirectoryA(folder.c_str());
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

std::string readBytes(const std::string& path)
{
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD put = 0;
    if (!bytes.empty())
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

void makeFolder(const std::string& path)
{
    CreateDirectoryA(path.c_str(), nullptr);
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const FindHandle find(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (find.get() == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(find.get(), &found));
    return names;
}

std::string fileIdentity(const std::string& path)
{
    const FileHandle file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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
