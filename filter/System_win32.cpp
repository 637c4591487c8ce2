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

#include "base/Handles_win32.h"
#include "filter/FileNames.h"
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

std::string describeError(SystemError error)
{
    // The common ones in the words the POSIX build uses.
    switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_DIRECTORY: return "Is a directory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "the file is in use by another program";
    case ERROR_WRITE_PROTECT: return "the medium is write-protected";
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE: return "Broken pipe";
    }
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

