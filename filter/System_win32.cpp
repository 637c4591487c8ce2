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

std::wstring toWide(const std::string& name)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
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
    const FindHandle find(FindFirstFileW(toWide(pattern).c_str(), &found));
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
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    return endsInSeparator(folder) ? folder + name : folder + "\\" + name;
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

