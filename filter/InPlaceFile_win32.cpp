// The in-place rewrite on Windows: a temporary file beside the original,
// with its attributes, moved over it. Paths go through the wide API with
// the \\?\ prefix, so that they may be longer than MAX_PATH.
#include "filter/System.h"

#include <windows.h>

#include <string>

#include "base/Handles_win32.h"
#include "filter/ByteStreams_win32.h"
#include "filter/RemovalOnInterrupt_win32.h"
#include "filter/SystemPaths_win32.h"

namespace {

const char kNotRegular[] = "not a regular file; only regular files can be rewritten in place";

// A full path's folder, its last separator included.
std::wstring folderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Attributes the temporary file takes over from the original.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What tells whether a file has changed since it was opened.
bool sameState(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow && a.nFileSizeHigh == b.nFileSizeHigh &&
           a.nFileSizeLow == b.nFileSizeLow &&
           CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

// The path of the file an open handle reads, through every symbolic link:
// where its replacement has to go. Empty where the system cannot tell;
// those before Vista, which lack the call, have no links to files either.
std::wstring finalPathOf(HANDLE file)
{
    using FinalPath = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    const auto finalPath = reinterpret_cast<FinalPath>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (!finalPath)
        return std::wstring();
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD size = finalPath(file, nullptr, 0, flags);
    if (size == 0)
        return std::wstring();
    std::wstring path(size, L'\0');
    const DWORD n = finalPath(file, &path[0], size, flags);
    path.resize(n < size ? n : 0);
    return path;
}

// The temporary file is written beside the original with its attributes,
// flushed to disk, and moved over it.
class MovedFile : public InPlaceFile {
public:
    MovedFile(std::wstring target, HANDLE file, const BY_HANDLE_FILE_INFORMATION& info)
        : target_(std::move(target)), file_(file), info_(info)
    {
    }
    ~MovedFile() override
    {
        temporary_.reset();
        if (created_ && !placed_) {
            const RemovalLock lock;
            DeleteFileW(temporaryPath_.c_str());
            setRemoveOnInterrupt(std::wstring());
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
        const std::wstring folder = folderOf(target_);
        for (unsigned attempt = 0;; ++attempt) {
            temporaryPath_ = folder + L".quenwick-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(attempt) + L".tmp";
            const RemovalLock lock;
            temporary_.reset(CreateFileW(temporaryPath_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                         nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL | (info_.dwFileAttributes & kKeptAttributes),
                                         nullptr));
            if (temporary_.valid()) {
                setRemoveOnInterrupt(temporaryPath_);
                break;
            }
            const DWORD error = GetLastError();
            if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
                problem = "cannot create a temporary file in " + shownPath(folder) + ": " +
                          describeError(static_cast<SystemError>(error));
                return nullptr;
            }
        }
        created_ = true;
        sink_.reset(new HandleSink(temporary_.get()));
        return sink_.get();
    }

    std::string temporaryName() const override { return shownPath(temporaryPath_); }

    std::string dropped() const override { return std::string(); }

    void keepDate() override { keepDate_ = true; }

    unsigned long otherNames() const override { return info_.nNumberOfLinks - 1; }

    Commit commit(std::string& problem) override
    {
        if (!finishCopy(problem))
            return Commit::failed;
        // The original cannot be replaced while it is open here. Until now
        // nobody could write to it; from here on another program can.
        file_.reset();
        if (changedSinceOpened())
            return Commit::changedMeanwhile;
        return replaceOriginal(problem) ? Commit::replaced : Commit::failed;
    }

private:
    // The copy on disk and closed.
    bool finishCopy(std::string& problem)
    {
        FILETIME written;
        if (keepDate_ && (!GetFileTime(file_.get(), nullptr, nullptr, &written) ||
                          !SetFileTime(temporary_.get(), nullptr, nullptr, &written))) {
            problem = "cannot keep the modification time: " + lastErrorText();
            return false;
        }
        if (!FlushFileBuffers(temporary_.get())) {
            problem = "cannot flush " + temporaryName() + ": " + lastErrorText();
            return false;
        }
        if (!temporary_.close()) {
            problem = "cannot write " + temporaryName() + ": " + lastErrorText();
            return false;
        }
        return true;
    }

    // Looked at through a handle that asks for no access, so that no other
    // program's use of the file stands in its way. (A write between this
    // look and the move cannot be seen.)
    bool changedSinceOpened() const
    {
        const FileHandle now(CreateFileW(target_.c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
        BY_HANDLE_FILE_INFORMATION state;
        return !now.valid() || !GetFileInformationByHandle(now.get(), &state) || !sameState(state, info_);
    }

    bool replaceOriginal(std::string& problem)
    {
        const RemovalLock lock;
        if (!MoveFileExW(temporaryPath_.c_str(), target_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            problem = "cannot replace the file: " + lastErrorText();
            return false;
        }
        placed_ = true;
        setRemoveOnInterrupt(std::wstring());
        return true;
    }

    static std::string lastErrorText() { return describeError(static_cast<SystemError>(GetLastError())); }

    const std::wstring target_;
    FileHandle file_;
    const BY_HANDLE_FILE_INFORMATION info_;
    std::wstring temporaryPath_;
    FileHandle temporary_;
    bool created_ = false;
    bool placed_ = false;
    bool keepDate_ = false;
    std::unique_ptr<ByteSink> sink_;
};

}  // namespace

// The attributes that can be kept always are (hidden, system), and a
// read-only file is refused, so nothing is ever dropped here.
std::unique_ptr<InPlaceFile> openInPlace(const std::string& name, bool, std::string& problem)
{
    const std::wstring path = systemPath(name);
    // Opening a device would read from it, or fail with an error that
    // says nothing of why.
    if (isDevice(path)) {
        problem = kNotRegular;
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        problem = describeError(static_cast<SystemError>(GetLastError()));
        return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        problem = kNotRegular;
        return nullptr;
    }
    // Nobody may write the file while its copy is made. Through a symbolic
    // link this is the file it points to, and so are its attributes.
    FileHandle file(openForReading(path, FILE_SHARE_READ));
    if (!file.valid()) {
        problem = describeError(openError(path));
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
        problem = kNotRegular;
        return nullptr;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        problem = "the file is read-only; clear its read-only attribute (attrib -r) to rewrite it in place";
        return nullptr;
    }
    std::wstring target = finalPathOf(file.get());
    if (target.empty())
        target = path;
    return std::unique_ptr<InPlaceFile>(new MovedFile(std::move(target), file.release(), info));
}
