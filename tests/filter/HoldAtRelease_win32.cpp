// The filter run under a small debugger: a breakpoint on CloseHandle finds
// the close of the file's handle, and one on the return address of that
// call stops the filter once the handle is closed.
#include "tests/filter/HoldAtRelease_win32.h"

#include <cstdint>
#include <map>

#include "base/Handles_win32.h"

namespace {

// Written over the first byte of an instruction; the byte it replaces has to be saved first, or
// the instruction cannot run again.
const unsigned char kBreakpoint = 0xCC;  // int3
const DWORD kTrapFlag = 0x100;           // one instruction, then a single-step exception

// Volume serial number and file index together name a file whatever path or handle leads to it, so
// handles from two processes can be compared.
struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileId& other) const
    {
        return volume == other.volume && high == other.high && low == other.low;
    }
};

// Fails for a handle that stands for no file, and then leaves id as it was.
bool idOf(HANDLE file, FileId& id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// Asks for no access and shares everything, so that looking up the identity does not get in the
// way of other openers.
bool idOfPath(const std::string& path, FileId& id)
{
    const FileHandle file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    return file.valid() && idOf(file.get(), id);
}

// The debugged process's memory and threads.
class Debuggee {
public:
    explicit Debuggee(const PROCESS_INFORMATION& pi) : process_(pi.hProcess)
    {
        threads_[pi.dwThreadId] = pi.hThread;
    }

    void addThread(DWORD id, HANDLE thread) { threads_[id] = thread; }
    HANDLE thread(DWORD id) { return threads_[id]; }

    // Gives 0 when the memory cannot be read, as wordAt does.
    unsigned char byteAt(uintptr_t at) const
    {
        unsigned char byte = 0;
        ReadProcessMemory(process_, reinterpret_cast<void*>(at), &byte, 1, nullptr);
        return byte;
    }
    void putByte(uintptr_t at, unsigned char byte) const
    {
        WriteProcessMemory(process_, reinterpret_cast<void*>(at), &byte, 1, nullptr);
        // Without this the processor might still run the old instruction from its cache.
        FlushInstructionCache(process_, reinterpret_cast<void*>(at), 1);
    }
    DWORD wordAt(uintptr_t at) const
    {
        DWORD word = 0;
        ReadProcessMemory(process_, reinterpret_cast<void*>(at), &word, sizeof word, nullptr);
        return word;
    }

    // Whether the process's handle value stands for the file.
    bool isFile(DWORD value, const FileId& file) const
    {
        // A handle value means something only in its own process, so it is duplicated into this
        // one to be queried. The copy is closed on return, before the debuggee resumes; left open,
        // it would keep the file in use after the debuggee's own close.
        HANDLE copy = nullptr;
        if (!DuplicateHandle(process_, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)),
                             GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return false;
        const FileHandle owned(copy);
        FileId id;
        return idOf(owned.get(), id) && id == file;
    }

private:
    HANDLE process_;
    std::map<DWORD, HANDLE> threads_;  // the debugging system's, closed by it
};

}  // namespace

// Takes the file's identity first, then handles debug events until the process exits. If the file
// cannot be opened, no breakpoint is set, the process simply runs to its end, and the result is
// true with held false.
bool holdAtRelease(const PROCESS_INFORMATION& pi, const std::string& file,
                   const std::function<void()>& whileHeld, bool& held)
{
    held = false;
    FileId watched;
    const bool known = idOfPath(file, watched);
    // kernel32 lies at the same address in every process of a session.
    const auto closeAt = reinterpret_cast<uintptr_t>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CloseHandle")));
    Debuggee debuggee(pi);
    bool loaded = false;  // the loader's own breakpoint, once the libraries are in
    unsigned char closeByte = 0, returnByte = 0;
    uintptr_t returnAt = 0;
    for (;;) {
        DEBUG_EVENT event;
        // The two minutes (120000 ms) are allowed for each event, not for the whole run.
        if (!WaitForDebugEvent(&event, 120000)) {
            DebugActiveProcessStop(pi.dwProcessId);
            return false;
        }
        DWORD reply = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            // The system hands the debugger an open handle to the image, which is the debugger's
            // to close.
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case CREATE_THREAD_DEBUG_EVENT: debuggee.addThread(event.dwThreadId, event.u.CreateThread.hThread); break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
            const auto at = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
            const HANDLE thread = debuggee.thread(event.dwThreadId);
            CONTEXT context = {};
            context.ContextFlags = CONTEXT_CONTROL;
            // The first breakpoint exception is the loader's, so CloseHandle is patched only from
            // here on.
            if (record.ExceptionCode == EXCEPTION_BREAKPOINT && !loaded) {
                loaded = true;
                if (known) {
                    closeByte = debuggee.byteAt(closeAt);
                    debuggee.putByte(closeAt, kBreakpoint);
                }
            } else if (record.ExceptionCode == EXCEPTION_BREAKPOINT && at == closeAt && !held) {
                // At the call's first instruction: the handle is the first
                // argument, above the return address.
                GetThreadContext(thread, &context);
                debuggee.putByte(closeAt, closeByte);
                // The processor has already stepped past the one-byte int3: with closeAt at
                // 0x1000, Eip is 0x1001. It goes back so that the restored instruction runs from
                // its start.
                context.Eip = static_cast<DWORD>(closeAt);
                if (debuggee.isFile(debuggee.wordAt(context.Esp + 4), watched)) {
                    // CloseHandle keeps its original byte from now on, so no later close is looked
                    // at.
                    returnAt = debuggee.wordAt(context.Esp);
                    returnByte = debuggee.byteAt(returnAt);
                    debuggee.putByte(returnAt, kBreakpoint);
                } else {
                    context.EFlags |= kTrapFlag;  // to set the breakpoint again after it
                }
                SetThreadContext(thread, &context);
            } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && returnAt == 0 && !held) {
                debuggee.putByte(closeAt, kBreakpoint);
            } else if (record.ExceptionCode == EXCEPTION_BREAKPOINT && returnAt != 0 && at == returnAt) {
                GetThreadContext(thread, &context);
                debuggee.putByte(returnAt, returnByte);
                context.Eip = static_cast<DWORD>(returnAt);
                SetThreadContext(thread, &context);
                returnAt = 0;
                // Runs before ContinueDebugEvent, so every thread of the process is still stopped,
                // with the handle closed and the caller's next instruction not yet run.
                whileHeld();
                held = true;
            } else {
                // Exceptions that are not the debugger's own go to the process's handlers, as they
                // would without a debugger.
                reply = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        }
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
        // Checked after the exit event is continued, so that the process can finish ending.
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            return true;
    }
}
