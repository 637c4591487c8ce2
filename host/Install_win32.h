// The host's installation details on Win32: the executable behind a window,
// file probes, the settings-file path on the link's heap, and the strings of
// a file's version resource read through version.dll loaded at run time.
#pragma once

#include <windows.h>

#include "host/InstallRules.h"

// The executable path of the process that owns window, into buffer (size
// bytes, NUL-terminated on success). psapi on the NT family, the tool-help
// functions on the 95 family; false when neither can say.
bool getWindowProcessPath(HWND window, char* buffer, DWORD size);

// An existing file that is not a directory.
bool isExistingFile(const char* path);

// The host's settings file for exePath, looked up in the real files and the
// user's name by host::composeHostIniPath: a block of heap, or the constant
// "TeraPad.ini".
const char* resolveHostIniPath(HANDLE heap, const char* exePath);

// Reads named strings from one file's version resource. Everything it hands
// out lives on its private heap until release (or the destructor).
class FileVersionReader {
public:
    // The names getString can be asked for by number.
    enum VersionString {
        Comments,
        CompanyName,
        FileDescription,
        FileVersion,
        InternalName,
        LegalCopyright,
        LegalTrademarks,
        OriginalFilename,
        PrivateBuild,
        ProductName,
        ProductVersion,
        SpecialBuild,
    };

    HANDLE heap;
    char* path;
    void* data;

    // A null path reads the tool's own executable.
    explicit FileVersionReader(const char* file);
    ~FileVersionReader();
    FileVersionReader(const FileVersionReader&) = delete;
    FileVersionReader& operator=(const FileVersionReader&) = delete;

    void setFile(const char* file);
    const char* getString(int index);
    const char* getStringByName(const char* name);
    void release();
};
