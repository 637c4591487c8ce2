// The link record without a host: its heap, its release and its two
// questions.
#include <gtest/gtest.h>

#include "host/HostLink_win32.h"

namespace {

// The tests write handles and flags straight into the fields of a detached record and then ask it
// about them. This comparison names the fields one by one, so a new field has to be added here
// before the reset test covers it. The window handles are made-up numbers, cleared by reset() or
// by hand before the record is destroyed.
bool allZero(const HostLink& link)
{
    return link.heap == nullptr && link.mainWindow == nullptr && link.version == 0 &&
           link.activePane == nullptr && link.otherPane == nullptr &&
           link.firstPane == nullptr && link.secondPane == nullptr &&
           link.editedFileName == nullptr && link.hostExePath == nullptr &&
           link.hostIniPath == nullptr && link.activeView.topLine == 0 &&
           link.activeView.caretLine == 0 && link.activeView.selStart == 0 &&
           link.activeView.selLength == 0 && link.otherView.topLine == 0 &&
           link.otherView.caretLine == 0 && link.otherView.selStart == 0 &&
           link.otherView.selLength == 0 && link.captureIncomplete == 0;
}

TEST(HostLink, DetachedRecordHasAHeapAndNoHost)
{
    HostLink link(detached);
    ASSERT_NE(link.heap, nullptr);
    // No active pane has been set, which counts as a failed capture.
    EXPECT_TRUE(link.captureFailed());
    void* block = HeapAlloc(link.heap, HEAP_ZERO_MEMORY, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<char*>(block)[99], 0);
}

TEST(HostLink, ResetTwiceLeavesEverythingZero)
{
    HostLink link(detached);
    link.mainWindow = reinterpret_cast<HWND>(0x1234);
    link.activePane = link.otherPane = reinterpret_cast<HWND>(0x10);
    link.hostExePath = "TeraPad.exe";
    link.activeView = {1, 2, 3, 4};
    link.captureIncomplete = 1;
    link.reset();
    EXPECT_TRUE(allZero(link));
    // The heap is already gone here, so the second reset must not destroy it again.
    link.reset();
    EXPECT_TRUE(allZero(link));
}

TEST(HostLink, StoppedEarlyRecordStillReportsFailure)
{
    HostLink link(detached);
    link.reset();
    link.captureIncomplete = 1;
    EXPECT_TRUE(link.captureFailed());
}

// A null active pane means that the capture failed. Two panes are in use when the two handles
// differ, whichever of them is the active one.
TEST(HostLink, PaneQuestions)
{
    struct Row { HWND active, other; bool failed, two; };
    const HWND a = reinterpret_cast<HWND>(0x10), b = reinterpret_cast<HWND>(0x20);
    const Row rows[] = {
        {nullptr, nullptr, true, false},
        {a, a, false, false},
        {b, a, false, true},
        {a, b, false, true},
    };
    for (const Row& row : rows) {
        HostLink link(detached);
        link.activePane = row.active;
        link.otherPane = row.other;
        EXPECT_EQ(link.captureFailed(), row.failed);
        EXPECT_EQ(link.usesTwoPanes(), row.two);
        link.activePane = link.otherPane = nullptr;
    }
}

}  // namespace
