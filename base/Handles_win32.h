// Owners for the Win32 handles of the whole house: the tool, the filter, the
// host simulator, its driver and the tests. Each closes what it holds on
// every way out of the scope that made it and cannot be copied, and each
// kind knows its opening call's own failure value. A constructor takes the
// opening call's result and calls nothing, so the call's last error
// (ERROR_ALREADY_EXISTS for a named mapping someone else holds) is still
// there for the caller to read. Nothing of the project is included here,
// so every part may include it.
#pragma once

#include <windows.h>

// How an opening call tells that it failed: CreateFileMappingA, OpenProcess,
// CreateEventA and LoadLibraryA return null; CreateFileA,
// CreateToolhelp32Snapshot and FindFirstFileA INVALID_HANDLE_VALUE.
enum class OpenFailure { null, invalidHandleValue };

template <typename Handle, OpenFailure failure, BOOL(WINAPI* closeHandle)(Handle)>
class HandleOwner {
public:
    static Handle none()
    {
        if constexpr (failure == OpenFailure::null)
            return nullptr;
        else
            return INVALID_HANDLE_VALUE;
    }

    explicit HandleOwner(Handle handle = none()) : handle_(handle) {}
    ~HandleOwner() { reset(); }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;

    bool valid() const { return handle_ != none(); }
    Handle get() const { return handle_; }
    // Hands the handle over to the caller, who closes it.
    Handle release()
    {
        const Handle handle = handle_;
        handle_ = none();
        return handle;
    }
    // Closes what it holds and takes another handle.
    void reset(Handle handle = none())
    {
        if (valid())
            closeHandle(handle_);
        handle_ = handle;
    }
    // Closes now, for the error of the close itself; false with nothing held.
    bool close() { return valid() && closeHandle(release()) != 0; }

private:
    Handle handle_;
};

using FileHandle = HandleOwner<HANDLE, OpenFailure::invalidHandleValue, CloseHandle>;
using SnapshotHandle = HandleOwner<HANDLE, OpenFailure::invalidHandleValue, CloseHandle>;
using MappingHandle = HandleOwner<HANDLE, OpenFailure::null, CloseHandle>;
using ProcessHandle = HandleOwner<HANDLE, OpenFailure::null, CloseHandle>;
using ThreadHandle = HandleOwner<HANDLE, OpenFailure::null, CloseHandle>;
using EventHandle = HandleOwner<HANDLE, OpenFailure::null, CloseHandle>;
using FindHandle = HandleOwner<HANDLE, OpenFailure::invalidHandleValue, FindClose>;
using ModuleHandle = HandleOwner<HMODULE, OpenFailure::null, FreeLibrary>;

// What CreateProcessA hands back, owned: the process, its first thread and
// the process id.
struct StartedProcess {
    ProcessHandle process;
    ThreadHandle thread;
    DWORD id = 0;

    // Takes over what CreateProcessA filled in; with nothing, closes both.
    void reset(const PROCESS_INFORMATION& started = PROCESS_INFORMATION{})
    {
        process.reset(started.hProcess);
        thread.reset(started.hThread);
        id = started.dwProcessId;
    }
};

// A view of the whole of a mapping, unmapped when the owner goes; null bytes
// when MapViewOfFile failed.
class MappedView {
public:
    MappedView(const MappingHandle& mapping, DWORD access)
        : bytes_(static_cast<char*>(MapViewOfFile(mapping.get(), access, 0, 0, 0)))
    {
    }
    ~MappedView()
    {
        if (bytes_)
            UnmapViewOfFile(bytes_);
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    char* bytes() const { return bytes_; }
    // What the view covers: the mapping's size rounded up to whole pages.
    SIZE_T size() const
    {
        MEMORY_BASIC_INFORMATION info{};
        return bytes_ && VirtualQuery(bytes_, &info, sizeof info) ? info.RegionSize : 0;
    }

private:
    char* bytes_;
};
