// The edit-control transfer and the shared-memory exchange of a HostLink in
// this process against the host simulator in another, with the simulator's
// message log as the evidence of what was sent.
#include <windows.h>

#include "convert/ShiftJis.h"
#include "hostsim/HostProtocol.h"
#include "link_support_win32.h"

namespace {

using namespace linktest;

constexpr HostVersion belowSelectionMode = 0x00480005;
constexpr HostVersion selectionMode = 0x00480006;
// One below the exchange threshold, though past the selection-mode one; the message-route tests
// use it to keep the shared block out of play.
constexpr HostVersion belowExchange = 0x00490000;
constexpr HostVersion exchange = 0x00490001;

TEST(SelectionModeQuery, AroundTheThreshold)
{
    struct Row {
        const char* what;
        // Compared as unsigned, so 0x80000000 counts as a high version; as a signed number it
        // would be negative and fall below the thresholds.
        HostVersion version;
        int32_t anchor, caret;  // selection of the pane
        bool fixed;
        // In the rows for old hosts this differs from the expected answer, so a link that asked
        // after all would also show it in its result.
        int32_t reply;          // the host's fixed reply to 0x8195
        LONG expected;
        size_t sent;            // 0x8195 messages
        // With two panes the selection above is the active (second) pane's
        // and this one the first pane's.
        int panes = 1;
        int32_t otherAnchor = 0, otherCaret = 0;
    };
    const Row rows[] = {
        {"old host, no selection", belowSelectionMode, 4, 4, true, 1, -1, 0},
        {"old host, selection", belowSelectionMode, 2, 7, true, -1, 0, 0},
        {"old host, backwards selection", belowSelectionMode, 7, 2, true, -1, 0, 0},
        {"no version", 0, 2, 7, true, -1, 0, 0},
        {"reply -1", selectionMode, 2, 7, true, -1, -1, 1},
        {"reply 0", selectionMode, 0, 0, true, 0, 0, 1},
        {"reply 1", exchange, 0, 0, true, 1, 1, 1},
        {"reply 2", selectionMode, 0, 0, true, 2, -99999, 1},
        {"reply -2", selectionMode, 0, 0, true, -2, -99999, 1},
        {"version with the top bit set", 0x80000000, 2, 7, true, -1, -1, 1},
        {"old host, two panes, selection in the active one", belowSelectionMode, 2, 7, true, -1, 0, 0, 2, 0, 0},
        {"old host, two panes, selection in the other one", belowSelectionMode, 4, 4, true, 1, -1, 0, 2, 2, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = "0123456789";
        sc.pane[0] = {row.anchor, row.caret, 0};
        if (row.fixed)
            sc.selModeFixed = row.reply;
        if (row.panes == 2) {
            sc.panes = 2;
            // The scenario counts panes from 1 and pointAt() from 0, so 2 here and row.panes - 1 =
            // 1 below mean the same pane.
            sc.activePane = 2;
            // The copy has to come first, because the next line overwrites pane[0].
            sc.pane[1] = sc.pane[0];
            sc.pane[0] = {row.otherAnchor, row.otherCaret, 0};
        }
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, row.version, row.panes, row.panes - 1);
        EXPECT_EQ(link.querySelectionMode(), row.expected);
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        EXPECT_EQ(st.count(hostprotocol::selectionModeMessage, "main"), row.sent);
        // Takes the host's window handles out of the link before its destructor runs.
        link.activePane = link.otherPane = nullptr;
    }
}

// The link reads from the front of the pane: it takes a piece and deletes it, so that the next one
// moves to the front, and later undoes the deletions. The last piece needs no deletion, so 100,000
// bytes take four reads, three deletions and three undos.
TEST(WholeTextRead, PiecesDeletionsAndUndos)
{
    struct Row {
        const char* what;
        size_t length;
        uint32_t getTextMax;
        std::vector<int32_t> pieces;  // WM_GETTEXT results in order
        // One more than the bytes wanted, for the terminator. With 25,000 bytes and at most 10,000
        // per read, the first request is 25001; the 10,000 received then become the limit, so
        // 10001 is asked although 15,000 are left, and 5001 at the end.
        std::vector<int32_t> asked;   // their wParams
    };
    const Row rows[] = {
        {"empty pane", 0, 0, {0}, {1}},
        {"one whole piece", 32760, 0, {32760}, {32761}},
        {"one byte more", 32761, 0, {32760, 1}, {32761, 2}},
        {"100,000 bytes", 100000, 0, {32760, 32760, 32760, 1720}, {32761, 32761, 32761, 1721}},
        {"pane gives less than asked", 25000, 10000, {10000, 10000, 5000}, {25001, 10001, 5001}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = sampleText(row.length);
        const int32_t anchor = row.length ? 3 : 0, caret = row.length ? 9 : 0;
        sc.pane[0] = {anchor, caret, 0};
        sc.getTextMax = row.getTextMax;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, belowExchange);
        char* text = link.readWholeText();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(HeapSize(link.heap, 0, text), row.length + 1);
        EXPECT_TRUE(sameBytes(std::string(text), sc.text));

        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        EXPECT_TRUE(sameBytes(st.text, sc.text)) << "the host's text afterwards";
        const std::vector<LogEntry> reads = st.messages(WM_GETTEXT, "pane1");
        EXPECT_EQ(results(reads), row.pieces);
        EXPECT_EQ(wParams(reads), row.asked);
        const size_t deletions = row.pieces.size() - 1;
        EXPECT_EQ(st.count(WM_CLEAR, "pane1"), deletions);
        EXPECT_EQ(st.count(EM_UNDO, "pane1"), deletions);
        // 0 shows that no deletion is left over on the host's undo list.
        EXPECT_EQ(st.undoDepth, 0);
        // Each deletion selects the piece just read; with deletions the
        // selection found at the start is put back at the end.
        const std::vector<LogEntry> selects = st.messages(EM_SETSEL, "pane1");
        ASSERT_EQ(selects.size(), deletions ? deletions + 1 : 0);
        for (size_t i = 0; i < deletions; ++i) {
            EXPECT_EQ(selects[i].wParam, 0);
            // The piece to delete always starts at 0, so its length is also where it ends.
            EXPECT_EQ(selects[i].lParam, row.pieces[i]);
        }
        if (deletions) {
            EXPECT_EQ(selects.back().wParam, anchor);
            EXPECT_EQ(selects.back().lParam, caret);
            EXPECT_EQ(st.log.back().msg, static_cast<uint32_t>(EM_SETSEL));
        }
        EXPECT_EQ(st.pane[0].anchor, anchor);
        EXPECT_EQ(st.pane[0].caret, caret);
        link.activePane = link.otherPane = nullptr;
    }
}

// Both panes show the same text, so the link can delete and undo in pane 1 while the active pane 2
// is disturbed in nothing but its selection. Of the 40,000 bytes the first read takes 32760 and
// the second 7240, which costs one deletion and one undo.
TEST(WholeTextRead, TwoPanesEditTheOtherPaneAndRestoreTheActive)
{
    Scenario sc;
    sc.text = sampleText(40000);
    sc.panes = 2;
    sc.activePane = 2;
    sc.pane[0] = {100, 100, 0};
    sc.pane[1] = {5, 25, 0};
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HostLink link(detached);
    pointAt(link, host, belowExchange, 2, 1);
    ASSERT_TRUE(link.usesTwoPanes());
    char* text = link.readWholeText();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(sameBytes(text, sc.text));

    const HostState st = host.finish();
    ASSERT_TRUE(st.valid);
    // The active pane is measured, and at the end gets back the selection
    // that the edits in the other pane moved.
    const std::vector<LogEntry> active = paneMessages(st, "pane2");
    ASSERT_FALSE(active.empty());
    // Leaves out the last message, the EM_SETSEL checked below. The list is known not to be empty,
    // so back() is valid there.
    for (size_t i = 0; i + 1 < active.size(); ++i)
        EXPECT_TRUE(active[i].msg == EM_GETSEL || active[i].msg == WM_GETTEXTLENGTH) << std::hex << active[i].msg;
    EXPECT_EQ(st.count(EM_GETSEL, "pane2"), 2u);
    EXPECT_EQ(st.count(WM_GETTEXTLENGTH, "pane2"), 1u);
    EXPECT_EQ(active.back().msg, static_cast<uint32_t>(EM_SETSEL));
    EXPECT_EQ(active.back().wParam, 5);
    EXPECT_EQ(active.back().lParam, 25);
    EXPECT_EQ(st.pane[1].anchor, 5);
    EXPECT_EQ(st.pane[1].caret, 25);
    EXPECT_EQ(results(st.messages(WM_GETTEXT, "pane1")), (std::vector<int32_t>{32760, 7240}));
    EXPECT_EQ(st.count(WM_CLEAR, "pane1"), 1u);
    EXPECT_EQ(st.count(EM_UNDO, "pane1"), 1u);
    // This one selects the piece to delete; pane 1 does not get its own selection back.
    EXPECT_EQ(st.count(EM_SETSEL, "pane1"), 1u);
    EXPECT_TRUE(sameBytes(st.text, sc.text));
    link.activePane = link.otherPane = nullptr;
}

// The selection is cut out of the text read: its bytes move to the front of the block, which then
// shrinks to fit. If the text became shorter meanwhile, the part past its end is dropped: 20 to 40
// of a text now 30 bytes long leaves 20 to 30, and 50 to 80 leaves an empty string, not null.
TEST(SelectionRead, MovedToTheFrontAndShrunk)
{
    struct Row {
        const char* what;
        std::string text;
        int32_t anchor, caret;
        int32_t changeAfter;  // logged message after which the text changes
        std::string changeText;
        std::string expected;
    };
    const std::string hundred = sampleText(100, 7);
    const std::string thirty = sampleText(30, 9);
    const Row rows[] = {
        {"bytes 10 to 19 of 100", hundred, 10, 20, 0, "", hundred.substr(10, 10)},
        {"backwards selection", hundred, 20, 10, 0, "", hundred.substr(10, 10)},
        {"empty selection", hundred, 50, 50, 0, "", ""},
        // The text shrinks after the two measurements of the selection.
        {"selection runs past the text read", hundred, 20, 40, 2, thirty, thirty.substr(20, 10)},
        {"selection wholly past the text read", hundred, 50, 80, 2, thirty, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = row.text;
        sc.pane[0] = {row.anchor, row.caret, 0};
        sc.changeAfter = row.changeAfter;
        sc.changeText = row.changeText;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, belowExchange);
        char* text = link.readSelection();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), row.expected);
        EXPECT_EQ(HeapSize(link.heap, 0, text), row.expected.size() + 1);
        // Checks the whole heap, which would show damage done by moving the bytes or shrinking the
        // block.
        EXPECT_TRUE(HeapValidate(link.heap, 0, nullptr));
        link.activePane = link.otherPane = nullptr;
    }
}

// The first message offers the whole text. If the pane takes less, each further one starts where
// it stopped and offers no more than the pane took before, but at least one whole character:
// 70,000 bytes at 32760 a time go out as 70,000, 32760 and 4480. A message that adds nothing ends
// the write.
TEST(WholeTextWrite, RepeatsWhileThePaneGrows)
{
    struct Piece {
        size_t offset, length;
    };
    struct Row {
        const char* what;
        std::string text;
        uint32_t replaceSelMax;
        std::vector<Piece> pieces;  // each EM_REPLACESEL's text in the text written
        std::string expected;       // the host's text afterwards
    };
    const std::string big = sampleText(70000, 3);
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the escape \x5C.
    const std::string leadFirst = "\x95\x5C" "abc";
    const std::string leadSecond = "a\x95\x5C" "bc";
    const Row rows[] = {
        {"empty text", "", 0, {{0, 0}}, ""},
        // Once the pane has taken 32760 bytes of the whole text, it gets
        // pieces of no more than that.
        {"70,000 bytes, 32760 per message", big, 32760, {{0, 70000}, {32760, 32760}, {65520, 4480}}, big},
        {"all at once", big, 0, {{0, 70000}}, big},
        {"first message leaves the pane empty", leadFirst, 1, {{0, 5}}, ""},
        // After one byte, one character: 表 does not fit.
        {"second message adds nothing", leadSecond, 1, {{0, 5}, {1, 2}}, "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = "old text\r\nto be replaced";
        sc.pane[0] = {3, 5, 0};
        sc.replaceSelMax = row.replaceSelMax;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, belowExchange);
        // True is expected just when the pane ends up with the whole text. Empty text succeeds
        // too, with one empty message that clears the pane.
        EXPECT_EQ(link.replaceWholeText(row.text.c_str()), row.expected == row.text);
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        EXPECT_TRUE(sameBytes(st.text, row.expected));
        const std::vector<LogEntry> inserts = st.messages(EM_REPLACESEL, "pane1");
        ASSERT_EQ(inserts.size(), row.pieces.size());
        for (size_t i = 0; i < inserts.size(); ++i) {
            // With wParam 0 the replacement cannot be undone.
            EXPECT_EQ(inserts[i].wParam, 0);
            EXPECT_TRUE(sameBytes(inserts[i].text, row.text.substr(row.pieces[i].offset, row.pieces[i].length)))
                << "message " << i;
        }
        // Everything was selected first, and no message asked for the
        // text's length: each would have made Wine copy the whole text.
        const std::vector<LogEntry> selects = st.messages(EM_SETSEL, "pane1");
        ASSERT_EQ(selects.size(), 1u);
        EXPECT_EQ(selects[0].wParam, 0);
        EXPECT_EQ(selects[0].lParam, -1);
        EXPECT_EQ(st.count(WM_GETTEXTLENGTH), 0u);
        link.activePane = link.otherPane = nullptr;
    }
}

// A write of several MiB goes out in pieces that each end after a whole
// character; across processes Wine drops an EM_REPLACESEL of 2^20 UTF-16
// characters or more, and the text would silently stay unwritten.
TEST(LongWrite, GoesOutInPiecesOfWholeCharacters)
{
    // 524,288 bytes. A cp932 byte becomes at most one UTF-16 character, so a full piece has no
    // more than half the characters at which messages get dropped.
    const size_t pieceLimit = size_t(1) << 19;
    // An odd length so that the pieces cannot all end on an even byte.
    const std::string big = "x" + sampleText(2300001, 7);
    for (const bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "selection" : "whole text");
        Scenario sc;
        sc.text = "0123456789";
        sc.pane[0] = {2, 5, 0};
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, belowExchange);
        if (selection)
            link.replaceSelection(big.c_str());
        else
            link.replaceWholeText(big.c_str());
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        // Bytes 2 to 4 of the old text give way, so 01 and 56789 remain around the new text.
        const std::string expected = selection ? "01" + big + "56789" : big;
        EXPECT_TRUE(sameBytes(st.text, expected));
        const std::vector<LogEntry> inserts = st.messages(EM_REPLACESEL, "pane1");
        // Rounded up, 2,300,002 bytes make 5 pieces. The fifth has room to spare, so pieces that
        // end a byte early do not call for a sixth.
        ASSERT_EQ(inserts.size(), (big.size() + pieceLimit - 1) / pieceLimit + 0u);
        std::string joined;
        for (const LogEntry& insert : inserts) {
            EXPECT_LE(insert.text.size(), pieceLimit);
            // The next piece starts on a character of its own.
            const size_t end = joined.size() + insert.text.size();
            if (end < big.size()) {
                // Walks from the start of the text, because the value of a byte alone does not
                // tell whether it is a trail byte. A cut inside a character would be stepped over
                // and leave at one past end.
                size_t at = 0;
                while (at < end) {
                    const unsigned char b = static_cast<unsigned char>(big[at]);
                    at += isLeadByte(b) ? 2 : 1;
                }
                EXPECT_EQ(at, end);
            }
            joined += insert.text;
        }
        EXPECT_TRUE(sameBytes(joined, big));
        link.activePane = link.otherPane = nullptr;
    }
}

// The host must end with the new text selected, whichever way the old selection ran. At two bytes
// per message the text goes out as HE, the double-byte character and O, so three messages. At one
// byte per message that character cannot go in: the second message adds nothing and the write
// reports failure.
TEST(SelectionWrite, NewTextIsLeftSelected)
{
    struct Row {
        const char* what;
        int32_t anchor, caret;
        std::string text;
        uint32_t replaceSelMax;
        size_t inserts;
        const char* taken = nullptr;  // what the pane keeps of the text; nullptr: all
    };
    // What is left selected: the new text, or of a text the pane cut short
    // what it holds.
    const Row rows[] = {
        {"5 bytes over a selection at 40", 40, 50, "HELLO", 0, 1},
        {"backwards selection", 50, 40, "HELLO", 0, 1},
        {"empty text deletes the selection", 40, 50, "", 0, 1},
        {"two bytes per message", 40, 50, "HE\x95\x5CO", 2, 3},
        {"no selection: inserted at the caret", 40, 40, "HELLO", 0, 1},
        // The double-byte character does not fit a one-byte message; the
        // selection still covers the length of the whole text.
        {"pane takes only a leading part", 40, 50, "a\x95\x5C" "bc", 1, 2, "a"},
    };
    const std::string before = sampleText(100, 5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = before;
        sc.pane[0] = {row.anchor, row.caret, 0};
        sc.replaceSelMax = row.replaceSelMax;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, belowExchange);
        // A pane that keeps only part of the text fails the write.
        EXPECT_EQ(link.replaceSelection(row.text.c_str()), row.taken == nullptr);
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        // The anchor may lie after the caret, so the bounds are put in order before the expected
        // text is cut from the old one.
        const int32_t start = std::min(row.anchor, row.caret), end = std::max(row.anchor, row.caret);
        const std::string taken = row.taken ? row.taken : row.text;
        EXPECT_TRUE(sameBytes(st.text, before.substr(0, start) + taken + before.substr(end)));
        // 40 is the lower bound in every row. start() and end() leave open which end holds the
        // caret.
        EXPECT_EQ(st.pane[0].start(), 40);
        EXPECT_EQ(st.pane[0].end(), 40 + static_cast<int32_t>(taken.size()));
        EXPECT_EQ(st.count(EM_REPLACESEL, "pane1"), row.inserts);
        EXPECT_EQ(st.count(WM_GETTEXTLENGTH), 0u);
        link.activePane = link.otherPane = nullptr;
    }
}

TEST(SetCaret, EmptySelectionAtThePosition)
{
    Scenario sc;
    sc.text = sampleText(50);
    sc.pane[0] = {10, 30, 0};
    Session host(sc);
    ASSERT_TRUE(host.ready()) << host.error();
    HostLink link(detached);
    pointAt(link, host, exchange);
    // The old selection from 10 to 30 must collapse at 0, so both its ends have to move.
    link.setCaret(0, host::PaneRole::active);
    const HostState st = host.finish();
    ASSERT_TRUE(st.valid);
    EXPECT_EQ(st.pane[0].anchor, 0);
    EXPECT_EQ(st.pane[0].caret, 0);
    link.activePane = link.otherPane = nullptr;
}

// ---- The shared-memory exchange.

struct ExchangeRow {
    const char* what;
    HostVersion version;
    // Sets captureIncomplete, which keeps the link on the message route even with a new enough
    // host.
    bool capturing;
    hostdriver::Exchange answer;
    uint32_t squat;        // size of a block of the same name held by the host
    size_t exchanges;      // 0x819A or 0x819B messages expected
    bool messagePath;      // the text went by edit-control messages
};

// The block's name is made from the handle of the host's main window. Building it here the same
// way lets the tests look for the block themselves and match it against the name that the host
// logged.
class SharedMemory : public ::testing::Test {
protected:
    static std::string blockName(HWND main)
    {
        char name[HostLink::blockNameSize];
        HostLink::formatBlockName(main, name);
        return name;
    }
    // After an exchange nothing of the tool's block may be left: with the
    // host's handle gone as well, the name is free.
    static bool blockGone(HWND main)
    {
        // Opening by name fails once no handle or view holds the mapping any more. If it succeeds,
        // the new handle is closed again so that the check itself does not keep the block alive.
        HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, blockName(main).c_str());
        if (h)
            CloseHandle(h);
        return h == nullptr;
    }
};

TEST_F(SharedMemory, WholeTextGet)
{
    const ExchangeRow rows[] = {
        {"offered", exchange, false, hostdriver::Exchange::Honest, 0, 1, false},
        {"just below the threshold", belowExchange, false, hostdriver::Exchange::Honest, 0, 0, true},
        {"during the capture", exchange, true, hostdriver::Exchange::Honest, 0, 0, true},
        {"host answers 0", exchange, false, hostdriver::Exchange::Zero, 0, 1, true},
        {"host does not handle it", exchange, false, hostdriver::Exchange::Off, 0, 1, true},
        {"name already taken", exchange, false, hostdriver::Exchange::Honest, 64, 0, true},
        {"version with the top bit set", 0x80000000, false, hostdriver::Exchange::Honest, 0, 1, false},
    };
    for (const ExchangeRow& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = sampleText(5000, 11);
        sc.pane[0] = {7, 70, 0};
        sc.exchange = row.answer;
        sc.squatMappingSize = row.squat;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, row.version);
        link.captureIncomplete = row.capturing ? 1 : 0;
        char* text = link.readWholeText();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(sameBytes(text, sc.text));
        EXPECT_EQ(HeapSize(link.heap, 0, text), sc.text.size() + 1);
        // Where the host itself holds a block of that name, the name cannot be free.
        if (!row.squat) {
            // Checked before finish(), while the session is still open, so a handle left behind by
            // either side would show.
            EXPECT_TRUE(blockGone(host.mainWindow()));
        }
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        const std::vector<LogEntry> asks = st.messages(hostprotocol::exchangeGetMessage, "main");
        ASSERT_EQ(asks.size(), row.exchanges);
        for (const LogEntry& e : asks) {
            EXPECT_EQ(e.wParam, 0);
            EXPECT_EQ(e.lParam, 0);
        }
        if (row.answer == hostdriver::Exchange::Honest && row.exchanges) {
            // The size is rounded up to whole pages of 4096 bytes: 5257 bytes need two.
            EXPECT_EQ(asks[0].note, blockName(host.mainWindow()) + " size=8192");  // 5000 + 257
        }
        EXPECT_EQ(st.count(WM_GETTEXT, "pane1") != 0, row.messagePath);
        link.activePane = link.otherPane = nullptr;
    }
}

// The block has to bring exactly the measured number of bytes, unchanged. Too much text makes the
// read return null, with no second try by messages, unlike an answer of 0. An empty selection
// still asks the host and gives an empty string, not null.
TEST_F(SharedMemory, GetTakesExactlyTheMeasuredLength)
{
    struct Row {
        const char* what;
        std::string text;
        int32_t anchor, caret;
        bool selection;
        hostdriver::Exchange answer;
        std::string expected;
        const char* size = nullptr;  // the block's size as the host maps it
    };
    // Marks the rows that expect a null result; it is compared with row.expected and not with text
    // from the host.
    const std::string refused = "(no text)";
    // Bytes no message path would carry unchanged come through the block.
    const std::string raw = std::string("a\x80\xFF\x85\x01 \x81", 7) + "\x95";
    const Row rows[] = {
        {"empty selection", "0123456789", 4, 4, true, hostdriver::Exchange::Honest, ""},
        {"selection", "0123456789", 2, 6, true, hostdriver::Exchange::Honest, "2345"},
        // A host that writes past the measured length holds more than the
        // tool would write back over (or pads it): the read fails.
        {"host writes two bytes more", "0123456789", 0, 0, false, hostdriver::Exchange::Overwrite, refused},
        {"host writes past a selection", "0123456789", 1, 3, true, hostdriver::Exchange::Overwrite, refused},
        {"bytes that are not cp932", raw, 0, 0, false, hostdriver::Exchange::Honest, raw},
        // n + 257 bytes: one page up to 3839 bytes, two from 3840 on.
        {"3839 bytes: the block fits one page", sampleText(3839), 0, 0, false, hostdriver::Exchange::Honest, sampleText(3839), "4096"},
        {"3840 bytes: one byte over", sampleText(3840), 0, 0, false, hostdriver::Exchange::Honest, sampleText(3840), "8192"},
        {"selection of 3839 bytes", sampleText(5000), 100, 3939, true, hostdriver::Exchange::Honest, sampleText(5000).substr(100, 3839), "4096"},
        {"selection of 3840 bytes", sampleText(5000), 100, 3940, true, hostdriver::Exchange::Honest, sampleText(5000).substr(100, 3840), "8192"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = row.text;
        sc.pane[0] = {row.anchor, row.caret, 0};
        sc.exchange = row.answer;
        // Set for all rows, but the honest host keeps to the measured length all the same.
        sc.exchangeExtra = 2;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, exchange);
        char* text = row.selection ? link.readSelection() : link.readWholeText();
        if (row.expected == refused) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), row.expected);
            EXPECT_EQ(HeapSize(link.heap, 0, text), row.expected.size() + 1);
        }
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        const std::vector<LogEntry> asks = st.messages(hostprotocol::exchangeGetMessage, "main");
        ASSERT_EQ(asks.size(), 1u);
        // wParam says what is wanted: 1 for the selection, 0 for the whole text.
        EXPECT_EQ(asks[0].wParam, row.selection ? 1 : 0);
        if (row.size) {
            EXPECT_EQ(asks[0].note, blockName(host.mainWindow()) + " size=" + row.size);
        }
        // Holds for the refused reads too, which shows that they end without turning to messages.
        EXPECT_EQ(st.count(WM_GETTEXT, "pane1"), 0u);
        link.activePane = link.otherPane = nullptr;
    }
}

// The text goes into a block of n + 257 bytes rounded up to pages, so 3839 bytes need 4096 and
// 3840 need 8192. The put is sent once. If the host answers 0, the same text follows by
// EM_REPLACESEL, so the host ends up with it on either route.
TEST_F(SharedMemory, Put)
{
    struct Row {
        const char* what;
        bool selection;
        std::string text;
        hostdriver::Exchange answer;
        const char* size;      // the block's size as the host maps it
        bool messagePath;
    };
    const Row rows[] = {
        {"empty text", false, "", hostdriver::Exchange::Honest, "4096", false},
        {"3839 bytes: the block fits one page", false, sampleText(3839), hostdriver::Exchange::Honest, "4096", false},
        {"3840 bytes: one byte over", false, sampleText(3840), hostdriver::Exchange::Honest, "8192", false},
        {"selection", true, "NEW", hostdriver::Exchange::Honest, "4096", false},
        {"host answers 0: written again by messages", false, "fresh", hostdriver::Exchange::Zero, nullptr, true},
        {"selection, host answers 0", true, "NEW", hostdriver::Exchange::Zero, nullptr, true},
    };
    const std::string before = "0123456789abcdef";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scenario sc;
        sc.text = before;
        sc.pane[0] = {4, 8, 0};
        sc.exchange = row.answer;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, exchange);
        if (row.selection)
            link.replaceSelection(row.text.c_str());
        else
            link.replaceWholeText(row.text.c_str());
        EXPECT_TRUE(blockGone(host.mainWindow()));
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        // The selection covers bytes 4 to 7, so the old text is kept up to byte 4 and again from
        // byte 8.
        const std::string expected = row.selection ? before.substr(0, 4) + row.text + before.substr(8) : row.text;
        EXPECT_TRUE(sameBytes(st.text, expected));
        const std::vector<LogEntry> puts = st.messages(hostprotocol::exchangePutMessage, "main");
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts[0].wParam, row.selection ? 1 : 0);
        // The length travels in lParam and does not count a terminator.
        EXPECT_EQ(puts[0].lParam, static_cast<int32_t>(row.text.size()));
        if (row.size) {
            EXPECT_EQ(puts[0].note, blockName(host.mainWindow()) + " size=" + row.size);
        }
        EXPECT_EQ(st.count(EM_REPLACESEL, "pane1") != 0, row.messagePath);
        if (row.selection) {
            // The new text is left selected on both routes.
            EXPECT_EQ(st.pane[0].start(), 4);
            EXPECT_EQ(st.pane[0].end(), 4 + static_cast<int32_t>(row.text.size()));
        }
        link.activePane = link.otherPane = nullptr;
    }
}

// The get learns the text's length from the selection's end with
// everything selected, not from WM_GETTEXTLENGTH, after which Wine would
// copy the whole text; so the host's answer to that one does not matter,
// and the caret is where it was afterwards.
TEST_F(SharedMemory, GetMeasuresWithoutAWholeTextQuery)
{
    // 0 is the truthful case. The other two would make the read too short or too long if the link
    // relied on WM_GETTEXTLENGTH.
    for (const int32_t lie : {0, -100, 7}) {
        SCOPED_TRACE(lie);
        Scenario sc;
        sc.text = sampleText(5000, 13);
        sc.pane[0] = {1234, 1234, 0};
        sc.lengthLie = lie;
        sc.exchange = hostdriver::Exchange::Honest;
        Session host(sc);
        ASSERT_TRUE(host.ready()) << host.error();
        HostLink link(detached);
        pointAt(link, host, exchange);
        DWORD length = 0;
        char* text = link.readWholeText(&length);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(sameBytes(std::string(text), sc.text));
        // The length handed back is the measured one, without the terminator.
        EXPECT_EQ(length, sc.text.size());
        const HostState st = host.finish();
        ASSERT_TRUE(st.valid);
        EXPECT_EQ(st.count(hostprotocol::exchangeGetMessage, "main"), 1u);
        EXPECT_EQ(st.count(WM_GETTEXTLENGTH), 0u);
        EXPECT_EQ(st.count(WM_GETTEXT), 0u);
        // Measuring selected everything, so the caret at 1234 must have been put back.
        EXPECT_EQ(st.pane[0].anchor, 1234);
        EXPECT_EQ(st.pane[0].caret, 1234);
        link.activePane = link.otherPane = nullptr;
    }
}

}  // namespace
