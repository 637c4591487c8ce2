// The transfer rules against panes kept in memory: reads in pieces with
// their deletions and undos, short and lying replies, the selection with one
// and two panes, and writes to panes that take less than they are given.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/TransferRules.h"
#include "tests/host/PaneModel.h"

namespace {

using panemodel::Exchange;
using panemodel::Panes;

std::string sample(size_t n)
{
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

// One pane, or two with the second one active, showing text with the
// active pane's selection from..to.
Panes panesWith(const std::string& text, int32_t from, int32_t to, bool twoPanes = false)
{
    Panes m;
    m.doc.reset(text);
    m.active = twoPanes ? 1 : 0;
    m.doc.pane[m.active] = {from, to};
    // One byte: the least a short get or put can leave out.
    m.exchangeExtra = 1;
    return m;
}

template <typename Info>
std::string rowName(const Info& row)
{
    return row.param.what;
}

struct ReadRow {
    const char* what;
    size_t length;
    uint32_t getTextMax;
    int32_t lengthLie;
    int32_t getTextLie;
    int32_t getTextEmptyFrom;
    Exchange exchange;
    bool whole;   // the read gives the pane's text; otherwise null
    int reads;    // WM_GETTEXT messages
};

void PrintTo(const ReadRow& row, std::ostream* out)
{
    *out << row.what;
}

class WholeRead : public ::testing::TestWithParam<ReadRow> {};

TEST_P(WholeRead, GivesTheWholeTextOrNothing)
{
    const ReadRow& row = GetParam();
    const std::string text = sample(row.length);
    const int32_t from = row.length > 9 ? 3 : 0, to = row.length > 9 ? 9 : 0;
    Panes m = panesWith(text, from, to);
    m.getTextMax = row.getTextMax;
    m.lengthLie = row.lengthLie;
    m.getTextLie = row.getTextLie;
    m.getTextEmptyFrom = row.getTextEmptyFrom;
    m.exchange = row.exchange;
    const char* got = host::readWholeText(m.ops());
    if (row.whole) {
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), text);
        EXPECT_EQ(m.sizeOf(got), text.size() + 1);
    } else {
        EXPECT_EQ(got, nullptr);
    }
    EXPECT_EQ(m.reads, row.reads);
    // Whatever came back, the pane is as it was found.
    EXPECT_EQ(m.text(), text);
    EXPECT_FALSE(m.doc.canUndo());
    EXPECT_EQ(m.clears, m.undos);
    EXPECT_EQ(m.doc.pane[0].anchor, from);
    EXPECT_EQ(m.doc.pane[0].caret, to);
}

const ReadRow readRows[] = {
    {"empty_pane", 0, 0, 0, 0, 0, Exchange::Off, true, 1},
    {"one_whole_piece", 32760, 0, 0, 0, 0, Exchange::Off, true, 1},
    {"one_byte_more", 32761, 0, 0, 0, 0, Exchange::Off, true, 2},
    {"four_pieces", 100000, 0, 0, 0, 0, Exchange::Off, true, 4},
    {"pane_gives_less_than_asked", 25000, 10000, 0, 0, 0, Exchange::Off, true, 3},
    {"count_claims_more_than_asked", 40000, 0, 0, 7, 0, Exchange::Off, true, 2},
    {"first_read_empty", 5000, 0, 0, 0, 1, Exchange::Off, false, 1},
    {"later_piece_empty", 100000, 0, 0, 0, 3, Exchange::Off, false, 3},
    {"length_over_reported", 100, 0, 10, 0, 0, Exchange::Off, false, 2},
    {"negative_count", 50000, 0, 0, -40000, 0, Exchange::Off, false, 1},
    {"count_claims_more_than_copied", 100, 50, 0, 10, 0, Exchange::Off, false, 2},
    {"exchange", 5000, 0, 0, 0, 0, Exchange::Honest, true, 0},
    {"exchange_fills_less", 5000, 0, 0, 0, 0, Exchange::ShortGet, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Replies, WholeRead, ::testing::ValuesIn(readRows),
                         rowName<::testing::TestParamInfo<ReadRow>>);

// With two panes the pieces are cut in the other pane, which moves the
// active pane's selection; it has to come back to where it was, wherever it
// lies against the pieces.
TEST(WholeRead, ActiveSelectionComesBackWithTwoPanes)
{
    struct Row {
        size_t length;
        uint32_t getTextMax;
        int32_t from, to;
    };
    const Row rows[] = {
        {32000, 0, 100, 200},
        {40000, 0, 100, 200},      // before the last piece
        {40000, 0, 32800, 32900},  // inside it
        {40000, 0, 39990, 40000},  // at its end
        {100000, 0, 5, 70000},     // across pieces
        {100000, 0, 99000, 99500},
        {246, 50, 120, 130},       // a pane that gives short pieces
    };
    for (const Row& row : rows) {
        for (const bool twoPanes : {false, true}) {
            SCOPED_TRACE(std::to_string(row.length) + " at " + std::to_string(row.from) +
                         (twoPanes ? ", two panes" : ", one pane"));
            const std::string text = sample(row.length);
            Panes m = panesWith(text, row.to, row.from, twoPanes);
            m.doc.pane[0] = twoPanes ? hostsim::Selection{7, 7} : m.doc.pane[0];
            m.getTextMax = row.getTextMax;
            const char* got = host::readWholeText(m.ops());
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::string(got), text);
            EXPECT_EQ(m.text(), text);
            EXPECT_EQ(m.activeSelection().start(), row.from);
            EXPECT_EQ(m.activeSelection().end(), row.to);
            // The selection read and the write back over it agree.
            char* part = host::readSelection(m.ops());
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(std::string(part), text.substr(size_t(row.from), size_t(row.to - row.from)));
            EXPECT_EQ(int(host::replaceSelection(m.ops(), host::readyText("NEW", 3), host::noText)),
                      int(host::WriteResult::written));
            EXPECT_EQ(m.text(), text.substr(0, size_t(row.from)) + "NEW" + text.substr(size_t(row.to)));
        }
    }
}

TEST(SelectionRead, OnlyThePartInsideTheTextRead)
{
    struct Row {
        int32_t start, length;  // as the pane reports them
        size_t from, count;
    };
    const Row rows[] = {
        {10, 10, 10, 10},
        {90, 110, 90, 10},
        {150, 10, 100, 0},
        {-5, 10, 0, 5},
        {30, -10, 30, 0},
        {0x7FFFFFFF, 0x7FFFFFFF, 100, 0},
    };
    const std::string text = sample(100);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "+" + std::to_string(row.length));
        Panes m = panesWith(text, 0, 0);
        host::PaneOps ops = m.ops();
        static const Row* current;
        current = &row;
        ops.selectionStart = [](void*) { return current->start; };
        ops.selectionLength = [](void*) { return current->length; };
        char* got = host::readSelection(ops);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), text.substr(row.from, row.count));
        EXPECT_EQ(m.sizeOf(got), row.count + 1);
    }
}

// What a pane holds after a write: the text written in place of the whole
// text or the selection, the text as it was, or these bytes.
struct Left {
    enum Kind { written, before, bytes } kind;
    std::string text;
};
const Left newText{Left::written, ""};
const Left asBefore{Left::before, ""};

struct WriteRow {
    const char* what;
    bool selection;
    std::string text;
    uint32_t replaceSelMax;
    uint32_t textMax;
    std::optional<int32_t> getLimitFixed;
    int32_t lengthLie;
    Exchange exchange;
    host::WriteResult result;
    int inserts;   // EM_REPLACESEL messages, putting back included
    Left left;
    int32_t selected = -1;  // bytes selected from 40 afterwards; -1: as the result says
    bool made = false;      // the text is made where the write needs it
    bool noMemory = false;  // and no block can be had for it
};

void PrintTo(const WriteRow& row, std::ostream* out)
{
    *out << row.what;
}

class Write : public ::testing::TestWithParam<WriteRow> {};

TEST_P(Write, SaysHowItEndedAndPutsBackWhatThePaneCut)
{
    const WriteRow& row = GetParam();
    const std::string before = sample(100);
    Panes m = panesWith(before, 40, 50);
    m.replaceSelMax = row.replaceSelMax;
    m.textMax = row.textMax;
    m.getLimitFixed = row.getLimitFixed;
    m.lengthLie = row.lengthLie;
    m.exchange = row.exchange;
    host::PaneOps ops = m.ops();
    if (row.noMemory)
        ops.allocate = [](void*, uint32_t) -> char* { return nullptr; };
    const host::WriteText text = row.made
        ? host::WriteText{nullptr, uint32_t(row.text.size()) + 7, const_cast<std::string*>(&row.text),
                          panemodel::makeString}
        : host::readyText(row.text.c_str(), uint32_t(row.text.size()));
    const std::string replaced = row.selection ? before.substr(40, 10) : before;
    const host::WriteText back = host::readyText(replaced.c_str(), uint32_t(replaced.size()));
    const host::WriteResult result =
        row.selection ? host::replaceSelection(ops, text, back) : host::replaceWholeText(ops, text, back);
    EXPECT_EQ(int(result), int(row.result));
    EXPECT_EQ(m.inserts, row.inserts);
    const std::string written = row.selection ? before.substr(0, 40) + row.text + before.substr(50) : row.text;
    const std::string& left = row.left.kind == Left::written ? written
                              : row.left.kind == Left::before ? before : row.left.text;
    EXPECT_EQ(m.text(), left);
    // Nothing of a write asks for the whole text's length: from another
    // process every such question copies the whole text.
    EXPECT_EQ(m.lengths, 0);
    if (row.selection) {
        const int32_t selected = row.selected >= 0                   ? row.selected
                                 : result == host::WriteResult::written ? int32_t(row.text.size())
                                                                        : 10;
        EXPECT_EQ(m.doc.pane[0].start(), 40);
        EXPECT_EQ(m.doc.pane[0].end(), 40 + selected);
    }
}

using R = host::WriteResult;
const std::string big = sample(70000);
const std::string huge = sample((size_t(1) << 20) + 3);
const std::string stalls = "a\x95\x5C" "bc";
const std::string longer = std::string(150, 'Q');
const std::optional<int32_t> told;
const std::optional<int32_t> untold = 0;

const WriteRow writeRows[] = {
    {"whole", false, "HELLO", 0, 0, told, 0, Exchange::Off, R::written, 1, newText},
    {"whole_empty", false, "", 0, 0, told, 0, Exchange::Off, R::written, 1, newText},
    {"whole_in_three_messages", false, big, 32760, 0, told, 0, Exchange::Off, R::written, 3, newText},
    {"whole_in_pieces_of_whole_characters", false, huge, 0, 0, told, 0, Exchange::Off, R::written, 3, newText},
    // A pane that takes one byte per message takes nothing of a two-byte
    // character; the 100 bytes it held go back in 100 messages.
    {"whole_first_message_takes_nothing", false, "\x95\x5C" "abc", 1, 0, told, 0, Exchange::Off, R::restored, 101,
     asBefore},
    {"whole_second_message_takes_nothing", false, stalls, 1, 0, told, 0, Exchange::Off, R::restored, 102, asBefore},
    // A write asks no text length, so a lying one changes nothing.
    {"whole_length_lie_is_not_asked", false, "HELLO", 0, 0, told, -1000, Exchange::Off, R::written, 1, newText},
    {"whole_exchange", false, "HELLO", 0, 0, told, 0, Exchange::Honest, R::written, 0, newText},
    // The put that takes one byte less takes one byte less of the text put
    // back too.
    {"whole_exchange_takes_less", false, "HELLO", 0, 0, told, 0, Exchange::ShortPut, R::cut, 0,
     {Left::bytes, sample(99)}},
    {"whole_longer_than_the_told_limit", false, longer, 0, 120, told, 0, Exchange::Off, R::tooLong, 0, asBefore},
    {"whole_limit_kept_to_the_pane", false, longer, 0, 120, untold, 0, Exchange::Off, R::restored, 3, asBefore},
    {"whole_exchange_limit_kept_to_the_pane", false, longer, 0, 120, untold, 0, Exchange::Honest, R::restored, 0,
     asBefore},
    {"whole_exchange_longer_than_the_told_limit", false, longer, 0, 120, told, 0, Exchange::Honest, R::tooLong, 0,
     asBefore},
    // A pane that holds more than the limit it tells is not bound by it.
    {"whole_limit_below_what_the_pane_holds", false, longer, 0, 0, 50, 0, Exchange::Off, R::written, 1, newText},
    {"whole_made_in_the_block", false, "HELLO", 0, 0, told, 0, Exchange::Honest, R::written, 0, newText, -1, true},
    {"whole_made_for_the_messages", false, big, 32760, 0, told, 0, Exchange::Off, R::written, 3, newText, -1, true},
    {"whole_no_memory_to_make_it", false, "HELLO", 0, 0, told, 0, Exchange::Off, R::noMemory, 0, asBefore, -1, true,
     true},
    {"selection", true, "HELLO", 0, 0, told, 0, Exchange::Off, R::written, 1, newText},
    {"selection_empty", true, "", 0, 0, told, 0, Exchange::Off, R::written, 1, newText},
    {"selection_two_bytes_per_message", true, "HE\x95\x5CO", 2, 0, told, 0, Exchange::Off, R::written, 3, newText},
    // "a" goes in, 表 does not; the 10 bytes go back one per message.
    {"selection_message_takes_nothing", true, stalls, 1, 0, told, 0, Exchange::Off, R::restored, 12, asBefore},
    {"selection_exchange", true, "HELLO", 0, 0, told, 0, Exchange::Honest, R::written, 0, newText},
    {"selection_exchange_takes_less", true, "HELLO", 0, 0, told, 0, Exchange::ShortPut, R::cut, 0,
     {Left::bytes, sample(100).substr(0, 49) + sample(100).substr(50)}, 9},
    // 90 bytes stay around the selection; the limit is 103.
    {"selection_within_the_told_limit", true, "HELLO WORLD!!", 0, 103, told, 0, Exchange::Off, R::written, 1,
     newText},
    {"selection_over_the_told_limit", true, "HELLO WORLD!!!", 0, 103, told, 0, Exchange::Off, R::tooLong, 0,
     asBefore},
    {"selection_limit_kept_to_the_pane", true, "HELLO WORLD!!!", 0, 103, untold, 0, Exchange::Off, R::restored, 3,
     asBefore},
    {"selection_exchange_limit_kept_to_the_pane", true, "HELLO WORLD!!!", 0, 103, untold, 0, Exchange::Honest,
     R::restored, 0, asBefore},
    {"selection_made_in_the_block", true, "HELLO", 0, 0, told, 0, Exchange::Honest, R::written, 0, newText, -1,
     true},
    {"selection_no_memory_to_make_it", true, "HELLO", 0, 0, told, 0, Exchange::Off, R::noMemory, 0, asBefore, -1,
     true, true},
};

INSTANTIATE_TEST_SUITE_P(Panes, Write, ::testing::ValuesIn(writeRows),
                         rowName<::testing::TestParamInfo<WriteRow>>);

// A pane that takes at most so many bytes per message gets pieces of that
// size once it has shown it, not the whole rest again each time: the bytes
// handed over stay within the text and one piece.
TEST(Write, ACappedPaneGetsPiecesOfWhatItTakes)
{
    struct Row {
        uint32_t replaceSelMax, insertLimit;
        size_t length;
        std::vector<size_t> offered;
    };
    const Row rows[] = {
        {32760, host::replacePieceLimit, 100000, {100000, 32760, 32760, 1720}},
        {0, 40000, 100000, {40000, 40000, 20000}},
        {30000, 40000, 100000, {40000, 30000, 30000, 10000}},
        {25000, 20000, 60000, {20000, 20000, 20000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.replaceSelMax) + " per message, pieces of " +
                     std::to_string(row.insertLimit));
        const std::string text = sample(row.length);
        for (const bool selection : {false, true}) {
            Panes m = panesWith(sample(100), 40, 50);
            m.replaceSelMax = row.replaceSelMax;
            m.insertLimit = row.insertLimit;
            const host::WriteText given = host::readyText(text.c_str(), uint32_t(text.size()));
            EXPECT_EQ(int(selection ? host::replaceSelection(m.ops(), given, host::noText)
                                    : host::replaceWholeText(m.ops(), given, host::noText)),
                      int(host::WriteResult::written));
            EXPECT_EQ(m.offered, row.offered);
        }
    }
}

}  // namespace
