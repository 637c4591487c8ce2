// The dialog's window helpers on real windows: placement over a window and
// over the work area, and one animation per show however often the
// animation itself sends WM_SHOWWINDOW.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "settings/SettingsDialog_win32.h"

namespace {

int showDepth;
int deepestShow;
int showCount;

LRESULT CALLBACK animatedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SHOWWINDOW) {
        ++showCount;
        ++showDepth;
        if (showDepth > deepestShow)
            deepestShow = showDepth;
        // The same call the dialog makes, whatever wParam says.
        animateIfAvailable(window, 20, AW_ACTIVATE | AW_CENTER);
        --showDepth;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = animatedProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QuenwickWindowTest";
        RegisterClassA(&wc);
    }
    void TearDown() override
    {
        for (HWND w : windows)
            DestroyWindow(w);
    }
    HWND make(int x, int y, int w, int h)
    {
        HWND window = CreateWindowA("QuenwickWindowTest", "test", WS_POPUP | WS_CAPTION, x, y, w,
                                    h, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        windows.push_back(window);
        return window;
    }
    std::vector<HWND> windows;
};

TEST_F(WindowTest, CentredOverTheReferenceAtOneThird)
{
    HWND reference = make(100, 60, 640, 480);
    HWND window = make(0, 0, 301, 121);
    centerOverWindow(window, reference, TRUE);
    RECT r;
    GetWindowRect(window, &r);
    // 100 + (640 - 301) / 2 and 60 + (480 - 121) / 3, cut toward zero.
    EXPECT_EQ(r.left, 269);
    EXPECT_EQ(r.top, 179);
    EXPECT_EQ(r.right - r.left, 301);
    EXPECT_EQ(r.bottom - r.top, 121);
    centerOverWindow(window, reference, FALSE);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 269);
    EXPECT_EQ(r.top, 239);
}

TEST_F(WindowTest, WithoutAReferenceOverTheWorkArea)
{
    RECT area;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    HWND window = make(5, 5, 200, 100);
    centerOverWindow(window, nullptr, TRUE);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, area.left + (area.right - area.left - 200) / 2);
    EXPECT_EQ(r.top, area.top + (area.bottom - area.top - 100) / 3);
}

TEST_F(WindowTest, OneAnimationPerShow)
{
    HWND window = make(10, 10, 200, 100);
    showDepth = deepestShow = showCount = 0;
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    // The show itself, and at most the one the animation sends inside it.
    EXPECT_LE(deepestShow, 2);
    EXPECT_LE(showCount, 3);

    // A later animation is not blocked by the earlier one.
    showDepth = deepestShow = showCount = 0;
    ShowWindow(window, SW_HIDE);
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_GE(showCount, 2);
    EXPECT_LE(deepestShow, 2);
}

} // namespace
