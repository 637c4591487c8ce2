// Reading and answering dialogs of another process. Every message to the
// foreign window goes with a time-out, so a hung program cannot hang us.
#include "hostsim/DialogProbe_win32.h"

namespace hostsim {

namespace {

const UINT sendTimeoutMs = 3000;

LRESULT sendWithTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, msg, wParam, lParam, SMTO_NORMAL, sendTimeoutMs, &result))
        return 0;
    return LRESULT(result);
}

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

// 32-bit pixels of a screen rectangle, or of an icon drawn on a plain
// background of the given colour.
std::vector<DWORD> pixels(const RECT& r, HICON icon, COLORREF background)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<DWORD> bits;
    if (w <= 0 || h <= 0)
        return bits;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = w;
    header.bmiHeader.biHeight = -h;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    void* data = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &header, DIB_RGB_COLORS, &data, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (icon) {
            RECT all = {0, 0, w, h};
            HBRUSH brush = CreateSolidBrush(background);
            FillRect(memory, &all, brush);
            DeleteObject(brush);
            DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        } else {
            BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        }
        GdiFlush();
        const DWORD* px = static_cast<const DWORD*>(data);
        bits.assign(px, px + size_t(w) * size_t(h));
        for (DWORD& p : bits)
            p &= 0xFFFFFF;
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bits;
}

// Whether the rectangle (screen coordinates) shows the control or its own
// window at its corners and centre, not a window lying over it.
bool inFront(HWND control, const RECT& r)
{
    const HWND own = GetAncestor(control, GA_ROOT);
    const POINT points[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1},
                            {r.right - 1, r.bottom - 1}, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
    for (POINT p : points) {
        const HWND at = WindowFromPoint(p);
        if (at != control && GetAncestor(at, GA_ROOT) != own)
            return false;
    }
    return true;
}

// Which system icon an icon static shows. The icon handle belongs to the
// other process and cannot be read here, so its picture on the screen is
// compared with each system icon. The picture is there once the box has
// painted and nothing lies over it: a box without an owner may appear
// behind a window whose activation was still on its way, so a covered box
// is raised (not activated) first. Looking ends with the picture found or
// the box gone; the time limit is a net for a box that never shows a known
// icon, not a guess at how fast the machine paints.
std::string iconName(HWND iconControl)
{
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
    const DWORD netMs = 10000;
    const DWORD started = GetTickCount();
    RECT r = {0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
    while (IsWindow(iconControl)) {
        POINT origin = {0, 0};
        ClientToScreen(iconControl, &origin);
        OffsetRect(&r, origin.x - r.left, origin.y - r.top);
        if (!inFront(iconControl, r)) {
            SetWindowPos(GetAncestor(iconControl, GA_ROOT), HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        } else {
            std::vector<DWORD> shown = pixels(r, nullptr, 0);
            if (shown.empty())
                return std::string();
            DWORD corner = shown[0];
            COLORREF background = RGB((corner >> 16) & 0xFF, (corner >> 8) & 0xFF, corner & 0xFF);
            for (const Known& k : known)
                if (pixels(r, LoadIconA(nullptr, k.id), background) == shown)
                    return k.name;
        }
        if (GetTickCount() - started > netMs)
            return "other";
        Sleep(20);
    }
    return std::string();
}

// A message box holds its text in the static 0xFFFF, and besides that only
// statics (the icon) and push buttons.
bool looksLikeMessageBox(HWND dialog)
{
    bool text = false;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::string name = className(c);
        LONG type = GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
        if (name == "Static") {
            text = text || (GetDlgCtrlID(c) & 0xFFFF) == 0xFFFF;
        } else if (name != "Button" || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)) {
            return false;
        }
    }
    return text;
}

HWND firstCheckBox(HWND dialog)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (isCheckBox(c))
            return c;
    return nullptr;
}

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
    RECT box{}, ref{};
    GetWindowRect(dialog, &box);
    if (reference)
        GetWindowRect(reference, &ref);
    record.x = box.left - ref.left;
    record.y = box.top - ref.top;
    record.width = box.right - box.left;
    record.height = box.bottom - box.top;
    record.kind = looksLikeMessageBox(dialog) ? "msgbox" : "dialog";
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        ControlRecord control;
        control.id = GetDlgCtrlID(c);
        control.className = className(c);
        control.style = DWORD(GetWindowLongA(c, GWL_STYLE));
        bool isIcon = control.className == "Static" && (control.style & SS_TYPEMASK) == SS_ICON;
        if (isIcon) {
            if (record.kind == "msgbox" && sendWithTimeout(c, STM_GETICON, 0, 0))
                record.icon = iconName(c);
        } else {
            control.text = windowText(c);
        }
        if (isCheckBox(c))
            control.check = int32_t(sendWithTimeout(c, BM_GETCHECK, 0, 0));
        if (record.kind == "msgbox" && (control.id & 0xFFFF) == 0xFFFF && control.className == "Static")
            record.text = control.text;
        record.controls.push_back(control);
    }
    return record;
}

bool answerDialog(HWND dialog, const std::string& answer)
{
    size_t from = 0;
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
