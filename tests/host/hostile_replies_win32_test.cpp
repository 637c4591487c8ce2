// The link against replies no honest host gives: lengths that are negative
// or claim more than was asked, selections outside the text, a block name
// someone else holds, a host that writes past the text. None of them may
// make the tool read or write outside a buffer.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "base/Handles_win32.h"
#include "fake_host_win32.h"
#include "host/HostLink_win32.h"
#include "hostsim/HostProtocol.h"

namespace {

using hostsim::Exchange;

std::string pattern(size_t n)
{
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

class HostileHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFakeClasses(); }
    void SetUp() override
    {
        ASSERT_TRUE(createFakeMain(main));
        ASSERT_TRUE(createFakePane(pane, main.window));
        main.pane = &pane;
        link.mainWindow = main.window;
        link.activePane = link.otherPane = link.firstPane = link.secondPane = pane.window;
    }
    void TearDown() override
    {
        link.activePane = link.otherPane = nullptr;
        DestroyWindow(main.window);
    }
    // The block is whole and the heap is sound.
    void expectBlock(const char* text, size_t bytes)
    {
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(HeapSize(link.heap, 0, text), bytes);
        EXPECT_TRUE(HeapValidate(link.heap, 0, nullptr));
    }

    FakeMain main;
    FakePane pane;
    HostLink link{detached};
};

TEST_F(HostileHost, TextLengthThatSizesNoBuffer)
{
    const LONG lengths[] = {-1, -5, static_cast<LONG>(0x80000000), -257};
    for (LONG bad : lengths) {
        pane.doc.reset("abc");
        pane.lengthFixed = bad;
        pane.log.clear();
        link.version = 0;
        EXPECT_EQ(link.readWholeText(), nullptr) << bad;
        EXPECT_EQ(pane.count(WM_GETTEXT), 0u) << bad;
        EXPECT_EQ(link.readSelection(), nullptr) << bad;
        // The exchange learns the length from the selection's end with
        // everything selected; such an end makes no block and no message.
        pane.lengthFixed.reset();
        pane.getSelFixed = SelectionReply{0, static_cast<DWORD>(bad)};
        link.version = 0x00490001;
        main.exchange = Exchange::Honest;
        main.log.clear();
        char* got = nullptr;
        EXPECT_FALSE(link.exchangeText(0, &got, 0)) << bad;
        EXPECT_EQ(main.count(hostprotocol::exchangeGetMessage), 0u) << bad;
        EXPECT_EQ(got, nullptr);
        main.exchange = Exchange::Off;
        pane.getSelFixed.reset();
    }
}

TEST_F(HostileHost, SelectionLengthThatSizesNoBlock)
{
    link.version = 0x00490001;
    main.exchange = Exchange::Honest;
    pane.doc.reset("abc");
    pane.getSelFixed = SelectionReply{0, 0xFFFFFFF0u};  // end minus start: -16
    char* got = nullptr;
    EXPECT_FALSE(link.exchangeText(0, &got, 1));
    EXPECT_EQ(main.count(hostprotocol::exchangeGetMessage), 0u);
}

TEST_F(HostileHost, GetTextCountsLargerThanAskedAreCut)
{
    struct Row { size_t length; LONG extra; };
    const Row rows[] = {{0, 5}, {100, 50}, {40000, 1}, {40000, 0x40000000}, {70000, 32761}};
    for (const Row& row : rows) {
        pane.doc.reset(pattern(row.length));
        const std::string before = pane.text();
        pane.getTextLie = row.extra;
        pane.doc.pane[0] = {0, 0};
        char* text = link.readWholeText();
        expectBlock(text, row.length + 1);
        EXPECT_TRUE(std::string(text) == before) << row.length << " +" << row.extra;
        EXPECT_TRUE(pane.text() == before);
        EXPECT_EQ(pane.count(WM_CLEAR), pane.count(EM_UNDO));
    }
}

TEST_F(HostileHost, NegativeGetTextCountFailsTheRead)
{
    // Nothing comes of a piece that counts less than nothing: the read is
    // short, so there is no text to convert, and the pane keeps its own.
    pane.doc.reset(pattern(50000));
    const std::string before = pane.text();
    pane.getTextFixed = -3;
    EXPECT_EQ(link.readWholeText(), nullptr);
    EXPECT_EQ(pane.count(WM_CLEAR), 0u);
    EXPECT_TRUE(pane.text() == before);
    EXPECT_TRUE(HeapValidate(link.heap, 0, nullptr));
}

TEST_F(HostileHost, SelectionOutsideTheTextRead)
{
    // The pane reports a selection against a text it no longer has: only the
    // part inside the text that was read comes back.
    struct Row { DWORD start, end; size_t from, count; };
    const Row rows[] = {
        {10, 20, 10, 10},                    // inside
        {90, 200, 90, 10},                   // runs past the end
        {150, 160, 100, 0},                  // wholly past the end
        {0xFFFFFFFBu, 5, 0, 5},              // starts before the text
        {30, 20, 30, 0},                     // end before start
        {0x7FFFFFFFu, 0xFFFFFFFFu, 100, 0},  // huge
        {0, 0xFFFFFFFFu, 0, 0},              // negative length
    };
    const std::string text = pattern(100);
    for (const Row& row : rows) {
        pane.doc.reset(text);
        pane.getSelFixed = SelectionReply{row.start, row.end};
        char* got = link.readSelection();
        expectBlock(got, row.count + 1);
        EXPECT_EQ(std::string(got), text.substr(row.from, row.count)) << row.start << ".." << row.end;
    }
}

TEST_F(HostileHost, SquattedBlockNameIsNotUsed)
{
    char name[HostLink::blockNameSize];
    HostLink::formatBlockName(main.window, name);
    MappingHandle squat(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name));
    ASSERT_TRUE(squat.valid());
    link.version = 0x00490001;
    main.exchange = Exchange::Honest;
    pane.doc.reset(pattern(5000));
    pane.doc.pane[0] = {0, 4000};
    char* got = nullptr;
    EXPECT_FALSE(link.exchangeText(0, &got, 0));
    std::string put = pattern(3000);
    char* text = &put[0];
    EXPECT_FALSE(link.exchangeText(1, &text, 0));
    EXPECT_EQ(main.log.size(), 0u);
    // The squatter's 16 bytes were not written over.
    char* view = static_cast<char*>(MapViewOfFile(squat.get(), FILE_MAP_READ, 0, 0, 16));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 16), std::string(16, '\0'));
    UnmapViewOfFile(view);
    // The reads go the message way.
    char* whole = link.readWholeText();
    expectBlock(whole, 5001);
    EXPECT_TRUE(std::string(whole) == pane.text());
    squat.reset();
    // Once the name is free again the exchange works.
    main.log.clear();
    got = nullptr;
    EXPECT_TRUE(link.exchangeText(0, &got, 0));
    EXPECT_EQ(main.count(hostprotocol::exchangeGetMessage), 1u);
}

TEST_F(HostileHost, HostWritingMoreThanTheText)
{
    link.version = 0x00490001;
    main.exchange = Exchange::Overwrite;
    const DWORD extras[] = {2, 257};
    for (DWORD extra : extras) {
        main.exchangeExtra = int32_t(extra);
        pane.doc.reset("0123456789");
        char* got = nullptr;
        DWORD delivered = 0;
        ASSERT_TRUE(link.exchangeText(0, &got, 0, &delivered));
        expectBlock(got, 11);
        EXPECT_STREQ(got, "0123456789");
        EXPECT_GE(main.blockSize, 10u + 257u);
        // The block says the host wrote past the measured length, which the
        // transfer takes as a failed read.
        EXPECT_EQ(delivered, 11u);
        EXPECT_EQ(link.readWholeText(), nullptr);
    }
}

// A write learns how much the pane took from the caret it reports; a caret
// before the piece, far past it or nowhere near it makes the write stop or
// count the piece as taken, never hand the pane bytes from outside the text.
TEST_F(HostileHost, CaretsThatLieDuringAWrite)
{
    struct Row {
        DWORD start, end;
        bool written;  // what the write says, the pane having taken everything
        size_t inserts;
    };
    const Row rows[] = {
        {0, 0xFFFFFFF0u, false, 1},   // before the piece: nothing taken
        {0, 0, false, 1},
        {0, 0x7FFFFFFFu, true, 3},    // past it: the whole piece, each time
        {0xFFFFFFFFu, 0xFFFFFFFFu, false, 1},
    };
    // Two pieces of 512 KiB and a little.
    const std::string text = pattern((size_t(1) << 20) + 100);
    for (const Row& row : rows) {
        pane.doc.reset("old");
        pane.log.clear();
        pane.getSelFixed = SelectionReply{row.start, row.end};
        EXPECT_EQ(link.replaceWholeText(text.c_str()), row.written) << row.end;
        EXPECT_EQ(pane.count(EM_REPLACESEL), row.inserts) << row.end;
        // Whatever went in came from the text, in the order of the text.
        const std::string now = pane.text();
        EXPECT_TRUE(text.compare(0, now.size(), now) == 0) << row.end;
        EXPECT_TRUE(HeapValidate(link.heap, 0, nullptr));
    }
    pane.getSelFixed.reset();
}

TEST(BlockName, PrefixAndDecimalHandle)
{
    struct Row { UINT_PTR handle; const char* name; };
    const Row rows[] = {
        {596, "TeraPad_Map_596"},
        {0, "TeraPad_Map_0"},
        {0xFFFFFFFFu, "TeraPad_Map_4294967295"},
        {0x80000000u, "TeraPad_Map_2147483648"},
    };
    for (const Row& row : rows) {
        char name[HostLink::blockNameSize];
        std::memset(name, 'x', sizeof name);
        HostLink::formatBlockName(reinterpret_cast<HWND>(row.handle), name);
        EXPECT_STREQ(name, row.name);
    }
}

}  // namespace
