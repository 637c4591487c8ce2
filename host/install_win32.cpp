// The host's installation details on Win32. The functions that older systems
// lack (psapi, the tool-help functions, version.dll) are looked up by name at
// run time and kept in process-wide tables; a failed lookup is tried again
// at the next call. The libraries stay loaded for the life of the process,
// since the tables point into them.
#include "host/Install_win32.h"

#include <tlhelp32.h>

#include "base/Handles_win32.h"
#include "host/HostInterface.h"

namespace {

// Answers three questions about the host's installation: which executable owns a window, where the
// settings file lies, and what a file's version resource says. getWindowProcessPath fills the
// process table once and then takes the route that suits the system family. The settings path is
// worked out by host::composeHostIniPath, which reaches Win32 through the small callbacks passed
// to it. FileVersionReader keeps its path, the cached version block and the strings it returns on
// one private heap, so release() ends them together.
typedef BOOL(WINAPI* EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, LPDWORD);
typedef DWORD(WINAPI* GetModuleFileNameExFn)(HANDLE, HMODULE, LPSTR, DWORD);
typedef HANDLE(WINAPI* CreateSnapshotFn)(DWORD, DWORD);
typedef BOOL(WINAPI* ProcessWalkFn)(HANDLE, PROCESSENTRY32*);
typedef DWORD(WINAPI* GetVersionInfoSizeFn)(LPCSTR, LPDWORD);
typedef BOOL(WINAPI* GetVersionInfoFn)(LPCSTR, DWORD, DWORD, LPVOID);
typedef BOOL(WINAPI* VerQueryValueFn)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// Plain zero-initialised tables: no constructor runs for them.
struct ProcessLookup {
    bool initialised;
    bool ntFamily;
    EnumProcessModulesFn enumProcessModules;
    GetModuleFileNameExFn getModuleFileNameEx;
    CreateSnapshotFn createSnapshot;
    ProcessWalkFn processFirst;
    ProcessWalkFn processNext;
};
ProcessLookup processLookup;

struct VersionFunctions {
    bool loaded;
    GetVersionInfoSizeFn getFileVersionInfoSize;
    GetVersionInfoFn getFileVersionInfo;
    VerQueryValueFn verQueryValue;
};
VersionFunctions versionFunctions;

// A name the module lacks gives null, which the callers test for. Nothing checks Fn against the
// real function, so the typedef has to match its signature and calling convention; the step
// through void* keeps compilers quiet about casting between function pointer types.
template <typename Fn>
Fn lookUp(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool initialiseProcessLookup()
{
    if (processLookup.initialised)
        return true;
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    processLookup.ntFamily = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    if (processLookup.ntFamily) {
        HMODULE psapi = GetModuleHandleA("psapi");
        if (!psapi)
            psapi = LoadLibraryA("psapi");
        if (!psapi)
            return false;
        processLookup.enumProcessModules = lookUp<EnumProcessModulesFn>(psapi, "EnumProcessModules");
        processLookup.getModuleFileNameEx = lookUp<GetModuleFileNameExFn>(psapi, "GetModuleFileNameExA");
        if (!processLookup.enumProcessModules || !processLookup.getModuleFileNameEx)
            return false;
    } else {
        HMODULE kernel = GetModuleHandleA("kernel32");
        if (!kernel)
            return false;
        processLookup.createSnapshot = lookUp<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
        processLookup.processFirst = lookUp<ProcessWalkFn>(kernel, "Process32First");
        processLookup.processNext = lookUp<ProcessWalkFn>(kernel, "Process32Next");
        if (!processLookup.createSnapshot || !processLookup.processFirst || !processLookup.processNext)
            return false;
    }
    // Set last, so a table left half filled by an early return is not taken for a finished one.
    processLookup.initialised = true;
    return true;
}

// Walks the tool-help process list until the id matches. The buffer counts only when the result is
// true: with size 8, a name of 7 characters is copied and zero-padded, while one of 8 leaves no
// room for the terminator and gives false.
bool snapshotProcessPath(DWORD processId, char* buffer, DWORD size)
{
    const SnapshotHandle snapshot(processLookup.createSnapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return false;
    bool found = false;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = processLookup.processFirst(snapshot.get(), &entry); more;
         more = processLookup.processNext(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == processId) {
            // Copied like strncpy, but a name that fills the whole buffer
            // would be cut: that is no answer.
            DWORD i = 0;
            for (; i < size && i < sizeof entry.szExeFile && entry.szExeFile[i]; ++i)
                buffer[i] = entry.szExeFile[i];
            found = i < size;
            for (; i < size; ++i)
                buffer[i] = 0;
            break;
        }
        // The walk functions read dwSize as the caller's structure size, so it is set again before
        // each further call.
        entry.dwSize = sizeof entry;
    }
    return found;
}

bool moduleProcessPath(DWORD processId, char* buffer, DWORD size)
{
    const ProcessHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process.valid())
        return false;
    bool found = false;
    HMODULE module = nullptr;
    DWORD needed = 0;
    // Room for one handle is enough, as the first module listed is the process's executable.
    if (processLookup.enumProcessModules(process.get(), &module, sizeof module, &needed)) {
        const DWORD got = processLookup.getModuleFileNameEx(process.get(), module, buffer, size);
        // A name that fills the buffer may have been cut (older systems
        // also drop the terminator): that is no answer.
        found = got != 0 && got + 1 < size && buffer[got] == 0;
    }
    return found;
}

bool loadVersionFunctions()
{
    if (!versionFunctions.loaded) {
        HMODULE library = LoadLibraryA("Version");
        if (!library)
            return false;
        versionFunctions.getFileVersionInfoSize = lookUp<GetVersionInfoSizeFn>(library, "GetFileVersionInfoSizeA");
        versionFunctions.getFileVersionInfo = lookUp<GetVersionInfoFn>(library, "GetFileVersionInfoA");
        versionFunctions.verQueryValue = lookUp<VerQueryValueFn>(library, "VerQueryValueA");
        versionFunctions.loaded = true;
    }
    return versionFunctions.getFileVersionInfoSize && versionFunctions.getFileVersionInfo &&
           versionFunctions.verQueryValue;
}

const char* const versionStringNames[] = {
    "Comments",       "CompanyName",     "FileDescription",  "FileVersion",
    "InternalName",   "LegalCopyright",  "LegalTrademarks",  "OriginalFilename",
    "PrivateBuild",   "ProductName",     "ProductVersion",   "SpecialBuild",
};

// The settings-path rule's surroundings on Win32.
bool probeFile(void*, const char* path)
{
    return isExistingFile(path);
}

int readProfileInt(void*, const char* section, const char* key, int fallback, const char* file)
{
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, file));
}

bool readUserName(void*, char* name, unsigned size)
{
    DWORD length = size;
    return GetUserNameA(name, &length) != FALSE;
}

char* allocateOn(void* heap, unsigned size)
{
    return static_cast<char*>(HeapAlloc(static_cast<HANDLE>(heap), HEAP_ZERO_MEMORY, size));
}

void releaseOn(void* heap, char* block)
{
    HeapFree(static_cast<HANDLE>(heap), 0, block);
}

}  // namespace

bool getWindowProcessPath(HWND window, char* buffer, DWORD size)
{
    if (!IsWindow(window) || !buffer || size == 0)
        return false;
    // ntFamily has a meaning only after this has succeeded, so it must run before the route is
    // chosen below.
    if (!initialiseProcessLookup())
        return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processLookup.ntFamily ? moduleProcessPath(processId, buffer, size)
                                  : snapshotProcessPath(processId, buffer, size);
}

bool isExistingFile(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const char* resolveHostIniPath(HANDLE heap, const char* exePath)
{
    // Without a heap no path can be built, so the constant name is returned; that result is not a
    // heap block.
    if (!heap)
        return host::fallbackIniName;
    // Filled by position, so the order here must follow the fields of HostIniProbes. The heap goes
    // in as the context because allocateOn and releaseOn expect it as their first argument.
    const host::HostIniProbes probes = {heap, probeFile, readProfileInt, readUserName, allocateOn, releaseOn};
    return host::composeHostIniPath(probes, exePath);
}

// path and data must be null before setFile runs, because it frees whatever they point to.
FileVersionReader::FileVersionReader(const char* file)
    : heap(HeapCreate(0, 0, 0)), path(nullptr), data(nullptr)
{
    setFile(file);
}

FileVersionReader::~FileVersionReader()
{
    release();
}

// Points the reader at another file, or at the running program's own executable when file is null.
// It drops the cached version block, but strings already returned stay valid until release(). If
// no path can be stored, path stays null and later lookups return null.
void FileVersionReader::setFile(const char* file)
{
    if (!heap)
        return;
    if (path)
        HeapFree(heap, 0, path);
    if (data)
        HeapFree(heap, 0, data);
    path = nullptr;
    data = nullptr;
    char own[MAX_PATH + 1] = {};
    if (!file) {
        const DWORD got = GetModuleFileNameA(nullptr, own, MAX_PATH);
        if (got == 0 || got >= MAX_PATH)
            return;
        file = own;
    }
    const int length = lstrlenA(file);
    path = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, static_cast<DWORD>(length) + 1));
    if (path)
        lstrcpynA(path, file, length + 1);
}

// The index is a position in versionStringNames, from 0 to 11: 3 asks for FileVersion, and 12
// gives null.
const char* FileVersionReader::getString(int index)
{
    if (index < 0 || index >= static_cast<int>(sizeof versionStringNames / sizeof *versionStringNames))
        return nullptr;
    return getStringByName(versionStringNames[index]);
}

// Reads the version block on first use, then tries each language and code page pair the file lists
// until one has the named string. The result is a zero-terminated copy on the reader's heap: the
// caller does not own it, and it ends with release().
const char* FileVersionReader::getStringByName(const char* name)
{
    if (!name || !path)
        return nullptr;
    if (!loadVersionFunctions())
        return nullptr;
    if (!data) {
        DWORD unused = 0;
        const DWORD size = versionFunctions.getFileVersionInfoSize(path, &unused);
        if (size == 0)
            return nullptr;
        void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, size);
        if (!block)
            return nullptr;
        if (!versionFunctions.getFileVersionInfo(path, 0, size, block)) {
            HeapFree(heap, 0, block);
            return nullptr;
        }
        // Cached only after a full read, so a failure leaves data null and the next call tries
        // again.
        data = block;
    }
    WORD* translations = nullptr;
    UINT translationBytes = 0;
    if (!versionFunctions.verQueryValue(data, "\\VarFileInfo\\Translation",
                                        reinterpret_cast<void**>(&translations), &translationBytes) ||
        !translations)
        return nullptr;
    const UINT count = translationBytes / 4;
    // The 26 are 16 characters of \StringFileInfo\, 8 hex digits, a backslash and the terminator.
    // The pair 0x0409, 0x04b0 with ProductName gives \StringFileInfo\040904b0\ProductName.
    char* query = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, static_cast<DWORD>(lstrlenA(name)) + 26));
    if (!query)
        return nullptr;
    char* result = nullptr;
    for (UINT i = 0; i < count && !result; ++i) {
        wsprintfA(query, "\\StringFileInfo\\%04x%04x\\%s", translations[2 * i], translations[2 * i + 1], name);
        char* value = nullptr;
        UINT valueLength = 0;
        // The largest length is turned away because adding one for the terminator would wrap to 0.
        if (!versionFunctions.verQueryValue(data, query, reinterpret_cast<void**>(&value), &valueLength) ||
            !value || valueLength == 0xFFFFFFFFu)
            continue;
        result = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, valueLength + 1));
        if (result) {
            for (UINT k = 0; k < valueLength; ++k)
                result[k] = value[k];
        }
    }
    HeapFree(heap, 0, query);
    return result;
}

// Destroying the heap frees path, data and all returned strings at once. The null fields make a
// second call do nothing, and since no heap is created again, the reader gives only nulls from
// then on.
void FileVersionReader::release()
{
    if (heap)
        HeapDestroy(heap);
    heap = nullptr;
    path = nullptr;
    data = nullptr;
}
