// The in-process stand-ins for the host's windows; see fake_host_win32.h.
#include "fake_host_win32.h"

#include <algorithm>
#include <cstring>

#include "hostsim/HostProtocol.h"

namespace {

const char paneClass[] = "QuenwickFakePane";
const char mainClass[] = "QuenwickFakeMain";

LRESULT CALLBACK paneProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    FakePane* pane = reinterpret_cast<FakePane*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!pane)
        return DefWindowProcA(window, msg, wParam, lParam);
    const DWORD length = static_cast<DWORD>(pane->text.size());
    const DWORD start = std::min(std::min(pane->anchor, pane->caret), length);
    const DWORD end = std::min(std::max(pane->anchor, pane->caret), length);
    switch (msg) {
    case WM_GETTEXTLENGTH:
        pane->log.push_back({msg, wParam, lParam});
        return pane->lengthFixed ? pane->lengthReply : static_cast<LRESULT>(length);
    case WM_GETTEXT: {
        pane->log.push_back({msg, wParam, lParam});
        if (wParam == 0)
            return 0;
        const DWORD copied = std::min<DWORD>(static_cast<DWORD>(wParam) - 1, length);
        char* into = reinterpret_cast<char*>(lParam);
        std::memcpy(into, pane->text.data(), copied);
        into[copied] = 0;
        return pane->getTextFixed ? pane->getTextReply : static_cast<LRESULT>(copied) + pane->getTextExtra;
    }
    case EM_GETSEL: {
        pane->log.push_back({msg, wParam, lParam});
        const DWORD s = pane->selFixed ? pane->selStart : start;
        const DWORD e = pane->selFixed ? pane->selEnd : end;
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = s;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = e;
        return MAKELRESULT(s, e);
    }
    case EM_SETSEL: {
        pane->log.push_back({msg, wParam, lParam});
        LONG a = static_cast<LONG>(wParam), c = static_cast<LONG>(lParam);
        if (a == 0 && c == -1) {
            pane->anchor = 0;
            pane->caret = length;
            return 0;
        }
        auto clamp = [&](LONG v) { return v < 0 ? length : std::min<DWORD>(static_cast<DWORD>(v), length); };
        pane->anchor = clamp(a);
        pane->caret = clamp(c);
        return 0;
    }
    case WM_CLEAR:
        pane->log.push_back({msg, wParam, lParam});
        if (end > start) {
            pane->undoStack.push_back(pane->text);
            pane->text.erase(start, end - start);
            pane->anchor = pane->caret = start;
        }
        return 0;
    case EM_UNDO:
        pane->log.push_back({msg, wParam, lParam});
        if (pane->undoStack.empty())
            return 0;
        pane->text = pane->undoStack.back();
        pane->undoStack.pop_back();
        return 1;
    case EM_REPLACESEL: {
        pane->log.push_back({msg, wParam, lParam});
        const char* text = reinterpret_cast<const char*>(lParam);
        pane->text.replace(start, end - start, text);
        pane->anchor = pane->caret = start + static_cast<DWORD>(std::strlen(text));
        return 0;
    }
    case EM_LINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE:
    case EM_LINEINDEX:
        pane->log.push_back({msg, wParam, lParam});
        return 0;
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

LRESULT exchange(FakeMain& main, bool put, WPARAM scope, LPARAM lParam)
{
    if (main.exchange == FakeExchange::Off)
        return DefWindowProcA(main.window, put ? hostprotocol::exchangePutMessage : hostprotocol::exchangeGetMessage, scope, lParam);
    if (main.exchange == FakeExchange::Zero)
        return 0;
    main.blockName = hostprotocol::blockName(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(main.window)));
    HANDLE block = OpenFileMappingA(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, main.blockName.c_str());
    if (!block)
        return 0;
    char* view = static_cast<char*>(MapViewOfFile(block, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, 0));
    if (!view) {
        CloseHandle(block);
        return 0;
    }
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(view, &info, sizeof info);
    main.blockSize = info.RegionSize;
    FakePane& pane = *main.pane;
    if (put) {
        main.received.assign(view, static_cast<size_t>(lParam));
    } else {
        const DWORD start = std::min(pane.anchor, pane.caret), end = std::max(pane.anchor, pane.caret);
        std::string text = scope ? pane.text.substr(start, end - start) : pane.text;
        if (main.exchange == FakeExchange::Overwrite)
            text += std::string(main.overwrite, '#');
        std::memcpy(view, text.data(), text.size());
    }
    UnmapViewOfFile(view);
    CloseHandle(block);
    return 1;
}

LRESULT CALLBACK mainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    FakeMain* main = reinterpret_cast<FakeMain*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!main || msg < 0x8000)
        return DefWindowProcA(window, msg, wParam, lParam);
    main->log.push_back({msg, wParam, lParam});
    switch (msg) {
    case hostprotocol::selectionModeMessage:
        return main->selectionModeReply;
    case hostprotocol::exchangeGetMessage:
        return exchange(*main, false, wParam, lParam);
    case hostprotocol::exchangePutMessage:
        return exchange(*main, true, wParam, lParam);
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

}  // namespace

size_t FakePane::count(UINT msg) const
{
    return std::count_if(log.begin(), log.end(), [msg](const FakeMessage& m) { return m.msg == msg; });
}

size_t FakeMain::count(UINT msg) const
{
    return std::count_if(log.begin(), log.end(), [msg](const FakeMessage& m) { return m.msg == msg; });
}

void registerFakeClasses()
{
    WNDCLASSA pane{};
    pane.lpfnWndProc = paneProc;
    pane.hInstance = GetModuleHandleA(nullptr);
    pane.lpszClassName = paneClass;
    RegisterClassA(&pane);
    WNDCLASSA main{};
    main.lpfnWndProc = mainProc;
    main.hInstance = GetModuleHandleA(nullptr);
    main.lpszClassName = mainClass;
    RegisterClassA(&main);
}

HWND createFakeMain(FakeMain& main)
{
    main.window = CreateWindowExA(0, mainClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(main.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&main));
    return main.window;
}

HWND createFakePane(FakePane& pane, HWND parent)
{
    pane.window = CreateWindowExA(0, paneClass, "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(pane.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pane));
    return pane.window;
}
