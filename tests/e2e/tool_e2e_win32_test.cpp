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
#include "tests/e2e/ReferenceConversion.h"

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
        part = reference::convert(part, outcome == Outcome::everywhere);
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

// Presses Esc in the first dialog that appears over the host window.
void escapeWhenShown(HWND host, DWORD* pressed)
{
    for (int i = 0; i < 200; ++i) {
        HWND dialog = nullptr;
        for (HWND w : hostsim::findDialogWindows()) {
            if (GetWindow(w, GW_OWNER) == host)
                dialog = w;
        }
        if (dialog) {
            Sleep(300);
            PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageA(dialog, WM_KEYUP, VK_ESCAPE, 0xC0010001);
            *pressed = 1;
            return;
        }
        Sleep(50);
    }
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
        escape = std::thread(escapeWhenShown, host.mainWindow(), &pressed);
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

    const std::string part = reference::convert(sc.text.substr(start, end - start), false);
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
        for (int i = 0; i < 40 && GetForegroundWindow() != other; ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(25);
        }
        ASSERT_EQ(GetForegroundWindow(), other);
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
};

class LargeText : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeText, ConvertedWhole)
{
    const LargeCase& p = GetParam();
    Scenario sc;
    sc.text = largeSource(p.size);
    sc.exchange = hostdriver::Exchange::Honest;
    sc.pane[0] = {100, 100, 0};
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
    const std::string expected = reference::convert(sc.text, false);
    ASSERT_GT(expected.size(), sc.text.size());
    EXPECT_EQ(st.text.size(), expected.size());
    EXPECT_TRUE(st.text == expected) << "the converted text differs";
    EXPECT_EQ(st.pane[0].anchor, 0);
    EXPECT_EQ(st.pane[0].caret, 0);
}

const LargeCase largeCases[] = {
    {"one_mib_exchange", 1u << 20, SimulatorExe::V0_73_0_1},
    {"one_mib_messages", 1u << 20, SimulatorExe::V0_72_0_6},
    {"eight_mib_exchange", 8u << 20, SimulatorExe::V0_73_0_1},
    {"eight_mib_messages", 8u << 20, SimulatorExe::V0_72_0_6},
};

INSTANTIATE_TEST_SUITE_P(Sizes, LargeText, ::testing::ValuesIn(largeCases),
                         caseName<::testing::TestParamInfo<LargeCase>>);

}  // namespace
