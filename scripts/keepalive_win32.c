/* Keeps the Wine virtual desktop alive for a whole test run: the desktop
   process ends about a second after its last window, and starting it again
   costs that second in every test. A hidden window is enough. It also keeps
   the desktop and the services from being started by a test process, whose
   output pipe they would inherit and hold open. With a file name as its
   argument it creates that file once its window (and so the desktop) is up. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmd, int show)
{
    (void)prev; (void)cmd; (void)show;
    WNDCLASSA wc = {0};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "QuenwickKeepAlive";
    RegisterClassA(&wc);
    CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, instance, NULL);
    if (__argc > 1) {
        HANDLE up = CreateFileA(__argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (up != INVALID_HANDLE_VALUE)
            CloseHandle(up);
    }
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
