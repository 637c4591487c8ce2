// One owner for each handle the filter's Windows tests open: a kernel
// object and a directory search (the filter's own owners), a program image.
// None can be copied.
#pragma once

#include <windows.h>

#include "filter/Handles_win32.h"

// Any kernel object the tests open: a file, a pipe end, a process.
using Handle = FileHandle;

class LoadedImage {
public:
    explicit LoadedImage(HMODULE m) : m_(m) {}
    ~LoadedImage()
    {
        if (m_)
            FreeLibrary(m_);
    }
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;
    HMODULE get() const { return m_; }

private:
    HMODULE m_;
};
