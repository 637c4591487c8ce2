// The console handler that removes the temporary file, and the name it
// removes.
#include "filter/RemovalOnInterrupt_win32.h"

#include <cstring>

namespace {

// The temporary file that Ctrl-C, Ctrl-Break or a closed console window
// must remove. The console handler runs on a thread of its own: the name
// changes under a lock, and the handler keeps the lock until the process
// ends, so the file cannot be moved into place after it was removed.
CRITICAL_SECTION g_removalLock;
wchar_t g_removeOnInterrupt[32768];  // the longest path of the wide API
bool g_hasRemoveOnInterrupt = false;

BOOL WINAPI removeAndEnd(DWORD)
{
    EnterCriticalSection(&g_removalLock);
    // The file is open for writing (shared for deletion): it goes when the
    // process has ended and closed it.
    if (g_hasRemoveOnInterrupt)
        DeleteFileW(g_removeOnInterrupt);
    return FALSE;  // on to the default handler, which ends the process
}

}  // namespace

void removeOnInterrupts()
{
    InitializeCriticalSection(&g_removalLock);
    SetConsoleCtrlHandler(removeAndEnd, TRUE);
}

RemovalLock::RemovalLock()
{
    EnterCriticalSection(&g_removalLock);
}

RemovalLock::~RemovalLock()
{
    LeaveCriticalSection(&g_removalLock);
}

void setRemoveOnInterrupt(const std::wstring& path)
{
    const size_t capacity = sizeof g_removeOnInterrupt / sizeof g_removeOnInterrupt[0];
    g_hasRemoveOnInterrupt = !path.empty() && path.size() < capacity;
    if (g_hasRemoveOnInterrupt)
        std::memcpy(g_removeOnInterrupt, path.c_str(), (path.size() + 1) * sizeof path[0]);
}
