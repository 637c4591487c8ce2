// The scenario and state files between the driver and the simulator: a file
// written by hand in the documented format reads as meant, malformed values
// are refused, and what one side writes the other reads back unchanged.
#include <gtest/gtest.h>

#include <string>

#include "hostsim/HostScenario.h"

using namespace hostsim;

namespace {

// Parses one string holding many kinds of key, then checks the fields one by one, so a key wired
// to the wrong field shows up by name.
TEST(ScenarioFile, HandWrittenKeysReachTheirFields)
{
    // The first line ends in CRLF and the rest in LF, so both endings must be accepted. Text
    // values are hex pairs, two digits a byte: 433a5c782e657865 becomes the eight characters of
    // C:\x.exe. The unknown key sits before logHidden, so parsing has to carry on past it.
    const std::string file =
        "text=955c61\r\n"
        "panes=2\n"
        "pane2=3|4|5\n"
        "activePane=2\n"
        "activeReply=second\n"
        "selModeFixed=-1\n"
        "selModeOffered=0\n"
        "exchange=overwrite\n"
        "squatMappingSize=4294967295\n"
        "TTeraPadExeName=433a5c782e657865\n"
        "getTextMax=32760\n"
        "textMax=4000\n"
        "getLimitFixed=0\n"
        "pauseAfter=12\n"
        "logText=0\n"
        "lengthLie=-3\n"
        "changeAfter=7\n"
        "changeText=\n"
        "oniwnd=1\n"
        "window=1|2|300|200\n"
        "answer=tick+ok\n"
        "answer=cancel\n"
        "no such key=5\n"
        "logHidden=1\n";
    Scenario s;
    ASSERT_TRUE(parseScenario(file, s));
    // The literal is split because a hex escape takes every hex digit that follows; unsplit, the
    // final a would be absorbed into \x5C.
    EXPECT_EQ(s.text, "\x95\x5C" "a");
    EXPECT_EQ(s.panes, 2);
    // Panes are numbered from 1 in the file but from 0 in the array, so pane2 lands in pane[1].
    // activePane, by contrast, keeps the file's number.
    EXPECT_EQ(s.pane[1].anchor, 3);
    EXPECT_EQ(s.pane[1].caret, 4);
    EXPECT_EQ(s.pane[1].topLine, 5);
    EXPECT_EQ(s.activePane, 2);
    EXPECT_EQ(s.activeReply, ActiveReply::Second);
    EXPECT_EQ(s.selModeFixed, -1);
    EXPECT_FALSE(s.selModeOffered);
    EXPECT_EQ(s.exchange, Exchange::Overwrite);
    // This is the largest unsigned 32-bit value; reading it through a signed 32-bit type would not
    // preserve it.
    EXPECT_EQ(s.squatMappingSize, 4294967295u);
    EXPECT_FALSE(s.editedFileName.present);
    EXPECT_TRUE(s.exeName.present);
    EXPECT_EQ(s.exeName.text, "C:\\x.exe");
    EXPECT_EQ(s.getTextMax, 32760u);
    EXPECT_EQ(s.textMax, 4000u);
    EXPECT_EQ(s.getLimitFixed, 0);
    EXPECT_EQ(s.pauseAfter, 12);
    EXPECT_FALSE(s.logText);
    EXPECT_EQ(s.lengthLie, -3);
    EXPECT_EQ(s.changeAfter, 7);
    EXPECT_TRUE(s.oniwnd);
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.height, 200);
    // A repeated answer key appends in file order, and the plus sign does not split an entry.
    EXPECT_EQ(s.answers, (std::vector<std::string>{"tick+ok", "cancel"}));
    EXPECT_TRUE(s.logHidden);
    // Untouched fields keep their defaults.
    EXPECT_EQ(s.exchangeExtra, 2);
    // These literals pin the defaults, so changing one in Scenario means changing it here too.
    EXPECT_EQ(s.lifetimeMs, 120000);
    EXPECT_EQ(s.title, "hostsim");
}

TEST(ScenarioFile, MalformedValuesAreRefused)
{
    // An empty value is refused for exchange, which needs a known word, although changeText
    // accepts one above.
    const char* const bad[] = {
        "text=abc",              // odd number of hex digits
        "title=zz",              // no hex digits
        "TEdit=4g",
        "pane1=1|2",             // three fields wanted
        "window=1|2|3",
        "activeReply=sometimes",
        "exchange=",
    };
    for (const char* line : bad) {
        Scenario s;
        // The valid panes line comes first, so a refusal can only stem from the bad line, and one
        // bad line must fail the whole parse.
        EXPECT_FALSE(parseScenario(std::string("panes=1\n") + line + "\n", s)) << line;
    }
}

TEST(ScenarioFile, WhatIsWrittenReadsBack)
{
    Scenario s;
    // The explicit length keeps all five bytes; without it the string would stop at the zero byte
    // and hold just "a".
    s.text = std::string("a\0b\x81\x5C", 5);
    s.panes = 2;
    s.paneDelayMs = 50;
    s.pane[0] = {1, 2, 3};
    s.pane[1] = {4, 5, 6};
    s.activePane = 2;
    s.activeReply = ActiveReply::Ignore;
    s.selModeFixed = 1;
    s.selModeSelected = 9;
    s.selModeOffered = false;
    s.exchange = Exchange::Zero;
    s.exchangeExtra = 11;
    s.squatMappingSize = 4096;
    // Present but empty must stay distinct from absent, which is what exeName is left as.
    s.editedFileName = {true, ""};
    s.iniFilePath = {true, "C:\\t.ini"};
    s.getTextMax = 7;
    s.replaceSelMax = 8;
    s.textMax = 9;
    s.getLimitFixed = -1;
    s.pauseAfter = 4;
    s.pauseEvent = "paused";
    s.resumeEvent = "resume";
    s.logText = false;
    s.lengthLie = 12;
    s.getTextEmptyFrom = 2;
    s.changeAfter = 3;
    s.changeText = "new";
    s.oniwnd = true;
    s.x = -10;
    s.y = 20;
    s.width = 30;
    s.height = 40;
    s.title = "\x83\x5C";
    s.answers = {"leave", "close"};
    s.answerDelayMs = 5;
    s.shotPrefix = "Z:\\shot";
    s.logHidden = true;
    s.stateFile = "Z:\\state";
    s.readyEvent = "ev";
    s.lifetimeMs = 99;
    Scenario back;
    ASSERT_TRUE(parseScenario(formatScenario(s), back));
    // Comparing the formatted texts covers whatever formatScenario writes, but a field it omitted
    // would be missing from both sides, so some fields are also compared directly.
    EXPECT_EQ(formatScenario(back), formatScenario(s));
    EXPECT_EQ(back.text, s.text);
    EXPECT_EQ(back.pane[1].topLine, 6);
    EXPECT_TRUE(back.editedFileName.present);
    EXPECT_FALSE(back.exeName.present);
    EXPECT_EQ(back.iniFilePath.text, s.iniFilePath.text);
    EXPECT_EQ(back.lifetimeMs, 99);
    // A default scenario writes no optional field.
    EXPECT_EQ(formatScenario(Scenario()).find("selModeFixed="), std::string::npos);
    EXPECT_EQ(formatScenario(Scenario()).find("TEdit="), std::string::npos);
    EXPECT_EQ(formatScenario(Scenario()).find("getLimitFixed="), std::string::npos);
}

TEST(StateFile, WhatIsWrittenReadsBack)
{
    HostState st;
    st.valid = true;
    // The embedded line break must survive a format that is itself made of lines.
    st.text = "x\r\ny";
    st.pane[0] = {true, 3, 1};
    st.undoDepth = 2;
    st.lostMessages = 1;
    LogEntry e;
    e.window = "pane1";
    e.msg = 0x00C2;
    e.wParam = 1;
    e.lParam = 1;
    e.result = -1;
    e.hasText = true;
    e.text = "a|b";
    e.note = "TeraPad_Map_1 size=4096";
    // Both times exceed the 32-bit range of 4294967295, so they need 64-bit storage all the way
    // through; they lie 123 apart.
    e.enteredUs = 5000000000;
    e.returnedUs = 5000000123;
    st.log = {e};
    DialogRecord d;
    d.kind = "dialog";
    d.owner = "main";
    d.title = "t";
    d.x = -4;
    d.controls = {{1, "Button", "OK", 0x50010001u, -1}, {1001, "Button", "c", 3, 1}};
    d.answer = "tick+ok";
    // The log holds one entry, so index 1 points just past its end and must still be accepted.
    d.logIndex = 1;
    st.dialogs = {d};
    st.handlerUs = 123;
    st.paints = 4;
    st.paintUs = 56;
    HostState back;
    ASSERT_TRUE(parseState(formatState(st), back));
    EXPECT_TRUE(back == st);
    EXPECT_FALSE(back.pane[1].present);
    EXPECT_EQ(back.count(0x00C2, "pane1"), 1u);
    EXPECT_EQ(back.log[0].enteredUs, 5000000000);
    EXPECT_EQ(back.log[0].returnedUs, 5000000123);
    EXPECT_EQ(back.handlerUs, 123);
    EXPECT_EQ(back.paints, 4);
    EXPECT_EQ(back.paintUs, 56);
    // Kept last because it reuses back, whose contents the checks above rely on.
    EXPECT_FALSE(parseState("text=00\n", back)) << "a state without its end line is cut short";
}

}  // namespace
