// The smallest Windows programs: no C runtime, no window, exit at once.
// Their starts under Wine are the baselines of the whole-tool figures. Built
// three times: with kernel32 alone; with QUENWICK_BARE_USER32 importing what the
// tool imports and making the tool's first call into user32 (under Wine
// that start alone costs about a hundred milliseconds); and with
// QUENWICK_BARE_DISPLAY loading the display side of user32 as well, which the
// tool does at its start so that a failure can always be shown.
#include <windows.h>

extern "C" void __stdcall BareStart()
{
#if defined(QUENWICK_BARE_USER32) || defined(QUENWICK_BARE_DISPLAY)
    GetForegroundWindow();
    RegCloseKey(nullptr);
#endif
#if defined(QUENWICK_BARE_DISPLAY)
    GetDesktopWindow();
#endif
    ExitProcess(0);
}
