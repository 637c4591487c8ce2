// Owners for the kernel handles the link opens for a moment: a named file
// mapping and a view of it, a process, a process snapshot. Each closes what
// it holds on every way out of the scope that made it and cannot be copied.
#pragma once

#include <windows.h>

// How an opening call tells that it failed: CreateFileMappingA and
// OpenProcess return null, CreateToolhelp32Snapshot INVALID_HANDLE_VALUE.
enum class OpenFailure { null, invalidHandleValue };

template <OpenFailure failure>
class KernelHandle {
public:
    // Takes the result of the opening call as it is. Nothing else is called,
    // so the call's last error (ERROR_ALREADY_EXISTS for a named mapping
    // that someone else holds) is still there for the caller to read.
    explicit KernelHandle(HANDLE handle) : handle_(handle) {}
    ~KernelHandle()
    {
        if (opened())
            CloseHandle(handle_);
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    bool opened() const
    {
        return failure == OpenFailure::null ? handle_ != nullptr : handle_ != INVALID_HANDLE_VALUE;
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

using MappingHandle = KernelHandle<OpenFailure::null>;
using ProcessHandle = KernelHandle<OpenFailure::null>;
using SnapshotHandle = KernelHandle<OpenFailure::invalidHandleValue>;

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

private:
    char* bytes_;
};
