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
char g_removeOnInterrupt[4 * MAX_PATH];
bool g_hasRemoveOnInterrupt = false;

BOOL WINAPI removeAndEnd(DWORD)
{
    EnterCriticalSection(&g_removalLock);
    // The file is open for writing (shared for deletion): it goes when the
    // process has ended and closed it.
    if (g_hasRemoveOnInterrupt)
        DeleteFileA(g_removeOnInterrupt);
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

void setRemoveOnInterrupt(const std::string& name)
{
    g_hasRemoveOnInterrupt = !name.empty() && name.size() < sizeof g_removeOnInterrupt;
    if (g_hasRemoveOnInterrupt)
        std::memcpy(g_removeOnInterrupt, name.c_str(), name.size() + 1);
}
