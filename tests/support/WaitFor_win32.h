// The one way the Win32 tests wait for a window, a focus or a state of
// another program: look again and again until it is there. The limit is a
// net for a fault (the state never comes), far above what a loaded machine
// takes, so a slow machine makes a test slower, never red.
#pragma once

#include <windows.h>

// Looks every stepMs until done() holds; false when netMs passed first.
template <class Done>
bool waitFor(Done done, DWORD netMs = 10000, DWORD stepMs = 10)
{
    const DWORD started = GetTickCount();
    while (!done()) {
        if (GetTickCount() - started >= netMs)
            return false;
        Sleep(stepMs);
    }
    return true;
}

// As waitFor, dispatching this thread's messages between the looks, for a
// state that a window of this thread has to take part in.
template <class Done>
bool waitDispatching(Done done, DWORD netMs = 10000)
{
    return waitFor(
        [&] {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            return done();
        },
        netMs);
}
