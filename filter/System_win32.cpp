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

#include "filter/FileNames.h"
#include "filter/Handles_win32.h"
#include "filter/RemovalOnInterrupt_win32.h"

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

// A wide argument in the ANSI code page; false when a character has no
// equivalent there (it would come out as '?', a wildcard).
bool toCodePage(const wchar_t* wide, std::string& out)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    out.assign(static_cast<size_t>(n), '\0');
    BOOL lossy = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, &out[0], n, nullptr, &lossy);
    out.resize(static_cast<size_t>(n - 1));
    return !lossy;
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
            char text[80];
            std::snprintf(text, sizeof text, "argument %d has characters outside code page %u", k,
                          GetACP());
            problem = text;
            return false;
        }
        arguments.push_back(arg);
    }
    return true;
}

bool filesNamed(const std::string& argument, std::vector<std::string>& names,
                std::string& problem)
{
    const size_t split = folderPartLength(argument);
    const std::string folder = argument.substr(0, split);
    const std::string pattern = argument.substr(split);
    if (!hasWildcards(pattern)) {
        names.push_back(argument);
        return true;
    }
    // Every entry of the folder, matched here: the system's own matching
    // also tries the short 8.3 names, so "*.c" would find "x.cpp" there.
    WIN32_FIND_DATAA found;
    const FindHandle find(FindFirstFileA((folder + "*").c_str(), &found));
    std::vector<std::string> matches;
    if (find.get() != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                matchesWildcards(found.cFileName, pattern))
                matches.push_back(found.cFileName);
        } while (FindNextFileA(find.get(), &found));
    }
    if (matches.empty()) {
        problem = "no file matches the pattern";
        return false;
    }
    std::sort(matches.begin(), matches.end(), comesBefore);
    for (const std::string& match : matches)
        names.push_back(folder + match);
    return true;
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

