// The in-place rewrite on Windows: a temporary file beside the original,
// with its attributes, moved over it.
#include "filter/System.h"

#include <windows.h>

#include <cstdio>

#include "base/Handles_win32.h"
#include "filter/ByteStreams_win32.h"
#include "filter/FileNames.h"
#include "filter/RemovalOnInterrupt_win32.h"

namespace {

std::string folderOf(const std::string& path)
{
    return path.substr(0, folderPartLength(path));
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

    void keepDate() override { keepDate_ = true; }

    bool commit(std::string& problem) override
    {
        return finishCopy(problem) && replaceOriginal(problem);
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
            problem = "cannot flush " + temporaryName_ + ": " + lastErrorText();
            return false;
        }
        if (!temporary_.close()) {
            problem = "cannot write " + temporaryName_ + ": " + lastErrorText();
            return false;
        }
        return true;
    }

    bool replaceOriginal(std::string& problem)
    {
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

    static std::string lastErrorText() { return describeError(static_cast<SystemError>(GetLastError())); }

    const std::string target_;
    FileHandle file_;
    const DWORD attributes_;
    std::string temporaryName_;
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
