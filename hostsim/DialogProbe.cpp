// Reading and answering dialogs of another process. Every message to the
// foreign window goes with a time-out, so a hung program cannot hang us.
#include "hostsim/DialogProbe.h"

namespace hostsim {

namespace {

// Looks at and operates dialogs that belong to other programs. findDialogWindows lists the visible
// top-level dialogs, readDialog turns one into a record of its frame and direct children, and
// answerDialog plays a list of steps joined by plus signs. They keep no state between calls, so
// each call sees the dialog as it is at that moment.
const UINT sendTimeoutMs = 3000;

// A time-out or failure gives 0, which callers cannot tell from a real answer of 0.
LRESULT sendWithTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, msg, wParam, lParam, SMTO_NORMAL, sendTimeoutMs, &result))
        return 0;
    return LRESULT(result);
}

// GetWindowText cannot fetch a control's text from another process, so the text is asked for by
// message. The text can change between the two sends, so the count copied decides the final size,
// without the terminator.
std::string windowText(HWND window)
{
    LRESULT length = sendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return std::string();
    std::string text(size_t(length) + 1, '\0');
    LRESULT got = sendWithTimeout(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(&text[0]));
    if (got < 0)
        got = 0;
    text.resize(size_t(got) < text.size() ? size_t(got) : text.size() - 1);
    return text;
}

std::string className(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool isCheckBox(HWND control)
{
    if (className(control) != "Button")
        return false;
    // The low style bits hold one button type as a number, not separate flags, so the masked value
    // is compared whole.
    LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

BOOL CALLBACK collectDialog(HWND window, LPARAM list)
{
    if (IsWindowVisible(window) && className(window) == "#32770")
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::string iconName(HICON icon)
{
    if (!icon)
        return std::string();
    struct Known {
        LPCSTR id;
        const char* name;
    };
    const Known known[] = {
        {IDI_HAND, "error"},
        {IDI_ASTERISK, "information"},
        {IDI_EXCLAMATION, "warning"},
        {IDI_QUESTION, "question"},
    };
    for (const Known& k : known)
        if (LoadIconA(nullptr, k.id) == icon)
            return k.name;
    return "other";
}

HWND firstCheckBox(HWND dialog)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (isCheckBox(c))
            return c;
    return nullptr;
}

// A dialog without that button gets the command as if it had been pressed; this is posted, so
// nothing waits for it.
void clickButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (button)
        sendWithTimeout(button, BM_CLICK, 0, 0);
    else
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

}  // namespace

std::vector<HWND> findDialogWindows()
{
    std::vector<HWND> found;
    EnumWindows(collectDialog, LPARAM(&found));
    return found;
}

DialogRecord readDialog(HWND dialog, HWND reference, const std::string& owner)
{
    DialogRecord record;
    record.owner = owner;
    char title[1024] = {};
    GetWindowTextA(dialog, title, sizeof title);
    record.title = title;
    // Without a reference, ref stays all zero and the position is in screen coordinates; with
    // box.left 340 and ref.left 300, x is 40.
    RECT box{}, ref{};
    GetWindowRect(dialog, &box);
    if (reference)
        GetWindowRect(reference, &ref);
    record.x = box.left - ref.left;
    record.y = box.top - ref.top;
    record.width = box.right - box.left;
    record.height = box.bottom - box.top;
    // Decided before the loop, since only a msgbox has its icon read there.
    record.kind = GetDlgItem(dialog, 0xFFFF) ? "msgbox" : "dialog";
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        ControlRecord control;
        control.id = GetDlgCtrlID(c);
        control.className = className(c);
        control.style = DWORD(GetWindowLongA(c, GWL_STYLE));
        bool isIcon = control.className == "Static" && (control.style & SS_TYPEMASK) == SS_ICON;
        if (isIcon) {
            if (record.kind == "msgbox")
                record.icon = iconName(HICON(sendWithTimeout(c, STM_GETICON, 0, 0)));
        } else {
            control.text = windowText(c);
        }
        if (isCheckBox(c))
            control.check = int32_t(sendWithTimeout(c, BM_GETCHECK, 0, 0));
        if (control.id == 0xFFFF && control.className == "Static")
            record.text = control.text;
        record.controls.push_back(control);
    }
    return record;
}

bool answerDialog(HWND dialog, const std::string& answer)
{
    size_t from = 0;
    // For tick+ok the first pass takes tick and sets from to 5, the second takes ok and sets it to
    // 8, past the size of 7. Steps already done stay done when a later one returns false.
    while (from <= answer.size()) {
        size_t plus = answer.find('+', from);
        std::string step = answer.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        from = plus == std::string::npos ? answer.size() + 1 : plus + 1;
        if (step == "ok") {
            clickButton(dialog, IDOK);
        } else if (step == "cancel") {
            clickButton(dialog, IDCANCEL);
        } else if (step == "close") {
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (step == "tick" || step == "untick" || step == "toggle") {
            HWND box = firstCheckBox(dialog);
            if (!box)
                return false;
            LRESULT state = sendWithTimeout(box, BM_GETCHECK, 0, 0);
            // tick and untick click only when the box is not already in the wanted state; toggle
            // clicks regardless.
            bool click = step == "toggle" || (step == "tick" ? state != BST_CHECKED : state != BST_UNCHECKED);
            if (click)
                sendWithTimeout(box, BM_CLICK, 0, 0);
        } else if (step == "leave" || step.empty()) {
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace hostsim
