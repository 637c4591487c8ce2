// The filter's process on Windows: binary standard handles, ANSI (code
// page 932) arguments split from the wide command line, wildcards expanded
// here because the shells do not, and the system's error texts. Files and
// streams are in ByteStreams_win32.cpp, the in-place rewrite in
// InPlaceFile_win32.cpp.
#include "filter/System.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/Handles_win32.h"
#include "filter/FileNames.h"
#include "filter/RemovalOnInterrupt_win32.h"
#include "filter/SystemPaths_win32.h"

namespace {

// A wide string from the system, freed with LocalFree.
class LocalWideArgs {
public:
    explicit LocalWideArgs(LPWSTR* p) : p_(p) {}
    ~LocalWideArgs() { LocalFree(p_); }
    LocalWideArgs(const LocalWideArgs&) = delete;
    LocalWideArgs& operator=(const LocalWideArgs&) = delete;
    LPWSTR* get() const { return p_; }

private:
    LPWSTR* p_;
};

// A wide name or argument in the ANSI code page; false when a character
// has no equivalent there. It then comes out as '?', a wildcard, where a
// best fit would have made another name of it (café as cafe).
bool toCodePage(const wchar_t* wide, std::string& out)
{
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr,
                                      nullptr);
    if (n <= 0)
        return false;
    out.assign(static_cast<size_t>(n), '\0');
    BOOL lossy = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, &out[0], n, nullptr, &lossy);
    out.resize(static_cast<size_t>(n - 1));
    return !lossy;
}

// What is said of an argument or a name that the code page cannot hold.
std::string outsideCodePage(const std::string& what)
{
    char page[16];
    std::snprintf(page, sizeof page, "%u", GetACP());
    return what + " has characters outside code page " + page;
}

bool endsInSeparator(const std::string& folder)
{
    return folderPartLength(folder) == folder.size();
}

FolderEntry::Kind kindOf(const WIN32_FIND_DATAW& found)
{
    // Symbolic links and junctions are links; other reparse points (cloud
    // placeholders, deduplicated files) are what their attributes say.
    const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
                       found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
    if (link)
        return FolderEntry::link;
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderEntry::folder : FolderEntry::file;
}

}  // namespace

void prepareProcess()
{
    removeOnInterrupts();
    // The report lines and messages end in LF alone, as on every system.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool commandArguments(int, char**, std::vector<std::string>& arguments, std::string& problem)
{
    // Split from the wide command line: a byte-wise split would take the
    // 0x5C trail byte of a name such as "C:\表" before its closing quote
    // for a backslash that escapes the quote.
    int count = 0;
    const LocalWideArgs wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide.get())
        return true;
    for (int k = 1; k < count; ++k) {
        std::string arg;
        if (!toCodePage(wide.get()[k], arg)) {
            problem = outsideCodePage("argument " + std::to_string(k));
            return false;
        }
        arguments.push_back(arg);
    }
    return true;
}

extern const bool kProgramExpandsWildcards = true;
extern const bool kNamesFoldCase = true;

// Listed through the wide calls: the ANSI ones hand out best-fit names,
// which may name another file or none.
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& problem)
{
    const std::string pattern = (endsInSeparator(folder) ? folder : folder + "\\") + "*";
    WIN32_FIND_DATAW found;
    const FindHandle find(FindFirstFileW(systemPath(pattern).c_str(), &found));
    if (find.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            return true;
        problem = describeError(static_cast<SystemError>(error));
        return false;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FolderEntry entry;
        entry.kind = kindOf(found);
        if (!toCodePage(found.cFileName, entry.name))
            entry.problem = outsideCodePage("the name");
        entries.push_back(entry);
    } while (FindNextFileW(find.get(), &found));
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return comesBefore(a.name, b.name); });
    return true;
}

bool isFolder(const std::string& name)
{
    const DWORD attributes = GetFileAttributesW(systemPath(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    return endsInSeparator(folder) ? folder + name : folder + "\\" + name;
}

namespace {

// The common errors in the words the POSIX build uses for their
// counterparts, so that a message reads the same on both systems.
struct ErrorWords {
    DWORD error;
    const char* words;
};

const ErrorWords kErrorWords[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_INVALID_NAME, "No such file or directory"},
    {ERROR_INVALID_DRIVE, "No such file or directory"},
    {ERROR_BAD_PATHNAME, "No such file or directory"},
    {ERROR_BAD_NETPATH, "No such file or directory"},
    {ERROR_BAD_NET_NAME, "No such file or directory"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
    {ERROR_CANT_RESOLVE_FILENAME, "Too many levels of symbolic links"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_DIRECTORY, "Is a directory"},
    {ERROR_FILE_EXISTS, "File exists"},
    {ERROR_ALREADY_EXISTS, "File exists"},
    {ERROR_NOT_SAME_DEVICE, "Invalid cross-device link"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_HANDLE_DISK_FULL, "No space left on device"},
    {ERROR_FILE_TOO_LARGE, "File too large"},
    {ERROR_SHARING_VIOLATION, "the file is in use by another program"},
    {ERROR_LOCK_VIOLATION, "the file is in use by another program"},
    {ERROR_USER_MAPPED_FILE, "the file is in use by another program"},
    {ERROR_WRITE_PROTECT, "the medium is write-protected"},
    {ERROR_NOT_READY, "No medium found"},
    {ERROR_CRC, "Input/output error"},
    {ERROR_READ_FAULT, "Input/output error"},
    {ERROR_WRITE_FAULT, "Input/output error"},
    {ERROR_GEN_FAILURE, "Input/output error"},
    {ERROR_IO_DEVICE, "Input/output error"},
    // A pipe whose reader has gone: closed (ERROR_NO_DATA), ended, or
    // disconnected by its server or under Wine by the Unix pipe's reader.
    {ERROR_NO_DATA, "Broken pipe"},
    {ERROR_BROKEN_PIPE, "Broken pipe"},
    {ERROR_PIPE_NOT_CONNECTED, "Broken pipe"},
    {ERROR_INVALID_HANDLE, "Bad file descriptor"},
    {ERROR_INVALID_PARAMETER, "Invalid argument"},
    {ERROR_INVALID_FUNCTION, "Operation not supported"},
    {ERROR_NOT_SUPPORTED, "Operation not supported"},
    {ERROR_NOT_ENOUGH_MEMORY, "Cannot allocate memory"},
    {ERROR_OUTOFMEMORY, "Cannot allocate memory"},
};

}  // namespace

std::string describeError(SystemError error)
{
    for (const ErrorWords& known : kErrorWords)
        if (known.error == static_cast<DWORD>(error))
            return known.words;
    char text[256];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string said(text, n);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.'))
        said.pop_back();
    char number[32];
    std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(error));
    return said.empty() ? number : said + " (" + number + ")";
}

