// The host simulator: a stand-in for the host editor that the tool attaches
// to. It shows the windows the tool looks for, answers the edit-control and
// private messages on a text kept as cp932 bytes, logs what it receives,
// answers the dialogs and message boxes shown over it, and writes its state
// for the test at the end. Usage: hostsim.exe SCENARIO-FILE
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostsim/DialogProbe_win32.h"
#include "hostsim/HostScenario.h"
#include "hostsim/Screenshot_win32.h"

namespace {

using namespace hostsim;

const UINT msgActivePane = 0x8192;
const UINT msgSelectionMode = 0x8195;
const UINT msgExchangeGet = 0x819A;
const UINT msgExchangePut = 0x819B;

const UINT_PTR timerReady = 1, timerPanes = 2, timerDialogs = 3, timerLifetime = 4;

struct Pane {
    HWND window = nullptr;
    int32_t anchor = 0, caret = 0, topLine = 0;
    int32_t start() const { return std::min(anchor, caret); }
    int32_t end() const { return std::max(anchor, caret); }
    bool hasSelection() const { return anchor != caret; }
};

// One undoable change: at pos, `inserted` bytes replaced `removed`.
struct UndoRecord {
    int32_t pos;
    std::string removed;
    int32_t inserted;
};

struct InfoSlot {
    const char* className;
    HWND window;
    std::string text;
};

struct WatchedDialog {
    HWND window;
    DWORD seenAt;
    size_t record;
    bool answered;
};

Scenario scenario;
std::string text;  // the document both panes show
Pane panes[2];
std::vector<UndoRecord> undoStack;
std::vector<LogEntry> messageLog;
std::vector<DialogRecord> dialogsSeen;
std::vector<WatchedDialog> watched;
size_t answersUsed = 0;
InfoSlot infoSlots[3] = {{"TEdit", nullptr, ""},
                         {"TTeraPadExeName", nullptr, ""},
                         {"TTeraPadIniFilePath", nullptr, ""}};
HWND mainWindow = nullptr;
HWND oniWindow = nullptr;
HINSTANCE instance = nullptr;
HANDLE readyEvent = nullptr;
HANDLE squatMapping = nullptr;
HFONT textFont = nullptr;
UINT msgDump = 0, msgFinish = 0, msgClearLog = 0;
bool stateWritten = false;
int32_t loggedCount = 0;
int32_t getTextCount = 0;
int32_t lostMessages = 0;
std::string currentNote;

// Wine answers a cross-process WM_GETTEXTLENGTH by sending it here and then
// WM_GETTEXT(reply + 1) of its own, from whose text it takes the length it
// hands back. That WM_GETTEXT is expected right after the length.
struct {
    bool pending = false;
    HWND window = nullptr;
    LRESULT length = 0;
} hiddenText;

int32_t length() { return int32_t(text.size()); }

bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool isTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// How many bytes of s (from its start) fit into max without cutting a
// double-byte character.
size_t wholeCharacters(const char* s, size_t size, size_t max)
{
    size_t i = 0;
    while (i < size) {
        size_t step = isLeadByte((unsigned char)s[i]) && i + 1 < size && isTrailByte((unsigned char)s[i + 1]) ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    return i;
}

int32_t clampPosition(int32_t pos) { return std::max(0, std::min(pos, length())); }

void repaintPanes()
{
    for (Pane& p : panes)
        if (p.window)
            InvalidateRect(p.window, nullptr, TRUE);
}

// Replaces `count` bytes at pos; the positions of the panes other than
// `editor` move with the text.
void editText(int32_t pos, int32_t count, const std::string& insert, int editor)
{
    text.replace(size_t(pos), size_t(count), insert);
    int32_t delta = int32_t(insert.size()) - count;
    for (int i = 0; i < 2; ++i) {
        if (i == editor)
            continue;
        for (int32_t* at : {&panes[i].anchor, &panes[i].caret}) {
            if (*at >= pos + count)
                *at += delta;
            else if (*at > pos)
                *at = pos;
            *at = clampPosition(*at);
        }
    }
    repaintPanes();
}

std::vector<int32_t> lineStarts()
{
    std::vector<int32_t> starts{0};
    for (int32_t i = 0; i < length(); ++i)
        if (text[size_t(i)] == '\n')
            starts.push_back(i + 1);
    return starts;
}

int32_t lineOf(int32_t pos)
{
    std::vector<int32_t> starts = lineStarts();
    return int32_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}

void applyTextChange()
{
    text = scenario.changeText;
    undoStack.clear();
    for (Pane& p : panes) {
        p.anchor = clampPosition(p.anchor);
        p.caret = clampPosition(p.caret);
    }
    repaintPanes();
}

bool isPointerParameterMessage(UINT msg, bool wParam)
{
    if (msg == EM_GETSEL)
        return true;
    return !wParam && (msg == WM_GETTEXT || msg == EM_REPLACESEL || msg == WM_SETTEXT);
}

// QueryPerformanceCounter in microseconds: one clock for every process, so
// the log lines up with the times taken by whoever started the tool.
int64_t microsecondsNow()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

int64_t handlerUs = 0;  // inside the handlers of logged() since the last clear

// Runs handler(hidden) for one interface message and logs it.
template <typename Handler>
LRESULT logged(const char* name, HWND window, UINT msg, WPARAM wParam, LPARAM lParam, Handler handler)
{
    bool hidden = hiddenText.pending && msg == WM_GETTEXT && window == hiddenText.window &&
                  wParam == WPARAM(hiddenText.length + 1);
    hiddenText.pending = false;
    LogEntry entry;
    entry.window = name;
    entry.msg = msg;
    entry.wParam = isPointerParameterMessage(msg, true) ? (wParam ? 1 : 0) : int32_t(wParam);
    entry.lParam = isPointerParameterMessage(msg, false) ? (lParam ? 1 : 0) : int32_t(lParam);
    if ((msg == EM_REPLACESEL || msg == WM_SETTEXT) && lParam) {
        entry.hasText = true;
        entry.text = reinterpret_cast<const char*>(lParam);
    }
    currentNote.clear();
    entry.enteredUs = microsecondsNow();
    LRESULT result = handler(hidden);
    entry.returnedUs = microsecondsNow();
    handlerUs += entry.returnedUs - entry.enteredUs;
    entry.result = int32_t(result);
    entry.note = currentNote;
    if (hidden) {
        if (scenario.logHidden) {
            entry.note = "hidden";
            messageLog.push_back(entry);
        }
        return result;
    }
    messageLog.push_back(entry);
    if (msg == WM_GETTEXTLENGTH) {
        hiddenText.pending = true;
        hiddenText.window = window;
        hiddenText.length = result;
    }
    ++loggedCount;
    if (scenario.changeAfter > 0 && loggedCount == scenario.changeAfter)
        applyTextChange();
    return result;
}

// The answer to Wine's own WM_GETTEXT: exactly as many bytes as the length
// just reported (padded with blanks when that length is a lie upwards), so
// the length reaches the caller as it was given.
LRESULT hiddenGetText(const std::string& source, WPARAM wParam, LPARAM lParam)
{
    if (!wParam || !lParam)
        return 0;
    size_t n = std::min(size_t(hiddenText.length < 0 ? 0 : hiddenText.length), size_t(wParam) - 1);
    std::string reply = source.substr(0, n);
    reply.resize(n, ' ');
    char* out = reinterpret_cast<char*>(lParam);
    std::memcpy(out, reply.data(), n);
    out[n] = 0;
    return LRESULT(n);
}

LRESULT paneMessage(int index, HWND window, UINT msg, WPARAM wParam, LPARAM lParam, bool hidden)
{
    Pane& pane = panes[index];
    switch (msg) {
    case WM_GETTEXTLENGTH:
        return length() + scenario.lengthLie;
    case WM_GETTEXT: {
        if (hidden)
            return hiddenGetText(text, wParam, lParam);
        ++getTextCount;
        if (!wParam || !lParam)
            return 0;
        size_t n = std::min(size_t(wParam) - 1, text.size());
        if (scenario.getTextMax && n > scenario.getTextMax)
            n = wholeCharacters(text.data(), text.size(), scenario.getTextMax);
        if (scenario.getTextEmptyFrom > 0 && getTextCount >= scenario.getTextEmptyFrom)
            n = 0;
        char* out = reinterpret_cast<char*>(lParam);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_SETTEXT:
        text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        undoStack.clear();
        for (Pane& p : panes)
            p.anchor = p.caret = 0;
        repaintPanes();
        return TRUE;
    case EM_GETSEL: {
        int32_t s = pane.start(), e = pane.end();
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(s);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(e);
        return s > 0xFFFF || e > 0xFFFF ? -1 : LRESULT(MAKELONG(s, e));
    }
    case EM_SETSEL: {
        int32_t s = int32_t(wParam), e = int32_t(lParam);
        if (s == -1) {
            pane.anchor = pane.caret;
        } else {
            pane.anchor = clampPosition(s);
            pane.caret = e < 0 ? length() : clampPosition(e);
        }
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case EM_REPLACESEL: {
        const char* given = lParam ? reinterpret_cast<const char*>(lParam) : "";
        size_t n = std::strlen(given);
        if (scenario.replaceSelMax && n > scenario.replaceSelMax)
            n = wholeCharacters(given, n, scenario.replaceSelMax);
        std::string insert(given, n);
        int32_t s = pane.start(), e = pane.end();
        std::string removed = text.substr(size_t(s), size_t(e - s));
        editText(s, e - s, insert, index);
        if (wParam)
            undoStack.push_back({s, removed, int32_t(n)});
        pane.anchor = pane.caret = s + int32_t(n);
        return 0;
    }
    case WM_CLEAR: {
        int32_t s = pane.start(), e = pane.end();
        if (s == e)
            return 0;
        undoStack.push_back({s, text.substr(size_t(s), size_t(e - s)), 0});
        editText(s, e - s, std::string(), index);
        pane.anchor = pane.caret = s;
        return 0;
    }
    case EM_UNDO:
    case WM_UNDO: {
        if (undoStack.empty())
            return FALSE;
        UndoRecord r = undoStack.back();
        undoStack.pop_back();
        editText(r.pos, r.inserted, r.removed, index);
        pane.anchor = r.pos;
        pane.caret = r.pos + int32_t(r.removed.size());
        return TRUE;
    }
    case EM_CANUNDO:
        return undoStack.empty() ? FALSE : TRUE;
    case EM_EMPTYUNDOBUFFER:
        undoStack.clear();
        return 0;
    case EM_LINEINDEX: {
        int32_t line = int32_t(wParam);
        if (line == -1)
            line = lineOf(pane.caret);
        std::vector<int32_t> starts = lineStarts();
        if (line < 0 || size_t(line) >= starts.size())
            return -1;
        return starts[size_t(line)];
    }
    case EM_LINEFROMCHAR: {
        int32_t ch = int32_t(wParam);
        int32_t pos = ch == -1 ? (pane.hasSelection() ? pane.start() : pane.caret) : std::min(ch, length());
        return lineOf(std::max(pos, 0));
    }
    case EM_GETLINECOUNT:
        return LRESULT(lineStarts().size());
    case EM_GETFIRSTVISIBLELINE:
        return pane.topLine;
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

bool isEditMessage(UINT msg)
{
    return msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH ||
           (msg >= WM_CUT && msg <= WM_UNDO) || (msg >= EM_GETSEL && msg <= 0x00DA);
}

void paintPane(int index, HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, HBRUSH(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldFont = SelectObject(dc, textFont);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    std::vector<int32_t> starts = lineStarts();
    const Pane& pane = panes[index];
    int y = 2;
    for (size_t line = size_t(std::max(pane.topLine, 0)); line < starts.size() && y < client.bottom; ++line) {
        int32_t from = starts[line];
        int32_t to = line + 1 < starts.size() ? starts[line + 1] : length();
        while (to > from && (text[size_t(to - 1)] == '\n' || text[size_t(to - 1)] == '\r'))
            --to;
        to = std::min(to, from + 400);
        int32_t cuts[4] = {from, std::max(from, std::min(pane.start(), to)), std::max(from, std::min(pane.end(), to)), to};
        int x = 4;
        for (int part = 0; part < 3; ++part) {
            int32_t a = cuts[part], b = std::max(cuts[part], cuts[part + 1]);
            bool selected = part == 1;
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            if (b > a) {
                TextOutA(dc, x, y, text.data() + a, b - a);
                SIZE size;
                GetTextExtentPoint32A(dc, text.data() + a, b - a, &size);
                x += size.cx;
            }
        }
        if (pane.caret >= from && pane.caret <= to && !pane.hasSelection()) {
            SIZE size{};
            GetTextExtentPoint32A(dc, text.data() + from, pane.caret - from, &size);
            RECT caret = {4 + size.cx, y, 5 + size.cx, y + lineHeight};
            FillRect(dc, &caret, HBRUSH(GetStockObject(BLACK_BRUSH)));
        }
        y += lineHeight;
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

LRESULT CALLBACK paneProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    int index = int(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (isEditMessage(msg)) {
        const char* name = index == 0 ? "pane1" : "pane2";
        return logged(name, window, msg, wParam, lParam, [&](bool hidden) {
            return paneMessage(index, window, msg, wParam, lParam, hidden);
        });
    }
    if (msg == WM_PAINT) {
        paintPane(index, window);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK infoProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    InfoSlot* slot = reinterpret_cast<InfoSlot*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!slot || (msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH))
        return DefWindowProcA(window, msg, wParam, lParam);
    return logged(slot->className, window, msg, wParam, lParam, [&](bool hidden) -> LRESULT {
        if (msg == WM_GETTEXTLENGTH)
            return LRESULT(slot->text.size());
        if (hidden)
            return hiddenGetText(slot->text, wParam, lParam);
        if (!wParam || !lParam)
            return 0;
        size_t n = std::min(size_t(wParam) - 1, slot->text.size());
        std::memcpy(reinterpret_cast<char*>(lParam), slot->text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return LRESULT(n);
    });
}

Pane& hostActivePane() { return panes[scenario.activePane == 2 && panes[1].window ? 1 : 0]; }

LRESULT exchangeMessage(bool put, WPARAM wParam, LPARAM lParam)
{
    if (scenario.exchange == Exchange::Zero)
        return 0;
    char name[64];
    wsprintfA(name, "%s%u", "TeraPad_Map_", unsigned(UINT_PTR(mainWindow)));
    HANDLE block = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
    if (!block) {
        currentNote = std::string(name) + " not found";
        return 0;
    }
    char* view = static_cast<char*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0));
    if (!view) {
        CloseHandle(block);
        currentNote = std::string(name) + " not mapped";
        return 0;
    }
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(view, &info, sizeof info);
    size_t size = info.RegionSize;
    currentNote = std::string(name) + " size=" + std::to_string(size);
    Pane& pane = hostActivePane();
    int editor = &pane == &panes[0] ? 0 : 1;
    if (!put) {
        std::string out = wParam ? text.substr(size_t(pane.start()), size_t(pane.end() - pane.start())) : text;
        if (scenario.exchange == Exchange::Overwrite)
            out.append(size_t(std::max(scenario.exchangeExtra, 0)), '#');
        size_t n = std::min(out.size(), size);
        std::memcpy(view, out.data(), n);
        if (n < size)
            view[n] = 0;
    } else {
        std::string in(view, std::min(size_t(DWORD(lParam)), size));
        if (wParam) {
            int32_t s = pane.start();
            editText(s, pane.end() - s, in, editor);
            pane.anchor = pane.caret = s + int32_t(in.size());
        } else {
            editText(0, length(), in, editor);
            undoStack.clear();
            pane.anchor = pane.caret = length();
        }
    }
    UnmapViewOfFile(view);
    CloseHandle(block);
    return 1;
}

LRESULT mainPrivateMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case msgActivePane:
        switch (scenario.activeReply) {
        case ActiveReply::Active: return LRESULT(hostActivePane().window);
        case ActiveReply::First: return LRESULT(panes[0].window);
        case ActiveReply::Second: return LRESULT(panes[1].window);
        case ActiveReply::Zero: return 0;
        case ActiveReply::Main: return LRESULT(mainWindow);
        case ActiveReply::Ignore: break;
        }
        break;
    case msgSelectionMode:
        if (!scenario.selModeOffered)
            break;
        if (scenario.selModeFixed)
            return scenario.selModeValue;
        return hostActivePane().hasSelection() ? scenario.selModeSelected : -1;
    case msgExchangeGet:
    case msgExchangePut:
        if (scenario.exchange == Exchange::Off)
            break;
        return exchangeMessage(msg == msgExchangePut, wParam, lParam);
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

void writeState()
{
    HostState state;
    state.valid = true;
    state.text = text;
    for (int i = 0; i < 2; ++i) {
        state.pane[i].present = panes[i].window != nullptr;
        state.pane[i].anchor = panes[i].anchor;
        state.pane[i].caret = panes[i].caret;
    }
    state.undoDepth = int32_t(undoStack.size());
    state.lostMessages = lostMessages;
    state.handlerUs = handlerUs;
    state.log = messageLog;
    state.dialogs = dialogsSeen;
    stateWritten = true;
    if (scenario.stateFile.empty())
        return;
    std::string body = formatState(state);
    FILE* f = std::fopen(scenario.stateFile.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

void layoutPanes()
{
    RECT client;
    GetClientRect(mainWindow, &client);
    int count = panes[1].window ? 2 : 1;
    int h = (client.bottom - client.top) / count;
    for (int i = 0; i < count; ++i)
        if (panes[i].window)
            MoveWindow(panes[i].window, 0, i * h, client.right, h, TRUE);
}

void createPanes()
{
    for (int i = 0; i < scenario.panes && i < 2; ++i) {
        panes[i].window = CreateWindowExA(WS_EX_CLIENTEDGE, "TEditor", "", WS_CHILD | WS_VISIBLE,
                                          0, 0, 10, 10, mainWindow, nullptr, instance, nullptr);
        SetWindowLongPtrA(panes[i].window, GWLP_USERDATA, i);
    }
    // The first pane must come first in child order.
    if (panes[0].window)
        SetWindowPos(panes[0].window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (panes[1].window)
        SetWindowPos(panes[1].window, panes[0].window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    layoutPanes();
}

void watchDialogs()
{
    watched.erase(std::remove_if(watched.begin(), watched.end(),
                                 [](const WatchedDialog& w) { return !IsWindow(w.window); }),
                  watched.end());
    for (HWND dialog : findDialogWindows()) {
        if (GetWindow(dialog, GW_OWNER) != mainWindow)
            continue;
        bool known = std::any_of(watched.begin(), watched.end(),
                                 [&](const WatchedDialog& w) { return w.window == dialog; });
        if (known)
            continue;
        DialogRecord record = readDialog(dialog, mainWindow, "main");
        record.logIndex = int32_t(messageLog.size());
        dialogsSeen.push_back(record);
        watched.push_back({dialog, GetTickCount(), dialogsSeen.size() - 1, false});
    }
    DWORD delay = DWORD(std::max(scenario.answerDelayMs, scenario.shotPrefix.empty() ? 0 : 300));
    for (WatchedDialog& w : watched) {
        if (w.answered || GetTickCount() - w.seenAt < delay)
            continue;
        w.answered = true;
        DialogRecord& record = dialogsSeen[w.record];
        if (!scenario.shotPrefix.empty()) {
            RedrawWindow(w.window, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Sleep(100);
            std::string shot = scenario.shotPrefix + "-" + std::to_string(w.record + 1) + ".png";
            if (saveScreenshot(shot))
                record.shot = shot;
        }
        std::string answer = answersUsed < scenario.answers.size() ? scenario.answers[answersUsed] : "ok";
        ++answersUsed;
        record.answer = answer;
        answerDialog(w.window, answer);
    }
}

void finish()
{
    if (!stateWritten)
        writeState();
    if (mainWindow)
        DestroyWindow(mainWindow);
}

LRESULT CALLBACK mainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg >= 0x8000 && msg <= 0xBFFF) {
        return logged("main", window, msg, wParam, lParam,
                      [&](bool) { return mainPrivateMessage(window, msg, wParam, lParam); });
    }
    if (msg != 0 && msg == msgDump) {
        writeState();
        stateWritten = false;
        return 1;
    }
    if (msg != 0 && msg == msgClearLog) {
        messageLog.clear();
        handlerUs = 0;
        dialogsSeen.clear();
        watched.clear();
        return 1;
    }
    if (msg != 0 && msg == msgFinish) {
        finish();
        return 1;
    }
    switch (msg) {
    case WM_TIMER:
        if (wParam == timerReady) {
            HWND target = oniWindow ? oniWindow : mainWindow;
            if (GetForegroundWindow() == target) {
                KillTimer(window, timerReady);
                if (readyEvent)
                    SetEvent(readyEvent);
            } else {
                SetForegroundWindow(target);
            }
        } else if (wParam == timerPanes) {
            KillTimer(window, timerPanes);
            createPanes();
        } else if (wParam == timerDialogs) {
            watchDialogs();
        } else if (wParam == timerLifetime) {
            finish();
        }
        return 0;
    case WM_SIZE:
        layoutPanes();
        return 0;
    case WM_CLOSE:
        finish();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK oniProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, msg, wParam, lParam);
}

bool readFile(const char* path, std::string& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    out.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    std::fclose(f);
    return true;
}

void registerClass(const char* name, WNDPROC proc, HBRUSH background)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

}  // namespace

int WINAPI WinMain(HINSTANCE self, HINSTANCE, LPSTR, int)
{
    instance = self;
    if (__argc < 2)
        return 2;
    std::string file;
    if (!readFile(__argv[1], file) || !parseScenario(file, scenario))
        return 3;
    text = scenario.text;
    for (int i = 0; i < 2; ++i) {
        panes[i].topLine = scenario.pane[i].topLine;
        panes[i].anchor = clampPosition(scenario.pane[i].anchor);
        panes[i].caret = clampPosition(scenario.pane[i].caret);
    }
    msgDump = RegisterWindowMessageA("QuenwickHostsimDump");
    msgFinish = RegisterWindowMessageA("QuenwickHostsimFinish");
    msgClearLog = RegisterWindowMessageA("QuenwickHostsimClearLog");
    if (!scenario.readyEvent.empty())
        readyEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, scenario.readyEvent.c_str());

    textFont = CreateFontA(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           FIXED_PITCH | FF_MODERN, "MS Gothic");
    registerClass("TTeraPadMainForm", mainProc, HBRUSH(COLOR_BTNFACE + 1));
    registerClass("TEditor", paneProc, nullptr);
    registerClass("TEdit", infoProc, nullptr);
    registerClass("TTeraPadExeName", infoProc, nullptr);
    registerClass("TTeraPadIniFilePath", infoProc, nullptr);
    registerClass("oniwnd0", oniProc, HBRUSH(COLOR_APPWORKSPACE + 1));

    mainWindow = CreateWindowExA(0, "TTeraPadMainForm", scenario.title.c_str(), WS_OVERLAPPEDWINDOW,
                                 scenario.x, scenario.y, scenario.width, scenario.height, nullptr,
                                 nullptr, instance, nullptr);
    if (!mainWindow)
        return 4;
    if (scenario.squatMappingSize) {
        char name[64];
        wsprintfA(name, "%s%u", "TeraPad_Map_", unsigned(UINT_PTR(mainWindow)));
        squatMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          scenario.squatMappingSize, name);
    }
    const InfoWindow* infos[3] = {&scenario.tedit, &scenario.exeName, &scenario.iniFilePath};
    for (int i = 0; i < 3; ++i) {
        if (!infos[i]->present)
            continue;
        infoSlots[i].text = infos[i]->text;
        infoSlots[i].window = CreateWindowExA(0, infoSlots[i].className, "", WS_CHILD, 0, 0, 1, 1,
                                              mainWindow, nullptr, instance, nullptr);
        SetWindowLongPtrA(infoSlots[i].window, GWLP_USERDATA, LONG_PTR(&infoSlots[i]));
    }
    if (scenario.paneDelayMs > 0)
        SetTimer(mainWindow, timerPanes, UINT(scenario.paneDelayMs), nullptr);
    else
        createPanes();
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    UpdateWindow(mainWindow);
    if (scenario.oniwnd) {
        oniWindow = CreateWindowExA(0, "oniwnd0", "", WS_POPUP | WS_VISIBLE, scenario.x + 40,
                                    scenario.y + 40, 200, 60, nullptr, nullptr, instance, nullptr);
    }
    SetForegroundWindow(oniWindow ? oniWindow : mainWindow);
    SetTimer(mainWindow, timerReady, 10, nullptr);
    SetTimer(mainWindow, timerDialogs, 15, nullptr);
    if (scenario.lifetimeMs > 0)
        SetTimer(mainWindow, timerLifetime, UINT(scenario.lifetimeMs), nullptr);

    // Under Wine a message sent from another process with more data than
    // the server passes (about 2 MiB of text) never arrives: GetMessageA
    // fails instead, and its sender waits for a reply that cannot be given.
    // Only the end of this process releases the sender, so the loss is
    // recorded and the simulator ends with its state written.
    MSG m;
    for (;;) {
        BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0)
            break;
        if (got == -1) {
            ++lostMessages;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (!stateWritten)
        writeState();
    if (oniWindow)
        DestroyWindow(oniWindow);
    if (squatMapping)
        CloseHandle(squatMapping);
    return 0;
}
