// Started by arglist_win32_test with a chosen command line: builds the
// process ArgList and writes what it holds to the file named by
// QW_ARGLIST_OUT, so the test can compare it byte for byte.
#include <windows.h>

#include "cmdline/ArgList_win32.h"

namespace {

bool writeAll(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

} // namespace

// Record: count, HeapSize of chars, HeapSize of items, whether items[count]
// is null (all 32-bit), then every item with its NUL. A GUI program, so
// that starting it brings up no console that could hold the test's output.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("QW_ARGLIST_OUT", path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return 2;
    ArgList args;
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    const DWORD header[4] = {
        static_cast<DWORD>(args.count),
        args.chars ? static_cast<DWORD>(HeapSize(args.heap, 0, args.chars)) : 0,
        args.items ? static_cast<DWORD>(HeapSize(args.heap, 0, args.items)) : 0,
        args.items && args.items[args.count] == nullptr ? 1u : 0u,
    };
    bool ok = writeAll(file, header, sizeof header);
    for (int k = 0; ok && k < args.count; ++k)
        ok = writeAll(file, args.items[k], static_cast<DWORD>(lstrlenA(args.items[k]) + 1));
    CloseHandle(file);
    return ok ? 0 : 4;
}
