// The settings dialog: loads "ProcessOutOfQuote" from the settings file beside
// the tool, lets the user change it, and stores it again at OK.
#include "settings/SettingsDialog_win32.h"

// The one include from here up into app/. DialogBoxParamA hands the
// procedure nothing but the value it was given, and the procedure has no
// other way to reach the run whose option the dialog shows and sets: so the
// run itself travels through lParam, and every message goes to its
// onSettingsMessage. That operation is inline, so this library still links
// without app/.
#include "app/ToolRun_win32.h"
#include "res/Caption.h"
#include "res/ResourceIds.h"
#include "settings/SettingsRules.h"

ToolRun* dialogRun;
char settingsFilePath[MAX_PATH];

namespace {

const char settingsSection[] = "Option";
const char settingsKey[] = "ProcessOutOfQuote";

// AnimateWindow shows or hides the window itself, which sends WM_SHOWWINDOW
// again; the dialog animates on WM_SHOWWINDOW, so without this mark every
// animation would start another one inside it (Wine goes some sixty levels
// deep and leaves the dialog unpainted).
BYTE animationRunning;

typedef BOOL(WINAPI* AnimateWindowFunction)(HWND, DWORD, DWORD);

void initialise(HWND window, HWND owner, BYTE& processOutOfQuote)
{
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_QUENWICK));
    SetClassLongA(window, GCL_HICON, static_cast<LONG>(reinterpret_cast<LONG_PTR>(icon)));
    centerOverWindow(window, owner, TRUE);

    DWORD length = GetModuleFileNameA(nullptr, settingsFilePath, MAX_PATH);
    if (settingsPathFromModulePath(settingsFilePath, length, MAX_PATH)) {
        UINT stored = GetPrivateProfileIntA(settingsSection, settingsKey,
                                            processOutOfQuote ? 1 : 0, settingsFilePath);
        processOutOfQuote = stored != 0 ? 1 : 0;
    }
    CheckDlgButton(window, IDC_PROCESS_OUT_OF_QUOTE,
                   processOutOfQuote ? BST_CHECKED : BST_UNCHECKED);
}

// The dialog shrinks away before EndDialog, which is where the modal loop
// would enable the editor again. A window that disappears while its owner is
// still disabled hands the activation to whatever window comes next, often
// another program's, so the editor is enabled first and takes it back.
void hideAnimated(HWND window)
{
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner)
        EnableWindow(owner, TRUE);
    animateIfAvailable(window, 120, AW_HIDE | AW_CENTER);
}

void accept(HWND window, BYTE& processOutOfQuote)
{
    processOutOfQuote = IsDlgButtonChecked(window, IDC_PROCESS_OUT_OF_QUOTE) == BST_CHECKED ? 1 : 0;
    // Without a path of our own there is no file to write; the choice still
    // applies to this run.
    if (settingsFilePath[0])
        WritePrivateProfileStringA(settingsSection, settingsKey,
                                   processOutOfQuote ? "1" : "0", settingsFilePath);
    hideAnimated(window);
}

} // namespace

void centerOverWindow(HWND window, HWND reference, BOOL oneThird)
{
    RECT own;
    GetWindowRect(window, &own);
    RECT area;
    if (reference)
        GetWindowRect(reference, &area);
    else
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const long width = own.right - own.left;
    const long height = own.bottom - own.top;
    WindowOrigin origin = centeredOrigin(area.left, area.top, area.right, area.bottom,
                                         width, height, oneThird != FALSE);
    MoveWindow(window, origin.x, origin.y, width, height, FALSE);
}

void animateIfAvailable(HWND window, DWORD milliseconds, DWORD flags)
{
    if (animationRunning)
        return;
    // Looked up at every use: the Windows 95 family's first user32 lacks it.
    HMODULE user32 = GetModuleHandleA("user32");
    if (!user32)
        return;
    AnimateWindowFunction animate =
        reinterpret_cast<AnimateWindowFunction>(reinterpret_cast<void*>(GetProcAddress(user32, "AnimateWindow")));
    if (!animate)
        return;
    animationRunning = 1;
    animate(window, milliseconds, flags);
    animationRunning = 0;
}

INT_PTR CALLBACK settingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        dialogRun = reinterpret_cast<ToolRun*>(lParam);
    // The few messages before WM_INITDIALOG (font, size) need no run.
    if (!dialogRun)
        return FALSE;
    INT_PTR result = dialogRun->onSettingsMessage(window, message, wParam, lParam);
    if (result == 1 || result == 2)
        EndDialog(window, result);
    // The default processing runs for every message, WM_INITDIALOG included.
    return FALSE;
}

INT_PTR answerSettingsMessage(HWND window, UINT code, WPARAM wParam, HWND owner,
                              BYTE& processOutOfQuote)
{
    switch (code) {
    case WM_INITDIALOG:
        initialise(window, owner, processOutOfQuote);
        return 0;
    case WM_SHOWWINDOW:
        animateIfAvailable(window, 120, AW_ACTIVATE | AW_CENTER);
        return 0;
    case WM_CLOSE:
        hideAnimated(window);
        return 2;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            accept(window, processOutOfQuote);
            return 1;
        case IDCANCEL:
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        return 0;
    }
    return 0;
}

INT_PTR showSettingsDialog(HINSTANCE instance, HWND owner, ToolRun* run)
{
    INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETTINGS), owner,
                                     settingsDialogProc, reinterpret_cast<LPARAM>(run));
    if (result == -1) {
        MessageBoxA(owner, "ダイアログの起動に失敗しました。", toolCaption,
                    MB_OK | MB_ICONINFORMATION);
        return 2;
    }
    return result;
}
