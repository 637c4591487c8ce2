// The temporary file of an in-place rewrite, removed when Ctrl-C,
// Ctrl-Break or a closed console window ends the program.
#pragma once

#include <windows.h>

#include <string>

// Installs the console handler that removes it.
void removeOnInterrupts();

// While one lives the handler waits, so the name to remove can change.
class RemovalLock {
public:
    RemovalLock();
    ~RemovalLock();
    RemovalLock(const RemovalLock&) = delete;
    RemovalLock& operator=(const RemovalLock&) = delete;
};

// The file an interruption removes, by its path of the wide API, or none
// for an empty path. Call with the lock held.
void setRemoveOnInterrupt(const std::wstring& path);
