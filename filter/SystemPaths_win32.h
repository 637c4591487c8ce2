// File names as the Windows file API takes them at any length: a name in
// code page 932, as the filter is given it, becomes a full UTF-16 path with
// the \\?\ prefix that lifts the MAX_PATH limit; and such a path becomes a
// name again for messages.
#pragma once

#include <windows.h>

#include <string>

// The name made a full path of the wide API, with \\?\ before a drive and
// \\?\UNC\ before a server's share. A name that starts with that prefix
// already stays as it is, and so does a device (CON, NUL, COM1, or any
// name under \\.\), which the prefix would turn into a file of that name.
std::wstring systemPath(const std::string& name);

// Whether a name stands for a device rather than a file, as the system
// reads it: CON, NUL, AUX and the like, in any folder and with any
// extension, and every name under \\.\ such as a pipe's.
bool isDevice(const std::wstring& path);

// A path in code page 932 without the \\?\ prefix, for messages.
std::string shownPath(const std::wstring& path);
