// Byte sources and sinks over handles, and the standard handles.
#include "filter/ByteStreams_win32.h"

#include <algorithm>

#include "base/Handles_win32.h"
#include "filter/System.h"
#include "filter/SystemPaths_win32.h"

namespace {

// Keeps an opened file open for as long as its contents are read.
class OwningSource : public HandleSource {
public:
    // The base only borrows the handle and does nothing with it when destroyed, so file_ may go
    // first.
    explicit OwningSource(HANDLE h) : HandleSource(h), file_(h) {}

private:
    FileHandle file_;
};

}  // namespace

HandleSource::HandleSource(HANDLE h) : h_(h), buffer_(new unsigned char[kReadBufferSize])
{
    LARGE_INTEGER none;
    none.QuadPart = 0;
    start_.QuadPart = 0;
    // A move of zero bytes from FILE_CURRENT just reads the position, so a redirected file already
    // read up to byte 100 restarts at 100, not at 0. A pipe has no position to return to.
    startKnown_ = GetFileType(h) == FILE_TYPE_DISK && SetFilePointerEx(h, none, &start_, FILE_CURRENT);
}

bool HandleSource::restart(SystemError& error)
{
    if (startKnown_ && SetFilePointerEx(h_, start_, nullptr, FILE_BEGIN))
        return true;
    // Error 0 marks an input that cannot be restarted at all, as against a seek that the system
    // refused.
    error = startKnown_ ? static_cast<SystemError>(GetLastError()) : 0;
    return false;
}

bool HandleSource::next(const unsigned char*& data, size_t& size, SystemError& error)
{
    DWORD got = 0;
    data = buffer_.get();
    if (!ReadFile(h_, buffer_.get(), kReadBufferSize, &got, nullptr)) {
        // A pipe whose writer has closed it makes ReadFile fail, yet that is a normal end: it
        // becomes true with size 0, as at the end of a disk file.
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

bool HandleSink::write(const unsigned char* data, size_t size, SystemError& error)
{
    while (size > 0) {
        // WriteFile counts in a DWORD, so the data goes out in pieces of at most 1 MiB: 2.5 MiB
        // takes at least three writes.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
        DWORD put = 0;
        // A write that succeeds but puts nothing also stops here, as size would not shrink and the
        // loop would not end.
        if (!WriteFile(h_, data, piece, &put, nullptr) || put == 0) {
            error = static_cast<SystemError>(GetLastError());
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

HANDLE openForReading(const std::wstring& path, DWORD share)
{
    return CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Folders fail to open with "access denied": they are said to be folders.
SystemError openError(const std::wstring& path)
{
    // Taken first, because GetFileAttributesW can overwrite the last error.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    return static_cast<SystemError>(error);
}

std::unique_ptr<ByteSource> openInput(const std::string& name, SystemError& error)
{
    if (name == "-")
        return std::unique_ptr<ByteSource>(new HandleSource(GetStdHandle(STD_INPUT_HANDLE)));
    const std::wstring path = systemPath(name);
    const HANDLE h = openForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (h == INVALID_HANDLE_VALUE) {
        error = openError(path);
        return nullptr;
    }
    return std::unique_ptr<ByteSource>(new OwningSource(h));
}

ByteSink& standardOutput()
{
    static HandleSink out(GetStdHandle(STD_OUTPUT_HANDLE));
    return out;
}
