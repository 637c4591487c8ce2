// Names in code page 932 to paths of the wide file API and back.
#include "filter/SystemPaths_win32.h"

#include <windows.h>

#include <cwchar>

namespace {

const wchar_t kLong[] = L"\\\\?\\";
const wchar_t kLongShare[] = L"\\\\?\\UNC\\";
const wchar_t kDevice[] = L"\\\\.\\";

bool startsWith(const std::wstring& text, const wchar_t* start)
{
    return text.compare(0, wcslen(start), start) == 0;
}

std::wstring widened(const std::string& name)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &wide[0], n);
    return wide;
}

// The system's full path of a name: relative to the working folder, with
// . and .. resolved and / read as \; empty where it cannot be made.
std::wstring fullPath(const std::wstring& name)
{
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return std::wstring();
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(name.c_str(), size, &full[0], nullptr);
    full.resize(n < size ? n : 0);
    return full;
}

}  // namespace

std::wstring systemPath(const std::string& name)
{
    const std::wstring wide = widened(name);
    if (startsWith(wide, kLong))
        return wide;
    // A device keeps its name: the prefix would make a file of it.
    const std::wstring full = fullPath(wide);
    if (full.empty() || startsWith(full, kDevice))
        return wide;
    if (startsWith(full, L"\\\\"))
        return kLongShare + full.substr(2);
    return kLong + full;
}

bool isDevice(const std::wstring& path)
{
    return !startsWith(path, kLong) && startsWith(fullPath(path), kDevice);
}

std::string shownPath(const std::wstring& path)
{
    std::wstring shown = path;
    if (startsWith(shown, kLongShare))
        shown = L"\\\\" + shown.substr(wcslen(kLongShare));
    else if (startsWith(shown, kLong))
        shown = shown.substr(wcslen(kLong));
    const int n = WideCharToMultiByte(CP_ACP, 0, shown.data(), static_cast<int>(shown.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string narrow(static_cast<size_t>(n), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, shown.data(), static_cast<int>(shown.size()), &narrow[0], n,
                            nullptr, nullptr);
    return narrow;
}
