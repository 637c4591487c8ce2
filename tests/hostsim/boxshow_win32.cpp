// A stand-in for a program run beside the host simulator in the driver's
// tests: it shows a dialog or message boxes over the host (or with no
// owner), talks to the host's pane, and ends with an exit code that tells
// how they were answered. Usage: boxshow MODE [ARGS]; see main below.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostsim/HostProtocol.h"

namespace {

int checkedAtEnd = 0;

std::vector<std::string> arguments()
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (const char* p = GetCommandLineA(); *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += *p;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

HWND hostWindow()
{
    HWND w = GetForegroundWindow();
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::string(name) == hostprotocol::mainWindowClass)
        return w;
    return FindWindowA(hostprotocol::mainWindowClass, nullptr);
}

// Horizontally centred over the owner, at a third of the free height.
void placeOverOwner(HWND dialog)
{
    HWND owner = GetWindow(dialog, GW_OWNER);
    RECT own{}, box{};
    GetWindowRect(owner, &own);
    GetWindowRect(dialog, &box);
    int w = box.right - box.left, h = box.bottom - box.top;
    MoveWindow(dialog, own.left + (own.right - own.left - w) / 2, own.top + (own.bottom - own.top - h) / 3,
               w, h, FALSE);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        placeOverOwner(dialog);
        CheckDlgButton(dialog, 1003, lParam ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            checkedAtEnd = IsDlgButtonChecked(dialog, 1003) == BST_CHECKED;
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    case WM_CLOSE:
        checkedAtEnd = IsDlgButtonChecked(dialog, 1003) == BST_CHECKED;
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

DWORD showDialog(int initial)
{
    INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), hostWindow(), dialogProc,
                                LPARAM(initial));
    return DWORD(r) | DWORD(checkedAtEnd) << 8;
}

DWORD ownedBox()
{
    return DWORD(MessageBoxA(hostWindow(), "ホストの上のメッセージです。", "Quenwick", MB_OK | MB_ICONERROR));
}

DWORD unownedBox()
{
    return DWORD(MessageBoxA(nullptr, "持ち主のないメッセージです。", "Quenwick",
                             MB_OKCANCEL | MB_ICONINFORMATION));
}

void talkToPane()
{
    HWND pane = FindWindowExA(hostWindow(), nullptr, hostprotocol::paneClass, nullptr);
    LRESULT length = SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0);
    std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
    SendMessageA(pane, WM_GETTEXT, WPARAM(text.size()), LPARAM(&text[0]));
    DWORD start = 0, end = 0;
    SendMessageA(pane, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    SendMessageA(pane, EM_SETSEL, 0, 4);
    SendMessageA(pane, EM_REPLACESEL, 0, LPARAM("ソース"));
}

}  // namespace

// Modes and exit codes:
//   dialog 0|1  the dialog over the host, check box as given: result | ticked << 8
//   msgbox      an error box over the host: its result
//   unowned     an OK/Cancel box without owner: its result
//   exit HEX    writes its command line to cmdline.txt and exits with HEX
//   sequence    pane messages, dialog, box over the host, unowned box:
//               dialog | box << 16 | unowned << 24
int main()
{
    std::vector<std::string> args = arguments();
    std::string mode = args.size() > 1 ? args[1] : "";
    if (mode == "dialog")
        return int(showDialog(args.size() > 2 && args[2] == "1"));
    if (mode == "msgbox")
        return int(ownedBox());
    if (mode == "unowned")
        return int(unownedBox());
    if (mode == "exit") {
        FILE* f = std::fopen("cmdline.txt", "wb");
        if (f) {
            std::fputs(GetCommandLineA(), f);
            std::fclose(f);
        }
        return int(std::strtoul(args.back().c_str(), nullptr, 16));
    }
    if (mode == "sequence") {
        talkToPane();
        DWORD dialog = showDialog(0);
        DWORD box = ownedBox();
        DWORD unowned = unownedBox();
        return int(dialog | box << 16 | unowned << 24);
    }
    return 0x7F;
}
