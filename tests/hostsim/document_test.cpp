// The simulator's document natively: its gap text and line index against a
// plain string and line starts counted afresh after every edit, and the
// edit-control rules of a pane (selection, deletion, undo, the other pane).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hostsim/Document.h"

using hostsim::Document;
using hostsim::GapText;
using hostsim::LineIndex;

namespace {

std::vector<int32_t> countedStarts(const std::string& text)
{
    std::vector<int32_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(int32_t(i) + 1);
    return starts;
}

void expectSameLines(const LineIndex& index, const std::string& text)
{
    const std::vector<int32_t> starts = countedStarts(text);
    ASSERT_EQ(index.lineCount(), int32_t(starts.size()));
    for (size_t line = 0; line < starts.size(); ++line)
        ASSERT_EQ(index.lineStart(int32_t(line)), starts[line]) << "line " << line;
    EXPECT_EQ(index.lineStart(-1), -1);
    EXPECT_EQ(index.lineStart(int32_t(starts.size())), -1);
    size_t line = 0;
    for (int32_t pos = 0; pos <= int32_t(text.size()); ++pos) {
        while (line + 1 < starts.size() && starts[line + 1] <= pos)
            ++line;
        ASSERT_EQ(index.lineOf(pos), int32_t(line)) << "pos " << pos;
    }
}

// Edits clustered the way the tool makes them (at the start, at the end,
// back and forth at one place) and scattered, with and without line breaks.
TEST(DocumentText, EditsMatchAPlainString)
{
    std::mt19937 random(20261220);
    const char alphabet[] = "ab\n\r\x95\x5C\n";
    for (int round = 0; round < 40; ++round) {
        std::string plain;
        GapText gap;
        LineIndex lines;
        gap.assign(plain);
        lines.assign(plain);
        for (int step = 0; step < 60; ++step) {
            const int32_t size = int32_t(plain.size());
            int32_t pos = 0;
            switch (random() % 4) {
            case 0: pos = 0; break;
            case 1: pos = size; break;
            case 2: pos = size / 2; break;
            default: pos = size ? int32_t(random() % uint32_t(size + 1)) : 0; break;
            }
            const int32_t count = size - pos ? int32_t(random() % uint32_t(std::min(size - pos, 9) + 1)) : 0;
            std::string insert(random() % 12, 'x');
            for (char& c : insert)
                c = alphabet[random() % (sizeof alphabet - 1)];
            plain.replace(size_t(pos), size_t(count), insert);
            gap.replace(size_t(pos), size_t(count), insert);
            lines.replace(pos, count, insert);
            ASSERT_EQ(gap.str(), plain);
            ASSERT_EQ(gap.size(), plain.size());
            if (!plain.empty()) {
                ASSERT_EQ(gap.at(plain.size() - 1), plain.back());
            }
            ASSERT_NO_FATAL_FAILURE(expectSameLines(lines, plain));
        }
    }
}

TEST(DocumentText, SubstringAcrossTheGap)
{
    GapText gap;
    gap.assign("abcdefgh");
    gap.replace(4, 0, "XY");  // the gap now sits after "abcdXY"
    gap.replace(1, 1, "");    // and after "a"
    EXPECT_EQ(gap.str(), "acdXYefgh");
    EXPECT_EQ(gap.substr(0, 3), "acd");
    EXPECT_EQ(gap.substr(2, 5), "dXYef");
    EXPECT_EQ(gap.substr(9, 0), "");
}

class DocumentPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.pane[0] = {2, 5};
        doc.pane[1] = {7, 8};
        doc.reset("line1\nline2\nline3");
    }
    Document doc;
};

TEST_F(DocumentPanes, ReplaceMovesTheOtherPaneAndUndoRestores)
{
    doc.replaceSelection(0, "XYZW\n", true);  // in place of "ne1"
    EXPECT_EQ(doc.text().str(), "liXYZW\n\nline2\nline3");
    EXPECT_EQ(doc.pane[0].anchor, 7);
    EXPECT_EQ(doc.pane[0].caret, 7);
    EXPECT_EQ(doc.pane[1].anchor, 9);  // after the edit: moved by its size change
    EXPECT_EQ(doc.pane[1].caret, 10);
    EXPECT_EQ(doc.lineCount(), 4);
    EXPECT_EQ(doc.lineStart(1), 7);
    ASSERT_TRUE(doc.undo(0));
    EXPECT_EQ(doc.text().str(), "line1\nline2\nline3");
    EXPECT_EQ(doc.pane[0].start(), 2);
    EXPECT_EQ(doc.pane[0].end(), 5);
    EXPECT_FALSE(doc.undo(0));
}

TEST_F(DocumentPanes, ClearUndoesInReverseOrder)
{
    // The tool's piece loop: delete from the start, then undo every deletion.
    for (int i = 0; i < 3; ++i) {
        doc.select(0, 0, 4);
        doc.clearSelection(0);
    }
    EXPECT_EQ(doc.text().str(), "line3");
    EXPECT_EQ(doc.undoDepth(), 3u);
    while (doc.undo(0)) {
    }
    EXPECT_EQ(doc.text().str(), "line1\nline2\nline3");
    EXPECT_EQ(doc.lineOf(12), 2);
    doc.select(0, 3, 3);
    doc.clearSelection(0);
    EXPECT_EQ(doc.undoDepth(), 0u) << "an empty selection deletes nothing";
}

TEST_F(DocumentPanes, SelectRules)
{
    struct Row {
        int32_t start, end;
        int32_t anchor, caret;
    } rows[] = {
        {3, 9, 3, 9},
        {9, 3, 9, 3},
        {0, -1, 0, 17},    // to the end
        {-5, 100, 0, 17},  // clamped
        {-1, 4, 17, 17},   // drops the selection at the caret (from the row before)
    };
    doc.pane[0] = {0, 9};
    for (const Row& r : rows) {
        doc.select(0, r.start, r.end);
        EXPECT_EQ(doc.pane[0].anchor, r.anchor) << r.start << "," << r.end;
        EXPECT_EQ(doc.pane[0].caret, r.caret) << r.start << "," << r.end;
    }
}

TEST_F(DocumentPanes, UndoAfterTheTextShrankStaysInside)
{
    doc.select(0, 10, 17);
    doc.clearSelection(0);  // undo record at 10
    doc.replaceAll(1, "ab");
    EXPECT_EQ(doc.undoDepth(), 0u);
    doc.select(0, 0, 0);
    doc.replaceSelection(0, "", false);
    EXPECT_FALSE(doc.undo(0));
    // A record that outlives a shorter text: the exchange's selection put
    // does not forget the undo stack.
    doc.reset("0123456789");
    doc.select(0, 8, 10);
    doc.clearSelection(0);
    doc.select(0, 0, 8);
    doc.replaceSelection(0, "z", false);
    ASSERT_TRUE(doc.undo(0));
    EXPECT_EQ(doc.text().str(), "z89");
    EXPECT_LE(doc.pane[0].end(), doc.length());
}

TEST(WholeCharacters, NeverCutsADoubleByteCharacter)
{
    struct Row {
        const char* text;
        size_t max, fits;
    } rows[] = {
        {"ab\x95\x5C" "c", 3, 2},
        {"ab\x95\x5C" "c", 4, 4},
        {"\x95", 1, 1},        // a lone lead byte is one byte
        {"\x95" "a", 1, 0},   // lead and trail 'a': one character of two bytes
        {"\x95\x7F", 1, 1},   // 0x7F is no trail byte
        {"abc", 10, 3},
    };
    for (const Row& r : rows)
        EXPECT_EQ(hostsim::wholeCharacters(r.text, std::strlen(r.text), r.max), r.fits) << r.text;
}

// An edit keeps what both the cap of one message and the room under the
// pane's limit let in, in whole characters.
TEST(EditTakes, TheCapAndTheLimitBothBind)
{
    struct Row {
        const char* text;
        uint32_t cap;
        size_t kept;
        uint32_t limit;
        size_t taken;
    } rows[] = {
        {"abcdef", 0, 0, 0, 6},
        {"abcdef", 4, 0, 0, 4},
        {"abcdef", 0, 10, 13, 3},
        {"abcdef", 2, 10, 13, 2},
        {"abcdef", 0, 13, 13, 0},
        {"abcdef", 0, 20, 13, 0},   // a pane already past its limit takes nothing
        {"a\x95\x5C" "d", 0, 7, 9, 1},  // room for two bytes: "a", and 表 no longer fits
        {"a\x95\x5C" "d", 0, 6, 9, 3},
    };
    for (const Row& r : rows)
        EXPECT_EQ(hostsim::editTakes(r.text, std::strlen(r.text), r.cap, hostsim::roomUnderLimit(r.kept, r.limit)),
                  r.taken)
            << r.text << " cap " << r.cap << ", " << r.kept << " kept of " << r.limit;
}

}  // namespace
