// The in-process stand-ins for the host's windows; see fake_host_win32.h.
#include "fake_host_win32.h"

#include <algorithm>
#include <cstring>

#include "base/Handles_win32.h"
#include "hostsim/HostProtocol.h"

namespace {

// Window procedures that stand in for a host's main window and text panes inside the test process.
// A window's user data points to its FakeMain or FakePane, where the procedure logs the messages
// it handles and finds the settings that bend its replies. Pane messages work on the simulator's
// document, while the main window's two exchange messages move text through a named file mapping
// that the sender has already created. Register the classes first, then create the main window,
// then the pane as its child.
const char paneClass[] = "QuenwickFakePane";
const char mainClass[] = "QuenwickFakeMain";

LRESULT CALLBACK paneProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    FakePane* pane = reinterpret_cast<FakePane*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages sent during CreateWindowExA arrive before the user data is set, so they take the
    // default path unlogged.
    if (!pane)
        return DefWindowProcA(window, msg, wParam, lParam);
    hostsim::Document& doc = pane->doc;
    const hostsim::Selection& sel = doc.pane[0];
    switch (msg) {
    case WM_GETTEXTLENGTH:
        pane->log.push_back({msg, wParam, lParam});
        return pane->lengthFixed ? *pane->lengthFixed : doc.length();
    case WM_GETTEXT: {
        pane->log.push_back({msg, wParam, lParam});
        // Without this, wParam - 1 would wrap round to a huge count.
        if (wParam == 0)
            return 0;
        const size_t copied = hostsim::getTextCount(doc.text(), wParam - 1, 0);
        char* into = reinterpret_cast<char*>(lParam);
        doc.text().copy(0, copied, into);
        into[copied] = 0;
        // Only the count is bent: with 100 bytes copied and getTextLie 50 the reply is 150. A
        // getTextFixed value wins over the lie.
        return pane->getTextFixed ? *pane->getTextFixed : static_cast<LRESULT>(copied) + pane->getTextLie;
    }
    case EM_GETSEL: {
        pane->log.push_back({msg, wParam, lParam});
        // A fixed reply leaves the document's selection alone, so a later clear or replace still
        // acts on the real one.
        const DWORD s = pane->getSelFixed ? pane->getSelFixed->start : DWORD(sel.start());
        const DWORD e = pane->getSelFixed ? pane->getSelFixed->end : DWORD(sel.end());
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = s;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = e;
        // The result keeps only the low 16 bits of each end, so 70000 comes back as 4464; the full
        // values go through the pointers.
        return MAKELRESULT(s, e);
    }
    case EM_SETSEL:
        pane->log.push_back({msg, wParam, lParam});
        doc.select(0, static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
        return 0;
    case WM_CLEAR:
        pane->log.push_back({msg, wParam, lParam});
        doc.clearSelection(0);
        return 0;
    case EM_UNDO:
        pane->log.push_back({msg, wParam, lParam});
        return doc.undo(0) ? 1 : 0;
    case EM_REPLACESEL:
        pane->log.push_back({msg, wParam, lParam});
        doc.replaceSelection(0, reinterpret_cast<const char*>(lParam), wParam != 0);
        return 0;
    case EM_LINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE:
    case EM_LINEINDEX:
        pane->log.push_back({msg, wParam, lParam});
        return 0;
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

// Answers one exchange message: a put copies lParam bytes out of the block, a get copies text into
// it. Returns 1 once the text has moved and 0 if the block can't be opened or mapped.
LRESULT exchange(FakeMain& main, bool put, WPARAM scope, LPARAM lParam)
{
    using hostsim::Exchange;
    if (main.exchange == Exchange::Off)
        return DefWindowProcA(main.window, put ? hostprotocol::exchangePutMessage : hostprotocol::exchangeGetMessage, scope, lParam);
    if (main.exchange == Exchange::Zero)
        return 0;
    main.blockName = hostprotocol::blockName(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(main.window)));
    const MappingHandle block(OpenFileMappingA(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, main.blockName.c_str()));
    if (!block.valid())
        return 0;
    const MappedView mapped(block, FILE_MAP_WRITE | FILE_MAP_READ);
    char* view = mapped.bytes();
    if (!view)
        return 0;
    main.blockSize = mapped.size();
    // A negative exchangeExtra counts as 0, as the cast would otherwise make it enormous.
    const size_t extra = static_cast<size_t>(std::max(main.exchangeExtra, 0));
    if (put) {
        main.received.assign(view, static_cast<size_t>(lParam));
        // The min keeps the subtraction from wrapping: 3 bytes received with an extra of 5 leaves
        // an empty string.
        if (main.exchange == Exchange::ShortPut)
            main.received.resize(main.received.size() - std::min(main.received.size(), extra));
    } else {
        const hostsim::Selection& sel = main.pane->doc.pane[0];
        // A nonzero scope asks for the selection only, zero for the whole text.
        std::string text = scope ? main.pane->doc.text().substr(size_t(sel.start()), size_t(sel.end() - sel.start()))
                                 : main.pane->text();
        if (main.exchange == Exchange::Overwrite)
            text += std::string(extra, '#');
        if (main.exchange == Exchange::ShortGet)
            text.resize(text.size() - std::min(text.size(), extra));
        // No terminator is written, and the block must have room for the extra bytes too.
        std::memcpy(view, text.data(), text.size());
    }
    return 1;
}

LRESULT CALLBACK mainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    FakeMain* main = reinterpret_cast<FakeMain*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages below 0x8000 (WM_APP) stay out of the log, so a test can take an empty log to mean
    // that no exchange was tried.
    if (!main || msg < 0x8000)
        return DefWindowProcA(window, msg, wParam, lParam);
    main->log.push_back({msg, wParam, lParam});
    switch (msg) {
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

// A repeated call is harmless: registering a name again fails and leaves the first class in place.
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

// The window keeps the address of main, which must therefore stay put and outlive the window.
HWND createFakeMain(FakeMain& main)
{
    main.window = CreateWindowExA(0, mainClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(main.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&main));
    return main.window;
}

// As a WS_CHILD window it needs a valid parent and is destroyed along with it; pane must live
// until then.
HWND createFakePane(FakePane& pane, HWND parent)
{
    pane.window = CreateWindowExA(0, paneClass, "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(pane.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pane));
    return pane.window;
}
