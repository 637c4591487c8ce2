// Where the built quenwick-filter.exe lies, seen from the test program: the
// build passes the relative path, and the test program's own folder anchors it.
#pragma once

#include <windows.h>

#include <string>

inline std::string filterExePath()
{
    char own[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, own, MAX_PATH);
    std::string path(own, n);
    path.erase(path.find_last_of('\\') + 1);
    return path + QUENWICK_FILTER_FROM_TEST;
}
