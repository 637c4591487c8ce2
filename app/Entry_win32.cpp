// The process entry point. No C runtime start-up runs before it: the tool
// reads its own command line and has nothing global to construct.
#include "app/ToolRun_win32.h"

// The loader may enter with a stack aligned to 4 bytes only; gcc's i686
// code assumes 16.
extern "C" __attribute__((force_align_arg_pointer, noreturn)) void WINAPI quenwickEntry()
{
    ExitProcess(static_cast<UINT>(runTool(GetModuleHandleA(nullptr), nullptr, nullptr, 0)));
}
