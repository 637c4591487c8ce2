// A watcher thread for Win32 tests that make their own process show modal
// message boxes: it records every box as it appears (caption, text, owner,
// icon, buttons) and closes it with OK, so no test waits for a person.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenBox {
    std::string caption;
    std::string text;
    HWND owner = nullptr;
    bool visible = false;
    bool errorIcon = false;
    bool informationIcon = false;
    std::vector<int> buttons;  // ids of the visible buttons
};

class BoxWatcher {
public:
    BoxWatcher() : thread_([this] { watch(); }) {}
    ~BoxWatcher() { finish(); }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    // The boxes seen so far, in the order they appeared.
    std::vector<SeenBox> seen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

    // Stops watching and returns every box seen.
    std::vector<SeenBox> finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return seen();
    }

private:
    static BOOL CALLBACK findBox(HWND window, LPARAM found)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char className[16];
        if (process == GetCurrentProcessId() && GetClassNameA(window, className, sizeof className) &&
            lstrcmpA(className, "#32770") == 0) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    static BOOL CALLBACK readChild(HWND child, LPARAM context)
    {
        SeenBox& box = *reinterpret_cast<SeenBox*>(context);
        char className[16];
        GetClassNameA(child, className, sizeof className);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (lstrcmpiA(className, "Button") == 0 && IsWindowVisible(child)) {
            box.buttons.push_back(GetDlgCtrlID(child));
        } else if (lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            DWORD_PTR icon = 0;
            SendMessageTimeoutA(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
            const HICON shown = reinterpret_cast<HICON>(icon);
            box.errorIcon = shown && shown == LoadIconA(nullptr, IDI_ERROR);
            box.informationIcon = shown && shown == LoadIconA(nullptr, IDI_INFORMATION);
        }
        return TRUE;
    }

    void record(HWND window)
    {
        SeenBox box;
        box.visible = IsWindowVisible(window) != 0;
        char text[4096] = {};
        GetWindowTextA(window, text, sizeof text);
        box.caption = text;
        text[0] = '\0';
        GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
        box.text = text;
        box.owner = GetWindow(window, GW_OWNER);
        EnumChildWindows(window, readChild, reinterpret_cast<LPARAM>(&box));
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(box);
    }

    void watch()
    {
        while (!stop_) {
            HWND box = nullptr;
            EnumWindows(findBox, reinterpret_cast<LPARAM>(&box));
            if (!box) {
                Sleep(10);
                continue;
            }
            // A box is found as soon as it exists; it is read once shown.
            while (!stop_ && IsWindow(box) && !IsWindowVisible(box))
                Sleep(10);
            record(box);
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (IsWindow(box) && std::chrono::steady_clock::now() < deadline)
                Sleep(10);
            if (IsWindow(box))
                PostMessageA(box, WM_CLOSE, 0, 0);
            while (IsWindow(box))
                Sleep(10);
        }
    }

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SeenBox> seen_;
    std::thread thread_;
};
