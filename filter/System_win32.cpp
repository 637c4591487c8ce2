// The filter on Windows: ANSI (code page 932) file names, binary standard
// handles, wildcards expanded here because the shells do not, and the
// in-place rewrite through a temporary file moved over the original.
#include "filter/System.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/Handles_win32.h"
#include "filter/FileNames.h"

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

// Reads a handle through a buffer of its own. The end of a pipe whose
// writer has gone is the end of the input.
class HandleSource : public ByteSource {
public:
    explicit HandleSource(HANDLE h) : h_(h), buffer_(new unsigned char[kReadBufferSize]) {}

    bool next(const unsigned char*& data, size_t& size, SystemError& error) override
    {
        DWORD got = 0;
        data = buffer_.get();
        if (!ReadFile(h_, buffer_.get(), kReadBufferSize, &got, nullptr)) {
            const DWORD e = GetLastError();
            if (e != ERROR_BROKEN_PIPE && e != ERROR_HANDLE_EOF) {
                error = static_cast<SystemError>(e);
                return false;
            }
            got = 0;
        }
        size = got;
        return true;
    }

private:
    HANDLE h_;
    std::unique_ptr<unsigned char[]> buffer_;
};

class FileSource : public HandleSource {
public:
    explicit FileSource(HANDLE h) : HandleSource(h), file_(h) {}

private:
    FileHandle file_;
};

class HandleSink : public ByteSink {
public:
    explicit HandleSink(HANDLE h) : h_(h) {}

    bool write(const unsigned char* data, size_t size, SystemError& error) override
    {
        while (size > 0) {
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
            DWORD put = 0;
            if (!WriteFile(h_, data, piece, &put, nullptr) || put == 0) {
                error = static_cast<SystemError>(GetLastError());
                return false;
            }
            data += put;
            size -= put;
        }
        return true;
    }

private:
    HANDLE h_;
};

std::string folderOf(const std::string& path)
{
    return path.substr(0, folderPartLength(path));
}

// Opens a file for reading. share says what others may do meanwhile; a
// program that holds the file and denies that makes it fail with a sharing
// violation.
HANDLE openForReading(const std::string& name, DWORD share)
{
    return CreateFileA(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Folders fail to open with "access denied"; say what they are instead.
SystemError openError(const std::string& name)
{
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    return static_cast<SystemError>(error);
}

// The temporary file that Ctrl-C, Ctrl-Break or a closed console window
// must remove. The console handler runs on a thread of its own: the name
// changes under a lock, and the handler keeps the lock until the process
// ends, so the file cannot be moved into place after it was removed.
CRITICAL_SECTION g_removalLock;
char g_removeOnInterrupt[4 * MAX_PATH];
bool g_hasRemoveOnInterrupt = false;

BOOL WINAPI removeOnInterrupt(DWORD)
{
    EnterCriticalSection(&g_removalLock);
    // The file is open for writing (shared for deletion): it goes when the
    // process has ended and closed it.
    if (g_hasRemoveOnInterrupt)
        DeleteFileA(g_removeOnInterrupt);
    return FALSE;  // on to the default handler, which ends the process
}

class RemovalLock {
public:
    RemovalLock() { EnterCriticalSection(&g_removalLock); }
    ~RemovalLock() { LeaveCriticalSection(&g_removalLock); }
    RemovalLock(const RemovalLock&) = delete;
    RemovalLock& operator=(const RemovalLock&) = delete;
};

// Call with the lock held; an empty name removes nothing.
void setRemoveOnInterrupt(const std::string& name)
{
    g_hasRemoveOnInterrupt = !name.empty() && name.size() < sizeof g_removeOnInterrupt;
    if (g_hasRemoveOnInterrupt)
        std::memcpy(g_removeOnInterrupt, name.c_str(), name.size() + 1);
}

// Attributes the temporary file takes over from the original.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The temporary file is written beside the original with its attributes,
// flushed to disk, and moved over it.
class MovedFile : public InPlaceFile {
public:
    MovedFile(std::string target, HANDLE file, DWORD attributes)
        : target_(std::move(target)), file_(file), attributes_(attributes)
    {
    }
    ~MovedFile() override
    {
        temporary_.reset();
        if (created_ && !placed_) {
            const RemovalLock lock;
            DeleteFileA(temporaryName_.c_str());
            setRemoveOnInterrupt(std::string());
        }
    }

    std::unique_ptr<ByteSource> contents(SystemError& error) override
    {
        if (SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
            error = static_cast<SystemError>(GetLastError());
            return nullptr;
        }
        return std::unique_ptr<ByteSource>(new HandleSource(file_.get()));
    }

    ByteSink* begin(std::string& problem) override
    {
        const std::string folder = folderOf(target_);
        for (unsigned attempt = 0;; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, ".quenwick-%lu-%u.tmp", GetCurrentProcessId(), attempt);
            temporaryName_ = folder + name;
            const RemovalLock lock;
            temporary_.reset(CreateFileA(temporaryName_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                         nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL | (attributes_ & kKeptAttributes),
                                         nullptr));
            if (temporary_.valid()) {
                setRemoveOnInterrupt(temporaryName_);
                break;
            }
            const DWORD error = GetLastError();
            if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
                problem = "cannot create a temporary file in " + (folder.empty() ? "." : folder) +
                          ": " + describeError(static_cast<SystemError>(error));
                return nullptr;
            }
        }
        created_ = true;
        sink_.reset(new HandleSink(temporary_.get()));
        return sink_.get();
    }

    std::string temporaryName() const override { return temporaryName_; }

    std::string dropped() const override { return std::string(); }

    bool commit(std::string& problem) override
    {
        if (!FlushFileBuffers(temporary_.get())) {
            problem = "cannot flush " + temporaryName_ + ": " + lastErrorText();
            return false;
        }
        if (!temporary_.close()) {
            problem = "cannot write " + temporaryName_ + ": " + lastErrorText();
            return false;
        }
        // The original cannot be replaced while it is open here.
        file_.reset();
        const RemovalLock lock;
        if (!MoveFileExA(temporaryName_.c_str(), target_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            problem = "cannot replace the file: " + lastErrorText();
            return false;
        }
        placed_ = true;
        setRemoveOnInterrupt(std::string());
        return true;
    }

private:
    static std::string lastErrorText() { return describeError(static_cast<SystemError>(GetLastError())); }

    const std::string target_;
    FileHandle file_;
    const DWORD attributes_;
    std::string temporaryName_;
    FileHandle temporary_;
    bool created_ = false;
    bool placed_ = false;
    std::unique_ptr<ByteSink> sink_;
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
    InitializeCriticalSection(&g_removalLock);
    SetConsoleCtrlHandler(removeOnInterrupt, TRUE);
    // The report lines and messages end in LF alone, as on every system.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> commandArguments(int, char**)
{
    // Split from the wide command line: a byte-wise split would take the
    // 0x5C trail byte of a name such as "C:\表" before its closing quote
    // for a backslash that escapes the quote.
    int count = 0;
    const LocalWideArgs wide(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    if (!wide.get())
        return arguments;
    for (int k = 1; k < count; ++k) {
        std::string arg;
        if (!toCodePage(wide.get()[k], arg)) {
            std::fprintf(stderr, "quenwick-filter: argument %d has characters outside code page %u\n",
                         k, GetACP());
            std::exit(2);
        }
        arguments.push_back(arg);
    }
    return arguments;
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

std::unique_ptr<ByteSource> openInput(const std::string& name, SystemError& error)
{
    if (name == "-")
        return std::unique_ptr<ByteSource>(new HandleSource(GetStdHandle(STD_INPUT_HANDLE)));
    const HANDLE h = openForReading(name, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (h == INVALID_HANDLE_VALUE) {
        error = openError(name);
        return nullptr;
    }
    return std::unique_ptr<ByteSource>(new FileSource(h));
}

ByteSink& standardOutput()
{
    static HandleSink out(GetStdHandle(STD_OUTPUT_HANDLE));
    return out;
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

// The attributes that can be kept always are (hidden, system), and a
// read-only file is refused, so nothing is ever dropped here.
std::unique_ptr<InPlaceFile> openInPlace(const std::string& name, bool, std::string& problem)
{
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        problem = describeError(static_cast<SystemError>(GetLastError()));
        return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        problem = "not a regular file; only regular files can be rewritten in place";
        return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        problem = "the file is read-only; clear its read-only attribute to rewrite it";
        return nullptr;
    }
    // Nobody may write the file while its copy is made.
    FileHandle file(openForReading(name, FILE_SHARE_READ));
    if (!file.valid()) {
        problem = describeError(openError(name));
        return nullptr;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        problem = "not a regular file; only regular files can be rewritten in place";
        return nullptr;
    }
    return std::unique_ptr<InPlaceFile>(new MovedFile(name, file.release(), attributes));
}
