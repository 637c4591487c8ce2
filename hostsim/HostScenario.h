// What a host simulator run is told to be (Scenario) and what it reports at
// the end (HostState), with the text format both travel in. The simulator
// reads a scenario file and writes a state file; the test driver writes the
// one and parses the other, so both sides share this code.
//
// File format (both files): one "key=value" per line, '\n' or "\r\n" line
// ends, unknown keys ignored. Byte strings are lower- or upper-case hex with
// no separators ("" is the empty string). Numbers are decimal, signed unless
// noted. Lists repeat a key. Fields inside one value are separated by '|'.
// A scenario's keys are listed once, each with its member and kind, in
// eachField() in HostScenario.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

// Messages the driver registers by these names and sends to the simulator's
// main window: write the state file now; write it and end; forget the log
// and the dialogs recorded so far.
constexpr const char* dumpMessageName = "QuenwickHostsimDump";
constexpr const char* finishMessageName = "QuenwickHostsimFinish";
constexpr const char* clearLogMessageName = "QuenwickHostsimClearLog";

// How 0x8192 (which pane is active) is answered.
enum class ActiveReply {
    Active,   // the handle of the pane named by Scenario::activePane
    First,    // the first pane's handle
    Second,   // the second pane's handle (0 with one pane)
    Zero,     // 0
    Main,     // the main window's own handle: an unrelated handle
    Ignore,   // not handled at all (the default window procedure answers)
};

// Each wrong answer of a host has one name, here and in the in-memory hosts
// of the tests (tests/host/PaneModel.h, tests/host/fake_host_win32.h), which
// add the ones that only a window in the same process can give. A knob is
// named after the message or reply it bends:
//   <message>Max     the most bytes one message moves; 0: no cap
//   textMax          the most bytes the pane's text holds; an edit that
//                    would pass it keeps what fits; 0: no limit
//   <reply>Lie       added to the true reply
//   <reply>Fixed     given instead of the true reply, when set
//   getTextEmptyFrom the Nth WM_GETTEXT (1-based) and every later one copy
//                    nothing; 0: never
//   exchange         how the shared-memory exchange answers, with
//                    exchangeExtra bytes where the answer needs a number

// How 0x819A / 0x819B (the shared-memory exchange) are answered.
enum class Exchange {
    Off,        // not handled (the default window procedure answers 0)
    Honest,     // opens the block by name, does the job, answers 1
    Zero,       // answers 0 and touches nothing
    Overwrite,  // a get writes exchangeExtra more bytes than the text ('#'),
                // as far as the block reaches; otherwise as Honest
    ShortGet,   // a get writes exchangeExtra fewer bytes of the text before
                // its NUL; otherwise as Honest
    ShortPut,   // a put takes exchangeExtra fewer bytes than it is given;
                // otherwise as Honest
};

struct PaneSetup {
    int32_t anchor = 0;   // selection anchor (EM_SETSEL's start)
    int32_t caret = 0;    // selection caret (EM_SETSEL's end)
    int32_t topLine = 0;  // reply to EM_GETFIRSTVISIBLELINE
};

// An information window: absent, or present with a text (cp932 bytes).
struct InfoWindow {
    bool present = false;
    std::string text;
};

struct Scenario {
    // The shared text of the panes, cp932 bytes (any bytes; NUL ends it).
    std::string text;
    // Editor panes: 0, 1 or 2, created paneDelayMs after the main window.
    int panes = 1;
    int paneDelayMs = 0;
    PaneSetup pane[2];
    // The pane the host itself works with (1 or 2): the selection behind
    // 0x8195 and the selection scope of the exchange.
    int activePane = 1;
    ActiveReply activeReply = ActiveReply::Active;

    // 0x8195: selModeFixed when set; otherwise -1 without a selection in the
    // active pane and selModeSelected with one.
    std::optional<int32_t> selModeFixed;
    int32_t selModeSelected = 0;
    bool selModeOffered = true;  // false: 0x8195 goes to the default procedure

    Exchange exchange = Exchange::Off;
    int32_t exchangeExtra = 2;
    // Creates the block "TeraPad_Map_<main>" itself at start-up with this many
    // bytes and keeps it open (0: no such block).
    uint32_t squatMappingSize = 0;

    InfoWindow editedFileName;  // "TEdit" (hidden)
    InfoWindow exeName;         // "TTeraPadExeName"
    InfoWindow iniFilePath;     // "TTeraPadIniFilePath"

    // Per-message limits of the panes; 0 means none. A cap never splits a
    // double-byte character: it backs off to the character's start.
    uint32_t getTextMax = 0;     // bytes per WM_GETTEXT
    uint32_t replaceSelMax = 0;  // bytes taken per EM_REPLACESEL
    // The pane's text limit: EM_REPLACESEL and the exchange's put keep only
    // the whole characters that fit. EM_GETLIMITTEXT answers it (0 when
    // there is none, as a pane that does not know the message), or
    // getLimitFixed when that is set.
    uint32_t textMax = 0;
    std::optional<int32_t> getLimitFixed;

    // Misbehaviour.
    int32_t lengthLie = 0;         // WM_GETTEXTLENGTH
    int32_t getTextEmptyFrom = 0;  // counts the logged WM_GETTEXT only
    int32_t changeAfter = 0;    // after the Nth logged message (1-based) the
    std::string changeText;     // text becomes changeText; 0: never
    // Before it replies to the Nth logged message (1-based; 0: never) the
    // simulator sets pauseEvent and waits for resumeEvent, so that whoever
    // sent the message stays inside SendMessage meanwhile. The driver names
    // the events.
    int32_t pauseAfter = 0;

    // An "oniwnd0" window in the foreground instead of the main window.
    bool oniwnd = false;

    // Main window placement (screen coordinates) and caption (cp932).
    int32_t x = 80, y = 60, width = 640, height = 400;
    std::string title = "hostsim";

    // Dialogs and message boxes owned by the main window are answered in
    // order of appearance with these answers; past the list's end with "ok".
    // An answer is steps joined by '+': tick, untick, toggle (the first check
    // box), ok, cancel (BM_CLICK on IDOK / IDCANCEL), close (the close box),
    // leave (not answered). Example: "tick+ok".
    std::vector<std::string> answers;
    int32_t answerDelayMs = 0;  // how long a dialog stays before its answer
    // When not empty, every dialog is saved as "<shotPrefix>-<n>.png" (n from
    // 1) just before its answer.
    std::string shotPrefix;

    // Also log Wine's own WM_GETTEXT after a cross-process WM_GETTEXTLENGTH
    // (with the note "hidden"); normally it is answered in full and left out.
    bool logHidden = false;
    // Keep the text of each EM_REPLACESEL and WM_SETTEXT in the log. A run
    // that writes tens of MiB by messages leaves them out, or the state file
    // no longer fits the simulator's memory.
    bool logText = true;

    // Set by the driver: where the state goes, the named event set once the
    // foreground window is ours, and a lifetime after which the simulator
    // writes its state and ends by itself.
    std::string stateFile;
    std::string readyEvent;
    std::string pauseEvent, resumeEvent;
    int32_t lifetimeMs = 120000;
};

// One message the simulator received. Pointer parameters (WM_GETTEXT's
// lParam, EM_GETSEL's two, EM_REPLACESEL's lParam) are logged as 1 when
// non-null and 0 when null, so logs of two runs compare equal; for the same
// reason the times are left out of the comparison.
struct LogEntry {
    std::string window;  // "main", "pane1", "pane2", "TEdit", "TTeraPadExeName",
                         // "TTeraPadIniFilePath"
    uint32_t msg = 0;
    int32_t wParam = 0;
    int32_t lParam = 0;
    int32_t result = 0;
    bool hasText = false;  // EM_REPLACESEL: the text as received
    std::string text;
    std::string note;      // e.g. the exchange block's name and size
    // QueryPerformanceCounter in microseconds when the handler was entered
    // and when it returned.
    int64_t enteredUs = 0;
    int64_t returnedUs = 0;
};

struct ControlRecord {
    int32_t id = 0;
    std::string className;
    std::string text;
    uint32_t style = 0;
    int32_t check = -1;  // BM_GETCHECK of a check box, -1 for other controls
};

// A dialog or message box seen over the simulator (or, from the driver, one
// of the program's own).
struct DialogRecord {
    std::string kind;   // "msgbox" (has the static 0xFFFF) or "dialog"
    std::string owner;  // "main", "none", or the owner's handle as "0x..."
    std::string title;
    std::string text;   // a message box's text (static 0xFFFF), else ""
    std::string icon;   // message box icon: "error", "information",
                        // "warning", "question", "" (none or unknown)
    int32_t x = 0, y = 0;   // top-left relative to the main window's
    int32_t width = 0, height = 0;  // top-left (screen rect when no main)
    std::vector<ControlRecord> controls;  // in child order
    std::string answer;     // the steps applied, e.g. "tick+ok"
    int32_t logIndex = 0;   // log entries that came before it
    std::string shot;       // the screenshot file, if one was taken
};

struct PaneState {
    bool present = false;
    int32_t anchor = 0, caret = 0;
    int32_t start() const { return anchor < caret ? anchor : caret; }
    int32_t end() const { return anchor < caret ? caret : anchor; }
};

struct HostState {
    bool valid = false;   // false when no state file could be read
    std::string text;
    PaneState pane[2];
    int32_t undoDepth = 0;
    // 1 when a message could not be received and the simulator ended early
    // (under Wine: a cross-process message with more data than the server
    // passes, about 2 MiB of text; its sender gets 0 with error 5).
    int32_t lostMessages = 0;
    // Microseconds spent inside the handlers of the interface's messages,
    // Wine's own WM_GETTEXT included, logged or not.
    int64_t handlerUs = 0;
    // Repaints of the panes and the microseconds they took.
    int32_t paints = 0;
    int64_t paintUs = 0;
    std::vector<LogEntry> log;
    std::vector<DialogRecord> dialogs;

    // Log entries of one message (and window, when given).
    std::vector<LogEntry> messages(uint32_t msg, const std::string& window = "") const;
    size_t count(uint32_t msg, const std::string& window = "") const;
};

std::string toHex(const std::string& bytes);
bool fromHex(const std::string& hex, std::string& bytes);

std::string formatScenario(const Scenario& s);
bool parseScenario(const std::string& file, Scenario& s);
std::string formatState(const HostState& s);
bool parseState(const std::string& file, HostState& s);

bool operator==(const LogEntry& a, const LogEntry& b);
bool operator==(const ControlRecord& a, const ControlRecord& b);
bool operator==(const DialogRecord& a, const DialogRecord& b);
bool operator==(const HostState& a, const HostState& b);

}  // namespace hostsim
