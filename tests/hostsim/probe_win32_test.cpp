// Probe of the host simulator: every message it answers is sent across
// processes, as the tool sends it, and the replies and the simulator's state
// are checked against the standard meaning of the messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/Handles_win32.h"
#include "hostsim/HostProtocol.h"
#include "hostsim/driver/hostdriver_win32.h"
#include "tests/support/WaitFor_win32.h"

using namespace hostdriver;

namespace {


// Valid cp932 of exactly n bytes: double-byte characters with the trail byte
// 0x5C, other double-byte characters, half-width kana, ASCII, backslashes and
// line breaks.
std::string sampleText(size_t n)
{
    // Each piece is one character or one line break. They are added whole, so that the text stays
    // valid wherever it ends.
    static const char* const pieces[] = {
        "\x95\x5C", "a", "\x83\x5C", "\xB1", "\x82\xA0", "\\", "\x94\x5C", "\r\n", "\xDF", "\x88\x9F", "Z",
    };
    std::string s;
    // 7 and the 11 pieces share no factor, so each 11 steps use every piece once, in the order 0,
    // 7, 3, 10, 6, 2, 9, 5, 1, 8, 4. One such round is 17 bytes long.
    for (size_t i = 0; s.size() < n; ++i) {
        const char* p = pieces[(i * 7) % (sizeof pieces / sizeof pieces[0])];
        // A two-byte piece that would pass n is replaced by an "x", which lands on the last byte:
        // sampleText(1) is "x", and sampleText(0) is empty.
        s += s.size() + std::strlen(p) > n ? "x" : p;
    }
    return s;
}

// bufferSize counts the terminating NUL, as WM_GETTEXT does, so a text of n bytes needs n + 1. The
// string is one byte longer than the pane is told and filled with 0x7F, so a missing NUL shows up.
std::string readText(HWND pane, size_t bufferSize)
{
    std::string buffer(bufferSize + 1, '\x7F');
    LRESULT got = SendMessageA(pane, WM_GETTEXT, WPARAM(bufferSize), LPARAM(&buffer[0]));
    // Checked before the reply is used as an index: a reply outside the buffer becomes a text that
    // no expected value equals.
    if (got < 0 || size_t(got) > bufferSize)
        return "<bad reply>";
    EXPECT_EQ(buffer[size_t(got)], '\0') << "reply not NUL-terminated";
    return buffer.substr(0, size_t(got));
}

// The name is built from the low 32 bits of the main window's handle, which are the significant
// ones, so a 32-bit and a 64-bit process reach the same name.
std::string blockName(HWND main)
{
    return hostprotocol::blockName(uint32_t(UINT_PTR(main)));
}

// A block created the way the tool creates it: the text's size plus the slack.
struct Block {
    // Members are initialised in the order they are declared: lastError must stay right after
    // mapping, so that GetLastError still tells how CreateFileMappingA went. On destruction the
    // view goes before the mapping it came from.
    const MappingHandle mapping;
    const DWORD lastError;
    const MappedView mapped;
    char* const view;
    // Must be built before the exchange message is sent and live until the reply, because the host
    // finds the block by its name alone. Callers check view before they write through it.
    Block(HWND main, size_t n)
        : mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     DWORD(n + hostprotocol::blockSlack), blockName(main).c_str())),
          lastError(GetLastError()),
          mapped(mapping, FILE_MAP_WRITE),
          view(mapped.bytes())
    {
    }
    // The size of the view, not the size asked for; the two differ when a block of that name
    // existed already.
    size_t size() const { return mapped.size(); }
};

// Positions are byte offsets into the first pane; with the defaults the caret stands at the start
// and nothing is selected.
Scenario withText(const std::string& text, int32_t anchor = 0, int32_t caret = 0)
{
    Scenario sc;
    sc.text = text;
    sc.pane[0].anchor = anchor;
    sc.pane[0].caret = caret;
    return sc;
}

}  // namespace

// The parameter is the size of the text in bytes.
class TextRoundTrip : public ::testing::TestWithParam<size_t> {};

// Asks for one byte more than the length to make room for the NUL. The texts are compared inside
// EXPECT_TRUE, so a mismatch does not print 100000 bytes.
TEST_P(TextRoundTrip, ReadByGetTextEqualsTheScenarioText)
{
    std::string text = sampleText(GetParam());
    Session host(withText(text));
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    EXPECT_EQ(SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0), LRESULT(text.size()));
    EXPECT_TRUE(readText(pane, text.size() + 1) == text);
    // A buffer of 3 holds two bytes and the NUL. The sample starts with a double-byte character,
    // so the cut falls on its end.
    if (text.size() > 3) {  // a smaller buffer gets the start of the text
        EXPECT_TRUE(readText(pane, 3) == text.substr(0, 2));
    }
}

// The selection 0 to 3 covers the whole of "old", so the insertion becomes the entire text.
// EM_REPLACESEL reads up to a NUL, and the sample contains none.
TEST_P(TextRoundTrip, WrittenByReplaceSelEqualsTheStateText)
{
    std::string text = sampleText(GetParam());
    Session host(withText("old", 0, 3));
    ASSERT_TRUE(host.ready()) << host.error();
    SendMessageA(host.pane(0), EM_REPLACESEL, 0, LPARAM(text.c_str()));
    HostState st = host.finish();
    ASSERT_TRUE(st.valid);
    // The sizes are compared first: on a mismatch this prints two numbers, where the next line
    // says only that the texts differ.
    EXPECT_EQ(st.text.size(), text.size());
    EXPECT_TRUE(st.text == text);
    ASSERT_EQ(st.count(EM_REPLACESEL), 1u);
    EXPECT_TRUE(st.messages(EM_REPLACESEL)[0].text == text);
    EXPECT_EQ(st.pane[0].caret, int32_t(text.size()));  // the caret follows the insertion
}

// Empty and one byte are the edge cases, 32760 and 32761 lie on both sides of the cap used in the
// piecewise tests below, and 100000 is more than 16 bits can count.
INSTANTIATE_TEST_SUITE_P(Sizes, TextRoundTrip, ::testing::Values(0, 1, 32760, 32761, 100000));

// With the anchor at 40 and the caret at 12, the start must still be the smaller position. The
// reply packs both into one number: 40 << 16 | 12 = 2621452.
TEST(Selection, GetSelFillsBothPointerFormsAndPacksTheReply)
{
    Session host(withText(sampleText(100), 40, 12));  // caret before the anchor
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    // Values that no position in a text of 100 bytes can have, so an untouched variable is
    // noticed.
    DWORD start = 0xAAAA, end = 0xBBBB;
    EXPECT_EQ(SendMessageA(pane, EM_GETSEL, WPARAM(&start), LPARAM(&end)), MAKELONG(12, 40));
    EXPECT_EQ(start, 12u);
    EXPECT_EQ(end, 40u);
    start = 0xAAAA;
    // A null pointer for the end is allowed; the start must be written all the same.
    SendMessageA(pane, EM_GETSEL, WPARAM(&start), 0);
    EXPECT_EQ(start, 12u);

    // 0 and -1 select from the start to the end of the text, here 0 to 100.
    SendMessageA(pane, EM_SETSEL, 0, -1);  // everything
    SendMessageA(pane, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 100u);
    SendMessageA(pane, EM_SETSEL, 7, 7);
    SendMessageA(pane, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(end, 7u);
}

// The packed reply has 16 bits for each position. 70000 and 80000 do not fit, so the reply is -1
// and the pointers are the one way to learn them.
TEST(Selection, PositionsBeyond65535ComeThroughThePointers)
{
    Session host(withText(sampleText(100000), 70000, 80000));
    ASSERT_TRUE(host.ready()) << host.error();
    DWORD start = 0, end = 0;
    EXPECT_EQ(SendMessageA(host.pane(0), EM_GETSEL, WPARAM(&start), LPARAM(&end)), -1);
    EXPECT_EQ(start, 70000u);
    EXPECT_EQ(end, 80000u);
}

// Deletes "234" and then "01". Each undo takes back the latest deletion still on the stack, so
// "01" returns first and "234" second.
TEST(Undo, DeletionsComeBackOneUndoEach)
{
    Session host(withText("0123456789"));
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    SendMessageA(pane, EM_SETSEL, 2, 5);
    SendMessageA(pane, WM_CLEAR, 0, 0);
    EXPECT_EQ(readText(pane, 100), "0156789");
    SendMessageA(pane, EM_SETSEL, 0, 2);
    SendMessageA(pane, WM_CLEAR, 0, 0);
    EXPECT_EQ(readText(pane, 100), "56789");
    // state() reports in the middle of the session, which goes on afterwards; finish() is left for
    // the end.
    EXPECT_EQ(host.state().undoDepth, 2);

    EXPECT_EQ(SendMessageA(pane, EM_UNDO, 0, 0), TRUE);
    EXPECT_EQ(readText(pane, 100), "0156789");
    EXPECT_EQ(SendMessageA(pane, EM_UNDO, 0, 0), TRUE);
    EXPECT_EQ(readText(pane, 100), "0123456789");
    // With nothing left to undo the reply is FALSE and the text must stay as it is.
    EXPECT_EQ(SendMessageA(pane, EM_UNDO, 0, 0), FALSE);
    EXPECT_EQ(readText(pane, 100), "0123456789");
    HostState st = host.finish();
    EXPECT_EQ(st.undoDepth, 0);
    EXPECT_EQ(st.pane[0].start(), 2);  // the restored piece is selected
    EXPECT_EQ(st.pane[0].end(), 5);
}

// The wParam of EM_REPLACESEL decides whether the edit can be undone. With 0 the "bc" replaced by
// "XYZ" is gone for good; with 1 the "a" replaced by a double-byte character comes back.
TEST(Undo, ReplaceSelIsUndoableOnlyWhenAsked)
{
    Session host(withText("abcdef", 1, 3));
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    SendMessageA(pane, EM_REPLACESEL, 0, LPARAM("XYZ"));
    EXPECT_EQ(readText(pane, 100), "aXYZdef");
    EXPECT_EQ(SendMessageA(pane, EM_UNDO, 0, 0), FALSE);
    EXPECT_EQ(readText(pane, 100), "aXYZdef");
    SendMessageA(pane, EM_SETSEL, 0, 1);
    SendMessageA(pane, EM_REPLACESEL, 1, LPARAM("\x95\x5C"));
    EXPECT_EQ(readText(pane, 100), "\x95\x5CXYZdef");
    EXPECT_EQ(SendMessageA(pane, EM_UNDO, 0, 0), TRUE);
    EXPECT_EQ(readText(pane, 100), "aXYZdef");
}

// The tool's piecewise read: read a piece, delete it, read on, and undo
// every deletion at the end; the pane must end up as it started.
TEST(Undo, PiecewiseReadWithDeletionsRestoresTheText)
{
    std::string text = sampleText(100000);
    Scenario sc = withText(text, 5, 9);
    // Limits each read to 32760 bytes, which is why the loop below asks with a buffer of 32761,
    // one more for the NUL.
    sc.getTextMax = 32760;
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    std::string got;
    int deletions = 0;
    for (;;) {
        std::string piece = readText(pane, 32761);
        got += piece;
        // Stops before the last piece is deleted. The check for an empty piece ends the loop even
        // if the pane stops giving text.
        if (got.size() >= text.size() || piece.empty())
            break;
        // Removes just what was read, so the next WM_GETTEXT, which reads from the start,
        // continues with the following bytes.
        SendMessageA(pane, EM_SETSEL, 0, LPARAM(piece.size()));
        SendMessageA(pane, WM_CLEAR, 0, 0);
        ++deletions;
    }
    EXPECT_TRUE(got == text);
    // The samples' 17-byte rounds put a double-byte character across byte 32760, so each full
    // piece is 32759 bytes. Three of them make 98277, and the fourth read brings the remaining
    // 1723 and needs no deletion.
    EXPECT_EQ(deletions, 3);
    for (int i = 0; i < deletions; ++i)
        SendMessageA(pane, EM_UNDO, 0, 0);
    HostState st = host.finish();
    EXPECT_TRUE(st.text == text);
    EXPECT_EQ(st.undoDepth, 0);
}

// The line breaks end at bytes 4 and 9, so the three lines start at 0, 4 and 9. The double-byte
// character takes bytes 4 and 5, and positions count bytes, not characters.
TEST(Lines, LineIndexLineFromCharAndFirstVisibleLine)
{
    Scenario sc = withText("ab\r\n\x95\x5C" "d\r\nef", 5, 9);
    // The scenario's figure is reported as it stands, although the text has three lines.
    sc.pane[0].topLine = 7;
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    // -1 means the current line, but each message has its own idea of it: EM_LINEINDEX takes the
    // caret's line, EM_LINEFROMCHAR the line where the selection starts. A line past the end gives
    // -1; a position past the end gives the last line.
    struct Row {
        UINT msg;
        int32_t wParam;
        LRESULT expected;
    } rows[] = {
        {EM_LINEINDEX, 0, 0},       {EM_LINEINDEX, 1, 4},      {EM_LINEINDEX, 2, 9},
        {EM_LINEINDEX, 3, -1},      {EM_LINEINDEX, -1, 9},     // the line of the caret (at 9)
        {EM_LINEFROMCHAR, -1, 1},   // selection 5..9: the line of its start
        {EM_LINEFROMCHAR, 0, 0},    {EM_LINEFROMCHAR, 9, 2},   {EM_LINEFROMCHAR, 500, 2},
        {EM_GETFIRSTVISIBLELINE, 0, 7},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SendMessageA(pane, r.msg, WPARAM(r.wParam), 0), r.expected)
            << "message " << std::hex << r.msg << " wParam " << std::dec << r.wParam;
}

// The line messages after edits in the middle, at the start and undone,
// against the line starts counted in the text the state reports.
TEST(Lines, LineMessagesFollowEdits)
{
    // The selection 5 to 9 is "two" and its CR, so the LF stays behind as a line break of its own.
    // After the edits and the undo the text is "one", "A", an empty line, "B", "C", "three" and an
    // empty last line, with starts 0, 5, 8, 9, 12, 14 and 21.
    Session host(withText("one\r\ntwo\r\nthree\r\n", 5, 9));
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    SendMessageA(pane, EM_REPLACESEL, 1, LPARAM("A\r\nB\r\nC"));
    SendMessageA(pane, EM_SETSEL, 0, 4);
    SendMessageA(pane, WM_CLEAR, 0, 0);
    SendMessageA(pane, EM_SETSEL, 3, 3);
    SendMessageA(pane, EM_REPLACESEL, 0, LPARAM("\n"));
    SendMessageA(pane, EM_UNDO, 0, 0);  // the deletion comes back
    const HostState st = host.state();
    ASSERT_TRUE(st.valid);
    std::vector<int32_t> starts{0};
    for (size_t i = 0; i < st.text.size(); ++i)
        if (st.text[i] == '\n')
            starts.push_back(int32_t(i) + 1);
    ASSERT_EQ(SendMessageA(pane, EM_GETLINECOUNT, 0, 0), LRESULT(starts.size())) << st.text;
    // Goes one line past the last, where the reply must be -1.
    for (size_t line = 0; line <= starts.size(); ++line)
        EXPECT_EQ(SendMessageA(pane, EM_LINEINDEX, WPARAM(line), 0), line < starts.size() ? starts[line] : -1)
            << "line " << line;
    size_t line = 0;
    // Includes the position right after the last byte, which belongs to the last line. line only
    // moves forward, as the positions rise.
    for (int32_t pos = 0; pos <= int32_t(st.text.size()); ++pos) {
        while (line + 1 < starts.size() && starts[line + 1] <= pos)
            ++line;
        EXPECT_EQ(SendMessageA(pane, EM_LINEFROMCHAR, WPARAM(pos), 0), LRESULT(line)) << "position " << pos;
    }
}

// Each logged message carries the time its handler was entered and left;
// the state adds up the time inside the handlers.
TEST(Log, MessagesCarryTheirHandlerTimes)
{
    // A large text gives the handlers some work to measure.
    Session host(withText(sampleText(200000)));
    ASSERT_TRUE(host.ready()) << host.error();
    std::string buffer(200001, '\0');
    for (int i = 0; i < 3; ++i) {
        SendMessageA(host.pane(0), WM_GETTEXTLENGTH, 0, 0);
        SendMessageA(host.pane(0), WM_GETTEXT, WPARAM(buffer.size()), LPARAM(&buffer[0]));
    }
    const HostState st = host.finish();
    ASSERT_TRUE(st.valid);
    // Three rounds of two messages.
    ASSERT_EQ(st.log.size(), 6u);
    int64_t inside = 0, last = 0;
    for (const LogEntry& e : st.log) {
        EXPECT_GT(e.enteredUs, 0);
        // last is the time the previous handler was left, so this also shows that the logged
        // handlers did not overlap.
        EXPECT_GE(e.enteredUs, last) << "entries in the order received";
        EXPECT_GE(e.returnedUs, e.enteredUs);
        inside += e.returnedUs - e.enteredUs;
        last = e.returnedUs;
    }
    // Wine's own WM_GETTEXT after each length is counted, not logged.
    EXPECT_GE(st.handlerUs, inside);
    // The time inside the handlers cannot exceed the span from the first entry to the last return.
    EXPECT_LE(st.handlerUs, st.log.back().returnedUs - st.log.front().enteredUs);
}

TEST(Limits, GetTextCapNeverSplitsACharacterAndTheLengthStaysWhole)
{
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "\x95\x5C";  // 1000 bytes, all double-byte
    // Each character has two bytes, so a cap of 99 leaves room for 49 of them, 98 bytes. A cap of
    // 2000 is above the length and changes nothing.
    struct Row {
        uint32_t cap;
        size_t expected;
    } rows[] = {{100, 100}, {99, 98}, {2000, 1000}};
    for (const Row& r : rows) {
        Scenario sc = withText(text);
        sc.getTextMax = r.cap;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HWND pane = host.pane(0);
        // The cap applies to the text handed out, not to the length, so a caller can see that it
        // got less than there is.
        EXPECT_EQ(SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0), 1000) << "cap " << r.cap;
        EXPECT_TRUE(readText(pane, 1001) == text.substr(0, r.expected)) << "cap " << r.cap;
        HostState st = host.finish();
        // Wine's own WM_GETTEXT after the length stays out of the log.
        ASSERT_EQ(st.log.size(), 2u);
        EXPECT_EQ(st.log[0].msg, unsigned(WM_GETTEXTLENGTH));
        EXPECT_EQ(st.log[1].msg, unsigned(WM_GETTEXT));
        // wParam is what the caller asked for and result what it got, so the log shows the cut.
        EXPECT_EQ(st.log[1].wParam, 1001);
        EXPECT_EQ(st.log[1].result, int32_t(r.expected));
    }
}

TEST(Limits, ReplaceSelTakesAtMostTheCap)
{
    std::string text = sampleText(70000);
    Scenario sc = withText("");
    sc.replaceSelMax = 32760;
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    SendMessageA(pane, EM_REPLACESEL, 0, LPARAM(text.c_str()));
    // Since the pane was empty, its length now tells how much of the message was taken.
    LRESULT took = SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0);
    // One byte less than the cap is allowed for: a double-byte character that does not fit whole
    // is left out.
    EXPECT_GE(took, 32759);
    EXPECT_LE(took, 32760);
    EXPECT_TRUE(readText(pane, 70001) == text.substr(0, size_t(took)));
    // The caret stands after what was inserted, so the rest can simply be sent on.
    SendMessageA(pane, EM_REPLACESEL, 0, LPARAM(text.c_str() + took));
    // Counts on the second message taking as many bytes as the first. It does: 32759 bytes are
    // 1927 whole rounds of 17, so the second message starts with the same pattern and is cut at
    // the same point.
    SendMessageA(pane, EM_REPLACESEL, 0, LPARAM(text.c_str() + 2 * took));
    HostState st = host.finish();
    EXPECT_TRUE(st.text == text);
    ASSERT_EQ(st.count(EM_REPLACESEL), 3u);
    // The log keeps all 70000 bytes that arrived, not the 32759 that were kept.
    EXPECT_EQ(st.messages(EM_REPLACESEL)[0].text.size(), 70000u);  // logged as received
}

// A pane whose text holds textMax bytes at most: EM_REPLACESEL and the put
// keep the whole characters that fit around what stays, the caret follows
// what was kept, and EM_GETLIMITTEXT tells the limit unless told otherwise.
TEST(Limits, TextLimitOfThePane)
{
    // The limit told and the limit kept are separate: the text must come out the same whether the
    // pane tells 9, 0 or 5000.
    struct Row {
        const char* what;
        bool put;
        WPARAM scope;              // the put's
        // Empty means that the pane tells its real limit; a value is told in its place, and 0
        // counts as a value.
        std::optional<int32_t> fixed;
        std::string expected;
        LRESULT limit;
    };
    const Row rows[] = {
        {"EM_REPLACESEL", false, 0, {}, "01\x95\x5C" "6789", 9},
        {"EM_REPLACESEL, limit not told", false, 0, 0, "01\x95\x5C" "6789", 0},
        {"EM_REPLACESEL, a limit told wrongly", false, 0, 5000, "01\x95\x5C" "6789", 5000},
        {"put of the selection", true, 1, {}, "01\x95\x5C" "6789", 9},
        {"put of the whole text", true, 0, {}, "ab\x95\x5C" "cdefg", 9},
    };
    // Over the selection 2..6 of ten bytes: six stay around it, so three of
    // the new bytes fit, and the second 表 would be the fourth and fifth.
    const std::string given = "\x95\x5C" "\x95\x5C";
    // A put of the whole text leaves nothing around it, so all nine bytes are free: "ab", the
    // double-byte character and "cdefg" fill them exactly.
    const std::string whole = "ab\x95\x5C" "cdefghijkl";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The text starts with ten bytes, one over the limit set below. The scenario's own text is
        // not cut; the limit takes effect when an edit comes.
        Scenario sc = withText("0123456789", 2, 6);
        sc.textMax = 9;
        sc.getLimitFixed = r.fixed;
        sc.exchange = Exchange::Honest;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HWND pane = host.pane(0);
        EXPECT_EQ(SendMessageA(pane, EM_GETLIMITTEXT, 0, 0), r.limit);
        const std::string& text = r.put && r.scope == 0 ? whole : given;
        if (r.put) {
            // The block has to exist before the put is sent, since the message carries the scope
            // and the byte count but no name.
            Block block(host.mainWindow(), text.size());
            ASSERT_NE(block.view, nullptr);
            std::memcpy(block.view, text.data(), text.size());
            // The reply is 1 even though the text was cut, so a sender has to read back to learn
            // what was kept.
            EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::exchangePutMessage, r.scope, LPARAM(text.size())), 1);
        } else {
            SendMessageA(pane, EM_REPLACESEL, 0, LPARAM(text.c_str()));
            DWORD start = 0, end = 0;
            SendMessageA(pane, EM_GETSEL, WPARAM(&start), LPARAM(&end));
            // The caret stands after the two bytes kept, 2 + 2 = 4, not after the four that were
            // sent.
            EXPECT_EQ(start, 4u);
            EXPECT_EQ(end, 4u);
        }
        HostState st = host.finish();
        EXPECT_EQ(st.text, r.expected);
    }
}

// What the write relies on under Wine: of the questions a tool in another
// process can ask a pane, only WM_GETTEXTLENGTH makes Wine fetch the whole
// text (its own WM_GETTEXT right after it); the questions answered by a
// number move no text.
TEST(WineCopies, OnlyTheLengthQueryFetchesTheText)
{
    Scenario sc = withText(sampleText(5000), 10, 20);
    // Puts the messages Wine sends on its own into the log too, noted as "hidden"; other tests
    // here rely on their being left out.
    sc.logHidden = true;
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HWND pane = host.pane(0);
    DWORD start = 0, end = 0;
    const struct {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    } questions[] = {
        {EM_GETSEL, WPARAM(&start), LPARAM(&end)},
        {EM_SETSEL, 0, -1},
        {EM_GETSEL, WPARAM(&start), LPARAM(&end)},
        {EM_GETLIMITTEXT, 0, 0},
        {EM_GETLINECOUNT, 0, 0},
        {EM_LINEINDEX, 3, 0},
        {EM_SETSEL, 10, 20},
        {WM_GETTEXTLENGTH, 0, 0},
        {EM_GETSEL, WPARAM(&start), LPARAM(&end)},
    };
    for (const auto& q : questions)
        SendMessageA(pane, q.msg, q.wParam, q.lParam);
    const HostState st = host.finish();
    std::vector<std::string> seen;
    // Hidden entries become "copy" in the place where they happened, so the comparison checks
    // which question caused the fetch as well as how many there were.
    for (const LogEntry& e : st.log)
        seen.push_back(e.note == "hidden" ? "copy" : std::to_string(e.msg));
    const std::vector<std::string> expected = {
        std::to_string(EM_GETSEL), std::to_string(EM_SETSEL), std::to_string(EM_GETSEL),
        std::to_string(EM_GETLIMITTEXT), std::to_string(EM_GETLINECOUNT), std::to_string(EM_LINEINDEX),
        std::to_string(EM_SETSEL), std::to_string(WM_GETTEXTLENGTH), "copy", std::to_string(EM_GETSEL)};
    EXPECT_EQ(seen, expected);
    // The last EM_GETSEL comes after the selection was set to 10 to 20, so the 5000 written by the
    // earlier one must be gone.
    EXPECT_EQ(end, 20u);
}

TEST(Log, TextsLeftOutWhenAsked)
{
    for (const bool keep : {true, false}) {
        Scenario sc = withText("0123456789", 2, 6);
        // This changes what the log keeps, not what the pane does: the edit must go through in
        // both rounds.
        sc.logText = keep;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        SendMessageA(host.pane(0), EM_REPLACESEL, 0, LPARAM("new"));
        HostState st = host.finish();
        EXPECT_EQ(st.text, "01new6789");
        ASSERT_EQ(st.count(EM_REPLACESEL), 1u);
        // hasText tells a text that was left out from one that was received empty; the text field
        // alone could not.
        EXPECT_EQ(st.messages(EM_REPLACESEL)[0].hasText, keep);
        EXPECT_EQ(st.messages(EM_REPLACESEL)[0].text, keep ? "new" : "");
    }
}

TEST(Misbehaviour, LyingLengthEmptyReadAndChangingText)
{
    {
        Scenario sc = withText("0123456789");
        // The lie is added to the real length: 10 + 5 = 15. Reading the text still gives the true
        // ten bytes.
        sc.lengthLie = 5;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        EXPECT_EQ(SendMessageA(host.pane(0), WM_GETTEXTLENGTH, 0, 0), 15);
        EXPECT_EQ(readText(host.pane(0), 100), "0123456789");
    }
    {
        Scenario sc = withText("0123456789");
        // A negative lie makes the pane report too little: 10 - 4 = 6.
        sc.lengthLie = -4;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        EXPECT_EQ(SendMessageA(host.pane(0), WM_GETTEXTLENGTH, 0, 0), 6);
    }
    {
        Scenario sc = withText("0123456789");
        // Counted from 1: the first read is honest, the second and those after it give nothing.
        sc.getTextEmptyFrom = 2;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        EXPECT_EQ(readText(host.pane(0), 100), "0123456789");
        EXPECT_EQ(readText(host.pane(0), 100), "");
        EXPECT_EQ(readText(host.pane(0), 100), "");
    }
    {
        Scenario sc = withText("0123456789");
        // The text changes after the first message, between the length query and the read: the
        // length is that of the old text, the read already finds the new one.
        sc.changeAfter = 1;
        sc.changeText = "xyz";
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        EXPECT_EQ(SendMessageA(host.pane(0), WM_GETTEXTLENGTH, 0, 0), 10);
        EXPECT_EQ(readText(host.pane(0), 100), "xyz");
    }
}

// Each row asks the main window for its active pane. The scenario can make it answer truthfully,
// name a fixed pane, give zero, stay silent or hand back a window that is no pane.
TEST(PrivateMessages, ActivePaneReply)
{
    struct Row {
        int panes;
        int activePane;
        ActiveReply reply;
        int expectedPane;  // 0 or 1: that pane's handle; -1: zero; -2: the main window
    } rows[] = {
        {2, 2, ActiveReply::Active, 1}, {2, 1, ActiveReply::Active, 0},
        {2, 1, ActiveReply::Second, 1}, {2, 2, ActiveReply::First, 0},
        {2, 2, ActiveReply::Zero, -1},  {2, 2, ActiveReply::Ignore, -1},
        {2, 2, ActiveReply::Main, -2},  {1, 1, ActiveReply::Active, 0},
    };
    for (const Row& r : rows) {
        Scenario sc;
        sc.text = "shared";
        sc.panes = r.panes;
        sc.activePane = r.activePane;
        sc.activeReply = r.reply;
        // The panes share one text, so different selections are what tells them apart: start 1 is
        // the first pane, start 2 the second.
        sc.pane[0] = {1, 1, 0};
        sc.pane[1] = {2, 2, 0};
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HWND first = host.pane(0), second = host.pane(1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(second != nullptr, r.panes == 2);
        DWORD start = 0;
        SendMessageA(first, EM_GETSEL, WPARAM(&start), 0);
        EXPECT_EQ(start, 1u) << "the first pane in child order is pane 1";
        LRESULT reply = SendMessageA(host.mainWindow(), hostprotocol::activePaneMessage, 0, 0);
        // Turns the row's code into the handle expected in this session; handles are new with each
        // start, so the table cannot hold them.
        LRESULT expected = r.expectedPane == -1   ? 0
                           : r.expectedPane == -2 ? LRESULT(host.mainWindow())
                                                  : LRESULT(r.expectedPane ? second : first);
        EXPECT_EQ(reply, expected) << "row with reply " << int(r.reply);
    }
}

// With an empty selection the reply is -1, otherwise the scenario's value for a selection. A fixed
// value overrides both, and a host that does not offer the message answers 0.
TEST(PrivateMessages, SelectionModeReply)
{
    struct Row {
        int32_t caret;  // anchor 2
        bool fixed;
        int32_t value;
        int32_t selected;
        bool offered;
        LRESULT expected;
    } rows[] = {
        {2, false, 0, 0, true, -1}, {5, false, 0, 0, true, 0}, {5, false, 0, 1, true, 1},
        {2, true, 2, 0, true, 2},   {5, true, -2, 0, true, -2}, {5, false, 0, 0, false, 0},
    };
    for (const Row& r : rows) {
        Scenario sc = withText("0123456789", 2, r.caret);
        // Set only on request: the field left empty means an honest reply, while a 0 stored in it
        // would be a fixed one.
        if (r.fixed)
            sc.selModeFixed = r.value;
        sc.selModeSelected = r.selected;
        sc.selModeOffered = r.offered;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::selectionModeMessage, 0, 0), r.expected);
    }
}

// The first pane has nothing selected, the second has 3 to 6. A reply of 0 and not -1 proves that
// the second, active one was asked.
TEST(PrivateMessages, SelectionModeFollowsTheHostsActivePane)
{
    Scenario sc;
    sc.text = "0123456789";
    sc.panes = 2;
    sc.activePane = 2;
    sc.pane[0] = {0, 0, 0};
    sc.pane[1] = {3, 6, 0};
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::selectionModeMessage, 0, 0), 0);
}

// Bytes that are not valid cp932, which only the block carries unchanged.
const std::string invalidBytes("\x81\x20\xFF\x80\xA0\xED\x40\x87\x90\x00\x82", 11);

TEST(Exchange, GetWritesTheWholeTextOrTheSelectionAtTheBlockStart)
{
    // The first nine invalid bytes stop short of the NUL at index 9, so the scenario's text holds
    // none. They stand at the front, where the selections in the rows below fall on them.
    std::string text = invalidBytes.substr(0, 9) + sampleText(20000);
    // The selection 2 to 8 is tried with the caret at either end, and 5 to 5 checks that an empty
    // selection gives an empty block.
    struct Row {
        WPARAM scope;
        int32_t anchor, caret;
    } rows[] = {{0, 3, 3}, {1, 2, 8}, {1, 8, 2}, {1, 5, 5}};
    for (const Row& r : rows) {
        Scenario sc = withText(text, r.anchor, r.caret);
        sc.exchange = Exchange::Honest;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        std::string expected = r.scope ? text.substr(size_t(std::min(r.anchor, r.caret)),
                                                     size_t(std::abs(r.caret - r.anchor)))
                                       : text;
        Block block(host.mainWindow(), expected.size());
        ASSERT_NE(block.view, nullptr);
        EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::exchangeGetMessage, r.scope, 0), 1);
        EXPECT_TRUE(std::string(block.view, expected.size()) == expected) << "scope " << r.scope;
        // The NUL lies after the data, in the slack by which Block is larger than the text.
        EXPECT_EQ(block.view[expected.size()], '\0');
        HostState st = host.finish();
        EXPECT_TRUE(st.text == text);  // a get changes nothing
        ASSERT_EQ(st.count(hostprotocol::exchangeGetMessage), 1u);
        // find() giving 0 means that the note begins with the block's name, so the host opened the
        // block belonging to this window.
        EXPECT_EQ(st.messages(hostprotocol::exchangeGetMessage)[0].note.find(blockName(host.mainWindow())), 0u);
    }
}

TEST(Exchange, PutReplacesTheWholeTextOrTheSelectionWithTheBlockBytes)
{
    // There is a NUL in the middle of these 13 bytes. They arrive whole only if the host goes by
    // the count in lParam and does not stop at the NUL.
    std::string put = invalidBytes + "\x95\x5C";
    struct Row {
        WPARAM scope;
        std::string expected;
    } rows[] = {{0, put}, {1, "01" + put + "6789"}};
    for (const Row& r : rows) {
        Scenario sc = withText("0123456789", 2, 6);
        sc.exchange = Exchange::Honest;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        Block block(host.mainWindow(), put.size());
        ASSERT_NE(block.view, nullptr);
        std::memcpy(block.view, put.data(), put.size());
        EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::exchangePutMessage, r.scope, LPARAM(put.size())), 1);
        HostState st = host.finish();
        EXPECT_TRUE(st.text == r.expected) << "scope " << r.scope;
    }
}

TEST(Exchange, RefusalsOverwritesAndASquattedBlock)
{
    {  // Not offered, or answered with 0: nothing changes.
        for (Exchange mode : {Exchange::Off, Exchange::Zero}) {
            Scenario sc = withText("0123456789");
            sc.exchange = mode;
            Session host(sc);
            ASSERT_TRUE(host.ready()) << host.error();
            Block block(host.mainWindow(), 10);
            std::memcpy(block.view, "abc", 3);
            EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::exchangeGetMessage, 0, 0), 0);
            // The reply 0 alone would not show that the block was left alone; its first byte does.
            EXPECT_EQ(block.view[0], 'a');
            EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::exchangePutMessage, 0, 3), 0);
            EXPECT_EQ(host.finish().text, "0123456789");
        }
    }
    {  // More bytes than the text, or fewer and the NUL after them.
        // With two extra bytes the ten of the text are followed by "##". With three too few, seven
        // bytes and a NUL are written, and the last two keep their filling.
        const struct {
            Exchange mode;
            int32_t extra;
            std::string block;  // its first bytes afterwards, from "xxx..."
        } gets[] = {
            {Exchange::Overwrite, 2, "0123456789##"},
            {Exchange::ShortGet, 3, std::string("0123456\0xx", 10)},
        };
        for (const auto& get : gets) {
            Scenario sc = withText("0123456789");
            sc.exchange = get.mode;
            sc.exchangeExtra = get.extra;
            Session host(sc);
            ASSERT_TRUE(host.ready()) << host.error();
            Block block(host.mainWindow(), 10);
            // Fills the bytes compared below with "x", so those the host did not write can be
            // recognised.
            std::memset(block.view, 'x', get.block.size());
            // Both modes answer 1 as an honest host does, so a reader cannot tell from the reply
            // that the size was wrong.
            EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::exchangeGetMessage, 0, 0), 1);
            EXPECT_EQ(std::string(block.view, get.block.size()), get.block);
        }
    }
    {  // No block: the host answers 0.
        Scenario sc = withText("0123456789");
        sc.exchange = Exchange::Honest;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::exchangeGetMessage, 0, 0), 0);
    }
    {  // A block that exists already and is smaller than asked.
        std::string text = sampleText(10000);
        Scenario sc = withText(text);
        sc.exchange = Exchange::Honest;
        // Makes the simulator hold a block of 4096 bytes under the name beforehand.
        // CreateFileMappingA then opens that one and leaves its size as it is.
        sc.squatMappingSize = 4096;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        Block block(host.mainWindow(), text.size());
        ASSERT_NE(block.view, nullptr);
        EXPECT_EQ(block.lastError, DWORD(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(block.size(), 4096u);
        EXPECT_EQ(SendMessageA(host.mainWindow(), hostprotocol::exchangeGetMessage, 0, 0), 1);
        // The host writes as much as the existing block holds, the first 4096 of the 10000 bytes,
        // and still answers 1.
        EXPECT_TRUE(std::string(block.view, 4096) == text.substr(0, 4096));
    }
}

TEST(Windows, InformationWindowsExistAsTheScenarioSays)
{
    Scenario sc = withText("x");
    // The texts of these windows hold a double-byte character with the trail byte 0x5C, the same
    // byte as a backslash, which must come through unchanged.
    sc.editedFileName = {true, "hidden \x95\x5C"};
    sc.exeName = {true, "C:\\\x95\x5C\\TeraPad.exe"};
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    struct Row {
        const char* className;
        bool present;
        std::string text;
    } rows[] = {
        {hostprotocol::editedFileNameClass, true, sc.editedFileName.text},
        {hostprotocol::exeNameClass, true, sc.exeName.text},
        {hostprotocol::iniFilePathClass, false, ""},
    };
    for (const Row& r : rows) {
        HWND w = FindWindowExA(host.mainWindow(), nullptr, r.className, nullptr);
        EXPECT_EQ(w != nullptr, r.present) << r.className;
        if (!w)
            continue;
        // The windows exist to be read by other programs and must not show on the screen.
        EXPECT_FALSE(IsWindowVisible(w)) << r.className;
        EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), LRESULT(r.text.size())) << r.className;
        EXPECT_EQ(readText(w, 260), r.text) << r.className;
    }
    // The information windows are children of the main window too; the search for the pane class
    // must still lead to the first pane.
    EXPECT_EQ(FindWindowExA(host.mainWindow(), nullptr, hostprotocol::paneClass, nullptr), host.pane(0));
}

TEST(Windows, LatePaneAndTheOniwndForeground)
{
    {
        Scenario sc = withText("late");
        // ready() must not wait for the pane: the session is ready first, pane(0) is null at that
        // moment and gives the handle once the pane has appeared.
        sc.paneDelayMs = 1500;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        EXPECT_EQ(host.pane(0), nullptr);
        EXPECT_TRUE(waitFor([&] { return host.pane(0) != nullptr; }));
    }
    {
        Scenario sc = withText("oni");
        sc.oniwnd = true;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        char name[64] = {};
        GetClassNameA(GetForegroundWindow(), name, sizeof name);
        // In this scenario another window is in the foreground, so a tool that looks there finds a
        // different class and has to search for the main window by its class.
        EXPECT_STREQ(name, hostprotocol::foregroundClass);
        EXPECT_EQ(FindWindowA(hostprotocol::mainWindowClass, nullptr), host.mainWindow());
    }
    {
        Session host(withText("main"));
        ASSERT_TRUE(host.ready()) << host.error();
        EXPECT_EQ(GetForegroundWindow(), host.mainWindow());
    }
}

namespace {

// The "FileVersion" of every translation of a file, as "llllcccc=version".
std::vector<std::string> fileVersions(const std::string& path)
{
    std::vector<std::string> found;
    DWORD handle = 0;
    // Size 0 means that the file has no version data or cannot be read; the result is then an
    // empty list.
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (!size)
        return found;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
        return found;
    WORD* translations = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &bytes))
        return found;
    // An entry is two 16-bit words, language and code page, hence 4 bytes each. 0x0411 and 0x04b0
    // become "041104b0", the name of the block to look in.
    for (UINT i = 0; i < bytes / 4; ++i) {
        // The longest query has 16 + 8 + 12 = 36 characters and a block name has 8, so both fit
        // with their NUL.
        char query[64], block[16];
        wsprintfA(block, "%04x%04x", translations[2 * i], translations[2 * i + 1]);
        wsprintfA(query, "\\StringFileInfo\\%s\\FileVersion", block);
        char* value = nullptr;
        UINT length = 0;
        // value points into data, so the string is copied before the buffer goes. A translation
        // without a FileVersion is skipped.
        if (VerQueryValueA(data.data(), query, reinterpret_cast<void**>(&value), &length))
            found.push_back(std::string(block) + "=" + value);
    }
    return found;
}

}  // namespace

TEST(Versions, VersionFilesAndSimulatorsCarryTheirVersions)
{
    struct Row {
        std::string path;
        std::vector<std::string> expected;
    } rows[] = {
        {versionFile(VersionFile::None), {}},
        {versionFile(VersionFile::V0_72_0_5), {"041104b0=0.72.0.5"}},
        {versionFile(VersionFile::V0_72_0_6), {"041104b0=0.72.0.6"}},
        {versionFile(VersionFile::V0_73_0_1), {"041104b0=0.73.0.1"}},
        {versionFile(VersionFile::V0_73_0_1_En), {"040904e4=0.73.0.1"}},
        {simulatorExe(SimulatorExe::V0_73_0_1), {"041104b0=0.73.0.1"}},
        {simulatorExe(SimulatorExe::V0_72_0_5), {"041104b0=0.72.0.5"}},
        {simulatorExe(SimulatorExe::V0_72_0_6), {"041104b0=0.72.0.6"}},
        {simulatorExe(SimulatorExe::NoVersion), {}},
    };
    for (const Row& r : rows) {
        // A missing file would give an empty list as well, just like the rows that expect no
        // version, so its existence is checked apart.
        EXPECT_NE(GetFileAttributesA(r.path.c_str()), INVALID_FILE_ATTRIBUTES) << r.path;
        EXPECT_EQ(fileVersions(r.path), r.expected) << r.path;
    }
}

// Goes the way from a window to its version: window, process, path of its module, version data.
// The copy under the chosen file name must carry the version of the simulator picked in the
// options.
TEST(Versions, TheSimulatorsProcessLeadsToItsOwnCopy)
{
    SessionOptions options;
    options.exe = SimulatorExe::V0_72_0_6;
    options.hostFileName = "TeraPad.exe";
    Session host(withText("x"), options);
    ASSERT_TRUE(host.ready()) << host.error();
    DWORD pid = 0;
    GetWindowThreadProcessId(host.mainWindow(), &pid);
    // Both rights are needed: listing the modules of another process reads its memory.
    const ProcessHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    ASSERT_TRUE(process.valid());
    HMODULE module = nullptr;
    DWORD needed = 0;
    char path[MAX_PATH] = {};
    // There is room for one handle, which is enough, as the first module is the executable itself.
    // needed may report more.
    ASSERT_TRUE(EnumProcessModules(process.get(), &module, sizeof module, &needed));
    ASSERT_NE(GetModuleFileNameExA(process.get(), module, path, sizeof path), 0u);
    // Windows paths do not depend on case, so they are compared without it.
    EXPECT_EQ(lstrcmpiA(path, host.hostExePath().c_str()), 0) << path;
    EXPECT_EQ(fileVersions(path), std::vector<std::string>{"041104b0=0.72.0.6"});
}

TEST(Screenshot, JapaneseTextIsSavedAsPng)
{
    Scenario sc = withText("表示テスト かな ｶﾀｶﾅ ASCII \\ 0x5C\r\n二行目：ソフトと能力", 0, 10);
    sc.title = "hostsim テスト";
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    // Paints the window, its frame and its children at once, without waiting for a paint message
    // to come up.
    RedrawWindow(host.mainWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    // Leaves time for the painted window to reach the screen before the picture is taken.
    Sleep(200);
    std::string path = saveScreenshot("hostsim-japanese-text", host.mainWindow());
    ASSERT_FALSE(path.empty());
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[8] = {};
    EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
    std::fclose(f);
    // The eight bytes every PNG file starts with; what the picture shows is not checked here.
    EXPECT_EQ(std::memcmp(head, "\x89PNG\r\n\x1A\n", 8), 0);
}

// Wine passes no more than about 2 MiB of data with one cross-process
// message; a larger EM_REPLACESEL never arrives, and its sender waits until
// the receiver ends. The simulator ends at once, with its state written.
TEST(Limits, AMessageTooLargeForWineEndsTheSimulatorWithItsState)
{
    Session host(withText("old", 0, 3));
    ASSERT_TRUE(host.ready()) << host.error();
    // 3 << 20 is 3145728 bytes, well past what one message can carry under Wine.
    std::string huge = sampleText(3u << 20);
    // The receiver ends without answering, so the call comes back with 0. If the simulator stayed
    // up, this line would not return.
    EXPECT_EQ(SendMessageA(host.pane(0), EM_REPLACESEL, 0, LPARAM(huge.c_str())), 0);
    HostState st = host.finish();
    ASSERT_TRUE(st.valid);
    EXPECT_EQ(st.text, "old");
    // The message is counted as lost but has no log entry, because its text did not reach the
    // pane's handler.
    EXPECT_EQ(st.lostMessages, 1);
    EXPECT_EQ(st.count(EM_REPLACESEL), 0u);
}
