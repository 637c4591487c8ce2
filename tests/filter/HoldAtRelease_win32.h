// Holds quenwick-filter.exe, started for debugging, at the moment after it
// has closed its handle to a file: the test acts there, at a point known
// by the debug events alone, however fast or slow the machine is.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Debugs the process until it ends; whileHeld runs once, right after the
// first close of a handle to file, and held tells whether it did. False
// when the process did not end in time.
bool holdAtRelease(const PROCESS_INFORMATION& process, const std::string& file,
                   const std::function<void()>& whileHeld, bool& held);
