// The smallest Windows program: no C runtime, no window, exits at once. Its
// start under Wine is the baseline of the whole-tool figures.
#include <windows.h>

extern "C" void __stdcall BareStart()
{
    ExitProcess(0);
}
