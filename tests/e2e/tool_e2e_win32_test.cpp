// quenwick.exe end to end: the real tool against the host simulator under
// Wine, one row per scenario. Each row gives the command line, the host's
// setup, the settings file before, what the dialog and message boxes get,
// and what must hold afterwards: exit code, host text and selection,
// settings file, the boxes seen and the transfer path used.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/DialogProbe_win32.h"
#include "hostsim/HostProtocol.h"
#include "hostsim/driver/hostdriver_win32.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/WaitFor_win32.h"

namespace {

using hostdriver::DialogRecord;
using hostdriver::HostState;
using hostdriver::Scenario;
using hostdriver::SessionOptions;
using hostdriver::SimulatorExe;

const DWORD failed = 0xFFFFFFFFu;

// String literals of this file are compiled to cp932 bytes, the host's own
// encoding; messages of failed checks show them as UTF-8.
std::string utf8(const std::string& bytes)
{
    if (bytes.empty())
        return bytes;
    int n = MultiByteToWideChar(932, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(932, 0, bytes.data(), int(bytes.size()), &wide[0], n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, &out[0], m, nullptr, nullptr);
    return out;
}

// What the conversion must have done to the text it worked on.
enum class Outcome { untouched, insideQuotes, everywhere };

// The settings file beside the tool before the run.
enum class Stored { none, zero, one, five };

struct Case {
    const char* name;
    const char* arguments;  // after the program name
    std::function<void(Scenario&, SessionOptions&)> setup;
    Stored stored;
    std::vector<std::string> answers;  // for the dialog and boxes over the host
    bool pressEscape;                  // answer the dialog with the Esc key
    DWORD exitCode;
    // The dialog and boxes the host must have seen, in order: "dialog:0" or
    // "dialog:1" (the check box as it opened), or a box's text.
    std::vector<std::string> seen;
    Outcome outcome;
    // The settings file afterwards: nullptr for no file, "" for byte for byte
    // as before, or the value of ProcessOutOfQuote.
    const char* storedAfter;
};

void noSetup(Scenario&, SessionOptions&) {}

// A short text with something to convert inside double quotes, inside
// single quotes and outside any quotes.
std::string sampleText()
{
    return std::string("x = \"表示\"; // 表の能力\r\ny = '十';\r\n");
}

std::string storedFile(Stored stored)
{
    switch (stored) {
    case Stored::none: return "";
    case Stored::zero: return "[Option]\r\nProcessOutOfQuote=0\r\n";
    case Stored::one: return "[Option]\r\nProcessOutOfQuote=1\r\n";
    case Stored::five: return "[Option]\r\nProcessOutOfQuote=5\r\n";
    }
    return "";
}

bool readBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string withSelection(const std::string& text, int32_t start, int32_t end, Outcome outcome,
                          std::string* converted)
{
    std::string part = text.substr(start, end - start);
    if (outcome != Outcome::untouched)
        part = reference::convert(part, outcome == Outcome::everywhere).text;
    *converted = part;
    return text.substr(0, start) + part + text.substr(end);
}

// The settings dialog is told from a message box by its check box: its
// group box has the id 0xFFFF that a message box gives its text.
const hostsim::ControlRecord* checkBoxOf(const DialogRecord& record)
{
    for (const auto& control : record.controls) {
        if (control.id == 1003)
            return &control;
    }
    return nullptr;
}

std::string seenAs(const DialogRecord& record)
{
    if (const hostsim::ControlRecord* box = checkBoxOf(record))
        return "dialog:" + std::to_string(box->check);
    return record.text;
}

// Presses Esc in the first dialog that appears over the host window, once
// the simulator has recorded it and it is the window in front, as it is
// when a user could press a key.
void escapeWhenShown(hostdriver::Session* host, DWORD* pressed)
{
    HWND dialog = nullptr;
    const bool shown = waitFor([&] {
        for (HWND w : hostsim::findDialogWindows()) {
            if (GetWindow(w, GW_OWNER) == host->mainWindow())
                dialog = w;
        }
        return dialog != nullptr;
    });
    if (!shown)
        return;
    waitFor([&] { return !host->state().dialogs.empty(); });
    waitFor([&] { return GetForegroundWindow() == dialog; });
    PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(dialog, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    *pressed = 1;
}

// Test names from the rows' own names.
template <typename Info>
std::string caseName(const Info& row)
{
    return row.param.name;
}

class ToolRunsAgainstTheHost : public ::testing::TestWithParam<Case> {};

TEST_P(ToolRunsAgainstTheHost, Scenario)
{
    const Case& c = GetParam();
    const std::string tool = hostdriver::toolExe();
    ASSERT_FALSE(tool.empty());

    Scenario sc;
    sc.text = sampleText();
    sc.pane[0] = {3, 3, 0};
    SessionOptions options;
    c.setup(sc, options);
    sc.answers = c.answers;
    const std::string before = sc.text;
    const int active = sc.activePane - 1;

    hostdriver::Session host(sc, options);
    ASSERT_TRUE(host.ready()) << host.error();
    std::string ini = host.installedPath(tool);
    ini.replace(ini.size() - 3, 3, "ini");
    const std::string storedBefore = storedFile(c.stored);
    if (c.stored != Stored::none) {
        std::ofstream out(ini, std::ios::binary);
        out << storedBefore;
    }

    DWORD pressed = 0;
    std::thread escape;
    if (c.pressEscape)
        escape = std::thread(escapeWhenShown, &host, &pressed);
    std::string commandLine = "quenwick.exe";
    if (*c.arguments)
        commandLine += std::string(" ") + c.arguments;
    hostdriver::ProgramResult run = host.run(tool, commandLine);
    if (escape.joinable())
        escape.join();
    HostState st = host.finish();

    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, c.exitCode);
    for (const DialogRecord& box : run.boxes)
        ADD_FAILURE() << "a box without the host as owner: " << utf8(box.text);
    if (c.pressEscape) {
        EXPECT_EQ(pressed, 1u);
    }
    ASSERT_TRUE(st.valid);

    std::vector<std::string> seen;
    for (const DialogRecord& record : st.dialogs)
        seen.push_back(seenAs(record));
    EXPECT_EQ(seen, c.seen) << (seen.empty() ? "" : utf8(seen[0]));

    // The text and where the selection ends up.
    const hostdriver::PaneSetup& setupPane = sc.pane[active];
    const int32_t selStart = std::min(setupPane.anchor, setupPane.caret);
    const int32_t selEnd = std::max(setupPane.anchor, setupPane.caret);
    const bool selection = selStart != selEnd;
    std::string converted;
    const std::string expected = selection || c.outcome == Outcome::untouched
        ? withSelection(before, selStart, selEnd, c.outcome, &converted)
        : withSelection(before, 0, int32_t(before.size()), c.outcome, &converted);
    EXPECT_EQ(st.text, expected);
    const hostsim::PaneState& pane = st.pane[active];
    if (c.outcome == Outcome::untouched) {
        EXPECT_EQ(pane.start(), selStart);
        EXPECT_EQ(pane.end(), selEnd);
        EXPECT_EQ(st.count(EM_REPLACESEL) + st.count(hostprotocol::exchangePutMessage), 0u) << "written back";
    } else if (selection) {
        EXPECT_EQ(pane.start(), selStart);
        EXPECT_EQ(pane.end(), selStart + int32_t(converted.size()));
    } else {
        EXPECT_EQ(pane.anchor, 0);
        EXPECT_EQ(pane.caret, 0);
    }

    std::string storedNow;
    const bool fileNow = readBytes(ini, storedNow);
    if (!c.storedAfter) {
        EXPECT_FALSE(fileNow) << storedNow;
    } else if (!*c.storedAfter) {
        EXPECT_EQ(storedNow, storedBefore);
    } else {
        char value[16] = {};
        GetPrivateProfileStringA("Option", "ProcessOutOfQuote", "(none)", value, sizeof value,
                                 ini.c_str());
        EXPECT_STREQ(value, c.storedAfter);
    }
}

// The transfer path the tool took, by the host's version.
struct PathCase {
    const char* name;
    SimulatorExe exe;
    bool twoPanes;
    bool selectionMessage;  // 0x8195 asked
    bool exchange;          // the shared-memory block used
};

class TransferPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(TransferPaths, SelectionConvertedOnEveryPath)
{
    const PathCase& p = GetParam();
    Scenario sc;
    sc.text = sampleText();
    sc.exchange = hostdriver::Exchange::Honest;
    const int32_t start = 2, end = int32_t(sc.text.size()) - 3;
    int active = 0;
    if (p.twoPanes) {
        sc.panes = 2;
        sc.activePane = 2;
        sc.pane[0] = {0, 0, 0};
        sc.pane[1] = {start, end, 0};
        active = 1;
    } else {
        sc.pane[0] = {start, end, 0};
    }
    SessionOptions options;
    options.exe = p.exe;
    hostdriver::Session host(sc, options);
    ASSERT_TRUE(host.ready()) << host.error();
    hostdriver::ProgramResult run = host.run(hostdriver::toolExe(), "quenwick.exe /d");
    HostState st = host.finish();
    ASSERT_TRUE(st.valid);
    EXPECT_EQ(run.exitCode, 0u);

    const std::string part = reference::convert(sc.text.substr(start, end - start), false).text;
    EXPECT_EQ(st.text, sc.text.substr(0, start) + part + sc.text.substr(end));
    EXPECT_EQ(st.pane[active].start(), start);
    EXPECT_EQ(st.pane[active].end(), start + int32_t(part.size()));
    EXPECT_EQ(st.count(hostprotocol::selectionModeMessage) > 0, p.selectionMessage);
    EXPECT_EQ(st.count(hostprotocol::exchangeGetMessage) > 0, p.exchange);
    EXPECT_EQ(st.count(hostprotocol::exchangePutMessage) > 0, p.exchange);
    EXPECT_EQ(st.count(EM_REPLACESEL) > 0, !p.exchange);
}

const PathCase pathCases[] = {
    {"exchange_0_73_0_1", SimulatorExe::V0_73_0_1, false, true, true},
    {"messages_0_72_0_6", SimulatorExe::V0_72_0_6, false, true, false},
    {"messages_0_72_0_5", SimulatorExe::V0_72_0_5, false, false, false},
    {"no_version", SimulatorExe::NoVersion, false, false, false},
    {"two_panes_exchange", SimulatorExe::V0_73_0_1, true, true, true},
    {"two_panes_messages", SimulatorExe::V0_72_0_6, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Hosts, TransferPaths, ::testing::ValuesIn(pathCases),
                         caseName<::testing::TestParamInfo<PathCase>>);

std::vector<Case> scenarioCases()
{
    const std::string bad1 = "1 番目の引数が認識できません： '/X'";
    const std::string qrs = "1 番目の引数が認識できません： 'qrs'";
    const std::string bad2 = "2 番目の引数が認識できません： '/Z'";
    auto selectMiddle = [](Scenario& sc, SessionOptions&) {
        // From inside the first quoted word to the end of the second line.
        sc.pane[0] = {int32_t(sc.text.size()) - 8, 6, 0};
    };
    auto plain = [](Scenario& sc, SessionOptions&) {
        sc.text = "nothing to do here";
        sc.pane[0] = {4, 4, 0};
    };
    auto empty = [](Scenario& sc, SessionOptions&) {
        sc.text = "";
        sc.pane[0] = {0, 0, 0};
    };
    auto caretInside = [](Scenario& sc, SessionOptions&) { sc.pane[0] = {9, 9, 0}; };
    // A pane that reports a length below zero leaves nothing to size a
    // buffer by.
    auto negativeLength = [](Scenario& sc, SessionOptions&) { sc.lengthLie = -1000; };
    return {
        {"no_arguments_cancel", "", noSetup, Stored::one, {"cancel"}, false, failed, {"dialog:1"}, Outcome::untouched, ""},
        {"no_arguments_escape", "", selectMiddle, Stored::zero, {"leave"}, true, failed, {"dialog:0"}, Outcome::untouched, ""},
        {"no_arguments_close_box", "", noSetup, Stored::none, {"close"}, false, failed, {"dialog:0"}, Outcome::untouched, nullptr},
        {"no_arguments_tick_ok", "", caretInside, Stored::none, {"tick+ok"}, false, 0, {"dialog:0"}, Outcome::everywhere, "1"},
        {"no_arguments_stored_on_ok", "", noSetup, Stored::one, {"ok"}, false, 0, {"dialog:1"}, Outcome::everywhere, "1"},
        {"o_alone_ignores_the_file", "/O", noSetup, Stored::zero, {}, false, 0, {}, Outcome::everywhere, ""},
        {"lower_o_ignores_the_file", "/o", noSetup, Stored::one, {}, false, 0, {}, Outcome::insideQuotes, ""},
        {"do_without_file_starts_ticked", "/DO", noSetup, Stored::none, {"ok"}, false, 0, {"dialog:1"}, Outcome::everywhere, "1"},
        {"do_with_file_zero_starts_cleared", "/DO", noSetup, Stored::zero, {"ok"}, false, 0, {"dialog:0"}, Outcome::insideQuotes, "0"},
        {"file_five_reads_as_on", "/D", noSetup, Stored::five, {"ok"}, false, 0, {"dialog:1"}, Outcome::everywhere, "1"},
        {"file_five_written_as_zero", "/D", noSetup, Stored::five, {"untick+ok"}, false, 0, {"dialog:1"}, Outcome::insideQuotes, "0"},
        {"selection_only", "/d", selectMiddle, Stored::none, {}, false, 0, {}, Outcome::insideQuotes, nullptr},
        {"selection_everywhere", "/O", selectMiddle, Stored::none, {}, false, 0, {}, Outcome::everywhere, nullptr},
        {"whole_text_caret_to_start", "/d", caretInside, Stored::none, {}, false, 0, {}, Outcome::insideQuotes, nullptr},
        {"nothing_to_convert_still_written", "/O", plain, Stored::none, {}, false, 0, {}, Outcome::everywhere, nullptr},
        {"empty_document", "/O", empty, Stored::none, {}, false, 0, {}, Outcome::everywhere, nullptr},
        {"unrecognised_switch_then_dialog", "/X", noSetup, Stored::none, {"ok", "ok"}, false, 0, {bad1, "dialog:0"}, Outcome::insideQuotes, "0"},
        {"unrecognised_words_then_dialog", "qrs", noSetup, Stored::none, {"ok", "ok", "ok", "cancel"}, false, failed,
         {qrs, qrs, qrs, "dialog:0"}, Outcome::untouched, nullptr},
        {"second_argument_unrecognised", "/O /Z", noSetup, Stored::none, {"ok", "ok"}, false, 0, {bad2, "dialog:1"}, Outcome::everywhere, "1"},
        {"fetch_fails", "/O", negativeLength, Stored::none, {"ok"}, false, failed, {"テキストの取得に失敗しました。"}, Outcome::untouched, nullptr},
    };
}

INSTANTIATE_TEST_SUITE_P(Runs, ToolRunsAgainstTheHost, ::testing::ValuesIn(scenarioCases()),
                         caseName<::testing::TestParamInfo<Case>>);

// A failed capture: no host window in front, or a host window that never
// gets its editor pane.
struct CaptureFailure {
    const char* name;
    bool otherInFront;  // another program's window takes the foreground
    int panes;
};

class ToolWithoutHost : public ::testing::TestWithParam<CaptureFailure> {};

TEST_P(ToolWithoutHost, CaptureMessageWithoutOwner)
{
    const CaptureFailure& c = GetParam();
    Scenario sc;
    sc.text = sampleText();
    sc.panes = c.panes;
    hostdriver::Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();

    HWND other = nullptr;
    if (c.otherInFront) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QuenwickOtherProgram";
        RegisterClassA(&wc);
        other = CreateWindowA(wc.lpszClassName, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300,
                              200, 100, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(other, nullptr);
        SetForegroundWindow(other);
        ASSERT_TRUE(waitDispatching([&] { return GetForegroundWindow() == other; }));
    }

    const DWORD started = GetTickCount();
    hostdriver::ProgramResult run = host.run(hostdriver::toolExe(), "quenwick.exe /O");
    const DWORD took = GetTickCount() - started;
    if (other)
        DestroyWindow(other);
    HostState st = host.finish();

    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, failed);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].kind, "msgbox");
    EXPECT_EQ(run.boxes[0].owner, "none");
    EXPECT_EQ(run.boxes[0].title, "Quenwick");
    EXPECT_EQ(run.boxes[0].text, std::string("TeraPad の捕捉に失敗しました。"));
    // Under Wine a box's icon handle cannot be matched to the system icon
    // from another process; it must be there, and not the information icon.
    EXPECT_NE(run.boxes[0].icon, "");
    EXPECT_NE(run.boxes[0].icon, "information");
    // The capture waits its whole time for the host, or for the pane.
    EXPECT_GE(took, 2400u);
    ASSERT_TRUE(st.valid);
    EXPECT_EQ(st.text, sc.text);
    EXPECT_TRUE(st.dialogs.empty());
    EXPECT_TRUE(st.log.empty()) << "the tool spoke to a host it had not captured";
}

const CaptureFailure captureFailures[] = {
    {"no_host_in_front", true, 1},
    {"host_without_a_pane", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Capture, ToolWithoutHost, ::testing::ValuesIn(captureFailures),
                         caseName<::testing::TestParamInfo<CaptureFailure>>);

TEST(SettingsDialog, TitleTextsTabOrderAndPlace)
{
    Scenario sc;
    sc.text = sampleText();
    sc.x = 120;
    sc.y = 90;
    sc.width = 700;
    sc.height = 460;
    sc.answers = {"ok"};
    sc.shotPrefix = hostdriver::screenshotDir() + "\\settings-dialog";
    hostdriver::Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    RECT main;
    ASSERT_TRUE(GetWindowRect(host.mainWindow(), &main));
    hostdriver::ProgramResult run = host.run(hostdriver::toolExe(), "quenwick.exe");
    HostState st = host.finish();
    ASSERT_TRUE(st.valid);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(st.dialogs.size(), 1u);
    const DialogRecord& d = st.dialogs[0];
    EXPECT_NE(checkBoxOf(d), nullptr);
    EXPECT_EQ(d.owner, "main");
    EXPECT_EQ(d.title, std::string("Quenwick 半角スペース挿入の設定"));

    struct Expected {
        int32_t id;
        const char* text;
        bool tabStop;
    };
    const Expected controls[] = {
        {IDOK, "OK", true},
        {IDCANCEL, "ｷｬﾝｾﾙ", true},
        {0xFFFF, "処理オプション", false},
        {1003, "クォーテーションで囲まれていない範囲も処理する(&O)", true},
    };
    ASSERT_EQ(d.controls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const hostsim::ControlRecord& got = d.controls[i];
        // The group box's id -1 reads back as its 16-bit form.
        EXPECT_EQ(got.id & 0xFFFF, controls[i].id) << i;
        EXPECT_EQ(got.text, controls[i].text) << utf8(got.text);
        EXPECT_EQ((got.style & WS_TABSTOP) != 0, controls[i].tabStop) << i;
    }
    // Centred over the host window, one third of the free height down.
    const int32_t hostWidth = main.right - main.left, hostHeight = main.bottom - main.top;
    EXPECT_EQ(d.x, (hostWidth - d.width) / 2);
    EXPECT_EQ(d.y, (hostHeight - d.height) / 3);
    EXPECT_GT(d.width, 255);  // dialog units grow into more pixels
    EXPECT_FALSE(d.shot.empty());
    std::printf("settings dialog screenshot: %s\n", d.shot.c_str());
}

// Code of a realistic shape with Japanese in literals and comments, from a
// fixed seed.
std::string largeSource(size_t size)
{
    const char* lines[] = {
        "    printf(\"表示できません: %d\\n\", count);\r\n",
        "    // ソースの表記を揃える\r\n",
        "    const char *label = \"能力値\";\r\n",
        "    if (c == '十') { total += 10; }\r\n",
        "    msg = \"予定表\" + name + \"の構成\";\r\n",
        "    x = y * 2; /* 申し込み */\r\n",
        "    path = \"C:\\\\データ\\\\表.txt\";\r\n",
        "}\r\n\r\nint f(int a)\r\n{\r\n",
    };
    std::vector<std::string> encoded;
    for (const char* line : lines)
        encoded.push_back(std::string(line));
    std::mt19937 random(20261220);
    std::string text;
    text.reserve(size + 200);
    while (text.size() < size)
        text += encoded[random() % encoded.size()];
    // Cut at a line end, so no character is split.
    text.resize(text.rfind("\r\n", size) + 2);
    return text;
}

struct LargeCase {
    const char* name;
    size_t size;
    SimulatorExe exe;
    uint32_t replaceSelMax;
    // WM_GETTEXTLENGTH to the panes in the whole run: from another process
    // each makes Wine copy the whole text.
    size_t lengthQueries;
};

class LargeText : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeText, ConvertedWhole)
{
    const LargeCase& p = GetParam();
    Scenario sc;
    sc.text = largeSource(p.size);
    sc.exchange = hostdriver::Exchange::Honest;
    sc.pane[0] = {100, 100, 0};
    sc.replaceSelMax = p.replaceSelMax;
    sc.logText = false;
    SessionOptions options;
    options.exe = p.exe;
    hostdriver::Session host(sc, options);
    ASSERT_TRUE(host.ready()) << host.error();
    hostdriver::RunOptions runOptions;
    runOptions.timeoutMs = 120000;
    hostdriver::ProgramResult run = host.run(hostdriver::toolExe(), "quenwick.exe /d", runOptions);
    HostState st = host.finish();
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(st.valid);
    const std::string expected = reference::convert(sc.text, false).text;
    ASSERT_GT(expected.size(), sc.text.size());
    EXPECT_EQ(st.text.size(), expected.size());
    EXPECT_TRUE(st.text == expected) << "the converted text differs";
    EXPECT_EQ(st.pane[0].anchor, 0);
    EXPECT_EQ(st.pane[0].caret, 0);
    EXPECT_EQ(st.count(WM_GETTEXTLENGTH, "pane1"), p.lengthQueries);
}

const LargeCase largeCases[] = {
    {"one_mib_exchange", 1u << 20, SimulatorExe::V0_73_0_1, 0, 0},
    {"one_mib_messages", 1u << 20, SimulatorExe::V0_72_0_6, 0, 1},
    {"eight_mib_exchange", 8u << 20, SimulatorExe::V0_73_0_1, 0, 0},
    {"eight_mib_messages", 8u << 20, SimulatorExe::V0_72_0_6, 0, 1},
    // 256 pieces of what the pane takes, each checked by its caret alone.
    {"eight_mib_messages_32760_per_message", 8u << 20, SimulatorExe::V0_72_0_6, 32760, 1},
};

INSTANTIATE_TEST_SUITE_P(Sizes, LargeText, ::testing::ValuesIn(largeCases),
                         caseName<::testing::TestParamInfo<LargeCase>>);

// Reserves another process's free address space from outside, in ever
// smaller pieces down to `smallest` bytes, each where the system chooses
// (under Wine not every free place shows as free to a query): afterwards no
// free region of that size is left, only smaller ones between.
void fillAddressSpace(HANDLE process, SIZE_T smallest)
{
    for (SIZE_T piece = SIZE_T(1) << 30; piece >= smallest; piece /= 2)
        while (VirtualAllocEx(process, nullptr, piece, MEM_RESERVE, PAGE_NOACCESS))
            ;
}

// A run whose address space is nearly full when its text needs a block
// (no free region of 1 MiB is left; the 1 MiB text needs half as much again
// for its conversion): the memory message still appears, over the host,
// and nothing is written. The simulator holds the last message of the read,
// so the tool waits inside SendMessage while its address space is filled;
// /O shows no dialog, so the box is the first window the tool makes.
TEST(FullAddressSpace, TheMemoryMessageStillAppears)
{
    const std::string tool = hostdriver::toolExe();
    ASSERT_FALSE(tool.empty());
    Scenario sc;
    sc.text = largeSource(1u << 20);
    sc.pane[0] = {100, 100, 0};
    SessionOptions options;
    options.exe = SimulatorExe::V0_72_0_6;
    // Where the write begins, from a run of the same scenario: the first
    // EM_GETLIMITTEXT follows the read's last message.
    int32_t lastOfTheRead = 0;
    {
        hostdriver::Session dry(sc, options);
        ASSERT_TRUE(dry.ready()) << dry.error();
        const hostdriver::ProgramResult run = dry.run(tool, "quenwick.exe /O");
        const HostState st = dry.finish();
        ASSERT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(st.valid);
        const auto write = std::find_if(st.log.begin(), st.log.end(),
                                        [](const hostdriver::LogEntry& e) { return e.msg == EM_GETLIMITTEXT; });
        ASSERT_NE(write, st.log.end());
        lastOfTheRead = int32_t(write - st.log.begin());
    }
    sc.pauseAfter = lastOfTheRead;
    hostdriver::Session host(sc, options);
    ASSERT_TRUE(host.ready()) << host.error();
    hostdriver::RunOptions runOptions;
    bool filled = false;
    runOptions.whilePaused = [&](HANDLE process) {
        fillAddressSpace(process, SIZE_T(1) << 20);
        filled = true;
    };
    const hostdriver::ProgramResult run = host.run(tool, "quenwick.exe /O", runOptions);
    const HostState st = host.finish();
    ASSERT_TRUE(filled);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, failed);
    EXPECT_TRUE(run.boxes.empty());
    ASSERT_TRUE(st.valid);
    EXPECT_TRUE(st.text == sc.text);
    EXPECT_EQ(st.count(EM_REPLACESEL), 0u);
    ASSERT_EQ(st.dialogs.size(), 1u);
    EXPECT_EQ(st.dialogs[0].text, "メモリが足りません。") << utf8(st.dialogs[0].text);
    EXPECT_EQ(st.dialogs[0].title, "Quenwick");
    EXPECT_EQ(st.dialogs[0].icon, "error");
}

// One run of "quenwick.exe /d" against the simulator set up as sc, whose
// executable carries the version of exe.
struct HostRun {
    bool ready = false;
    std::string error;
    hostdriver::ProgramResult run;
    HostState st;
};

HostRun runOnce(const Scenario& sc, SimulatorExe exe)
{
    HostRun result;
    SessionOptions options;
    options.exe = exe;
    hostdriver::Session host(sc, options);
    result.ready = host.ready();
    result.error = host.error();
    if (!result.ready)
        return result;
    result.run = host.run(hostdriver::toolExe(), "quenwick.exe /d");
    result.st = host.finish();
    return result;
}

// With two panes a read in pieces cuts the other pane, which moves the
// active pane's selection; the write back has to land where the user's
// selection was, wherever it lies against the pieces and on every path that
// reads by messages.
enum class Where { beforeLastPiece, insideLastPiece, atTheEnd };

struct TwoPaneCase {
    const char* name;
    size_t size;
    Where where;
    SimulatorExe exe;
    hostdriver::Exchange exchange;
    uint32_t getTextMax;
};

// The start of the character that holds byte at.
int32_t characterStart(const std::string& text, int32_t at)
{
    int32_t i = 0;
    while (i < at) {
        const unsigned char b = static_cast<unsigned char>(text[size_t(i)]);
        const int32_t step = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
        if (i + step > at)
            break;
        i += step;
    }
    return i;
}

class TwoPanes : public ::testing::TestWithParam<TwoPaneCase> {};

TEST_P(TwoPanes, SelectionOfALongTextConvertedInPlace)
{
    const TwoPaneCase& p = GetParam();
    Scenario sc;
    sc.text = largeSource(p.size);
    sc.text.resize(p.size, ' ');
    const int32_t size = int32_t(p.size);
    const int32_t piece = p.getTextMax ? int32_t(p.getTextMax) : 32760;
    const int32_t lastPiece = (size - 1) / piece * piece;
    int32_t from = 0, to = 0;
    switch (p.where) {
    case Where::beforeLastPiece: from = lastPiece / 2; to = lastPiece / 2 + 60; break;
    case Where::insideLastPiece: from = lastPiece + (size - lastPiece) / 3; to = from + 40; break;
    case Where::atTheEnd: from = size - 50; to = size; break;
    }
    from = characterStart(sc.text, from);
    to = characterStart(sc.text, to);
    sc.panes = 2;
    sc.activePane = 2;
    sc.pane[0] = {0, 0, 0};
    sc.pane[1] = {to, from, 0};
    sc.exchange = p.exchange;
    sc.getTextMax = p.getTextMax;
    const HostRun r = runOnce(sc, p.exe);
    ASSERT_TRUE(r.ready) << r.error;
    ASSERT_FALSE(r.run.timedOut);
    EXPECT_EQ(r.run.exitCode, 0u);
    const HostState& st = r.st;
    ASSERT_TRUE(st.valid);
    const std::string part = reference::convert(sc.text.substr(size_t(from), size_t(to - from)), false).text;
    EXPECT_TRUE(st.text == sc.text.substr(0, size_t(from)) + part + sc.text.substr(size_t(to)))
        << "the converted selection is not where it was";
    EXPECT_EQ(st.pane[1].start(), from);
    EXPECT_EQ(st.pane[1].end(), from + int32_t(part.size()));
    EXPECT_EQ(st.count(EM_REPLACESEL), 1u);
}

std::vector<TwoPaneCase> twoPaneCases()
{
    struct Path {
        const char* name;
        SimulatorExe exe;
        hostdriver::Exchange exchange;
    };
    const Path paths[] = {
        {"0_72_0_6", SimulatorExe::V0_72_0_6, hostdriver::Exchange::Honest},
        {"0_72_0_5", SimulatorExe::V0_72_0_5, hostdriver::Exchange::Honest},
        {"no_version", SimulatorExe::NoVersion, hostdriver::Exchange::Honest},
        {"0_73_declined", SimulatorExe::V0_73_0_1, hostdriver::Exchange::Zero},
    };
    struct Place {
        const char* name;
        Where where;
    };
    const Place places[] = {
        {"before", Where::beforeLastPiece}, {"inside", Where::insideLastPiece}, {"end", Where::atTheEnd}};
    static std::vector<std::string> names;
    std::vector<TwoPaneCase> cases;
    for (const Path& path : paths) {
        for (size_t size : {size_t(32000), size_t(40000), size_t(100000)})
            for (const Place& place : places)
                names.push_back(std::string(path.name) + "_" + std::to_string(size) + "_" + place.name),
                cases.push_back({nullptr, size, place.where, path.exe, path.exchange, 0});
        names.push_back(std::string(path.name) + "_246_short_pieces");
        cases.push_back({nullptr, 246, Where::beforeLastPiece, path.exe, path.exchange, 50});
    }
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i].name = names[i].c_str();
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, TwoPanes, ::testing::ValuesIn(twoPaneCases()),
                         caseName<::testing::TestParamInfo<TwoPaneCase>>);

// A host that hands over less than it measured, or takes less than it is
// given: the run fails with its message and exit -1. The host's text is as
// it was: untouched, or put back after a write that the pane cut short;
// where the pane would not take back what it held either, the message says
// that the text was cut, and the host holds what it took.
struct ShortReplyCase {
    const char* name;
    SimulatorExe exe;
    std::string text;  // "" for 40,000 bytes of source text
    int32_t anchor, caret;
    int32_t getTextEmptyFrom;
    int32_t lengthLie;
    uint32_t replaceSelMax;
    hostdriver::Exchange exchange;
    int32_t exchangeExtra;  // bytes a short put leaves out
    const char* message;
    std::string left;  // the host's text afterwards; "" for as it was
    uint32_t textMax = 0;
    bool limitTold = true;  // EM_GETLIMITTEXT tells textMax; false: 0
};

class ShortReplies : public ::testing::TestWithParam<ShortReplyCase> {};

TEST_P(ShortReplies, FailAndSaySo)
{
    const ShortReplyCase& p = GetParam();
    Scenario sc;
    sc.text = p.text.empty() ? largeSource(40000) : p.text;
    sc.pane[0] = {p.anchor, p.caret, 0};
    sc.getTextEmptyFrom = p.getTextEmptyFrom;
    sc.lengthLie = p.lengthLie;
    sc.replaceSelMax = p.replaceSelMax;
    sc.exchange = p.exchange;
    sc.exchangeExtra = p.exchangeExtra;
    sc.textMax = p.textMax;
    if (!p.limitTold)
        sc.getLimitFixed = 0;
    const HostRun r = runOnce(sc, p.exe);
    ASSERT_TRUE(r.ready) << r.error;
    ASSERT_FALSE(r.run.timedOut);
    EXPECT_EQ(r.run.exitCode, failed);
    const HostState& st = r.st;
    ASSERT_TRUE(st.valid);
    EXPECT_TRUE(st.text == (p.left.empty() ? sc.text : p.left)) << utf8(st.text.substr(0, 80));
    ASSERT_EQ(st.dialogs.size(), 1u);
    EXPECT_EQ(st.dialogs[0].text, p.message) << utf8(st.dialogs[0].text);
    EXPECT_EQ(st.dialogs[0].icon, "error");
    EXPECT_EQ(st.undoDepth, 0);
    // A selection that was put back, or never written over, is selected
    // again as it was.
    if (p.left.empty() && p.anchor != p.caret) {
        EXPECT_EQ(st.pane[0].start(), std::min(p.anchor, p.caret));
        EXPECT_EQ(st.pane[0].end(), std::max(p.anchor, p.caret));
    }
}

const char fetchFailed[] = "テキストの取得に失敗しました。";
const char putBack[] = "テキストの書き戻しに失敗しました。元のテキストに戻しました。";
const char cut[] = "テキストの書き戻しに失敗しました。元に戻すこともできず、テキストが途中で切れています。";
const char tooLong[] = "変換後のテキストが TeraPad の上限を超えるため、書き戻しませんでした。";

// The pane that takes one byte per EM_REPLACESEL takes nothing of a
// double-byte character, of the converted text and of the text before
// alike; the short put leaves out the same number of bytes of both. 13
// bytes of shortLine become 14, and the 6 bytes selected of twoQuotes 7.
const std::string shortLine = "x = \"表示\";\r\n";
const std::string twoQuotes = "x = \"表示\"; '表'\r\n";
const uint32_t twoQuotesBytes = uint32_t(twoQuotes.size());
constexpr auto V73 = SimulatorExe::V0_73_0_1;
constexpr auto V72 = SimulatorExe::V0_72_0_6;
constexpr auto honest = hostdriver::Exchange::Honest;

const ShortReplyCase shortReplyCases[] = {
    {"first_get_text_empty", V72, "", 100, 100, 1, 0, 0, honest, 0, fetchFailed, ""},
    {"later_piece_empty", V72, "", 100, 100, 2, 0, 0, honest, 0, fetchFailed, ""},
    {"length_over_reported", SimulatorExe::V0_72_0_5, "", 100, 100, 0, 7, 0, honest, 0, fetchFailed, ""},
    {"selection_write_takes_nothing", V72, shortLine, 5, 9, 0, 0, 1, honest, 0, cut, "x = \"\";\r\n"},
    {"whole_write_stops_short", V72, shortLine, 0, 0, 0, 0, 1, honest, 0, cut, "x = \""},
    {"exchange_whole_put_short", V73, shortLine, 0, 0, 0, 0, 0, hostdriver::Exchange::ShortPut, 2, cut,
     "x = \"表示\";"},
    {"exchange_selection_put_short", V73, twoQuotes, 4, 10, 0, 0, 0, hostdriver::Exchange::ShortPut, 3, cut,
     "x = \"表; '表'\r\n"},
    // A pane whose text holds 13 bytes at most: the 14 converted bytes do
    // not fit, the 13 before do.
    {"whole_write_put_back", V72, shortLine, 0, 0, 0, 0, 0, honest, 0, putBack, "", 13, false},
    {"exchange_whole_put_back", V73, shortLine, 0, 0, 0, 0, 0, honest, 0, putBack, "", 13, false},
    {"selection_write_put_back", V72, twoQuotes, 4, 10, 0, 0, 0, honest, 0, putBack, "", twoQuotesBytes, false},
    {"exchange_selection_put_back", V73, twoQuotes, 10, 4, 0, 0, 0, honest, 0, putBack, "", twoQuotesBytes, false},
    // The same panes, telling their limit: nothing is written.
    {"whole_longer_than_the_limit", V72, shortLine, 0, 0, 0, 0, 0, honest, 0, tooLong, "", 13},
    {"exchange_whole_longer_than_the_limit", V73, shortLine, 0, 0, 0, 0, 0, honest, 0, tooLong, "", 13},
    {"selection_longer_than_the_limit", V72, twoQuotes, 4, 10, 0, 0, 0, honest, 0, tooLong, "", twoQuotesBytes},
    {"exchange_selection_longer_than_the_limit", V73, twoQuotes, 4, 10, 0, 0, 0, honest, 0, tooLong, "",
     twoQuotesBytes},
};

INSTANTIATE_TEST_SUITE_P(Hosts, ShortReplies, ::testing::ValuesIn(shortReplyCases),
                         caseName<::testing::TestParamInfo<ShortReplyCase>>);

}  // namespace
