// The transfer rules against panes kept in memory: reads in pieces with
// their deletions and undos, short and lying replies, the selection with one
// and two panes, and writes to panes that take less than they are given.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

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
            EXPECT_TRUE(host::replaceSelection(m.ops(), "NEW"));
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

struct WriteRow {
    const char* what;
    bool selection;
    std::string text;
    uint32_t replaceSelMax;
    int32_t lengthLie;
    Exchange exchange;
    bool written;    // the result of the write
    int inserts;     // EM_REPLACESEL messages
};

void PrintTo(const WriteRow& row, std::ostream* out)
{
    *out << row.what;
}

class Write : public ::testing::TestWithParam<WriteRow> {};

TEST_P(Write, SaysWhetherThePaneTookItAll)
{
    const WriteRow& row = GetParam();
    const std::string before = sample(100);
    Panes m = panesWith(before, 40, 50);
    m.replaceSelMax = row.replaceSelMax;
    m.lengthLie = row.lengthLie;
    m.exchange = row.exchange;
    const bool written = row.selection ? host::replaceSelection(m.ops(), row.text.c_str())
                                       : host::replaceWholeText(m.ops(), row.text.c_str());
    EXPECT_EQ(written, row.written);
    EXPECT_EQ(m.inserts, row.inserts);
    if (row.written && !row.lengthLie) {
        EXPECT_EQ(m.text(), row.selection ? before.substr(0, 40) + row.text + before.substr(50) : row.text);
    }
    if (row.selection) {
        EXPECT_EQ(m.doc.pane[0].start(), 40);
        EXPECT_EQ(m.doc.pane[0].end(), 40 + static_cast<int32_t>(row.text.size()));
    }
}

const std::string big = sample(70000);
const std::string huge = sample((size_t(1) << 20) + 3);
const std::string stalls = "a\x95\x5C" "bc";

const WriteRow writeRows[] = {
    {"whole", false, "HELLO", 0, 0, Exchange::Off, true, 1},
    {"whole_empty", false, "", 0, 0, Exchange::Off, true, 1},
    {"whole_in_three_messages", false, big, 32760, 0, Exchange::Off, true, 3},
    {"whole_in_pieces_of_whole_characters", false, huge, 0, 0, Exchange::Off, true, 3},
    {"whole_first_message_takes_nothing", false, "\x95\x5C" "abc", 1, 0, Exchange::Off, false, 1},
    {"whole_second_message_takes_nothing", false, stalls, 1, 0, Exchange::Off, false, 2},
    {"whole_negative_length", false, "HELLO", 0, -1000, Exchange::Off, false, 1},
    {"whole_exchange", false, "HELLO", 0, 0, Exchange::Honest, true, 0},
    {"whole_exchange_takes_less", false, "HELLO", 0, 0, Exchange::ShortPut, false, 0},
    {"selection", true, "HELLO", 0, 0, Exchange::Off, true, 1},
    {"selection_empty", true, "", 0, 0, Exchange::Off, true, 1},
    {"selection_two_bytes_per_message", true, "HE\x95\x5CO", 2, 0, Exchange::Off, true, 3},
    {"selection_message_takes_nothing", true, stalls, 1, 0, Exchange::Off, false, 2},
    {"selection_exchange", true, "HELLO", 0, 0, Exchange::Honest, true, 0},
    {"selection_exchange_takes_less", true, "HELLO", 0, 0, Exchange::ShortPut, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Panes, Write, ::testing::ValuesIn(writeRows),
                         rowName<::testing::TestParamInfo<WriteRow>>);

}  // namespace
