// The Wine session the win32 tests run in: Japanese code page and a desktop.
#include <gtest/gtest.h>
#include <windows.h>

TEST(WineSession, AnsiCodePageIsJapanese)
{
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetUserDefaultLCID(), 0x411u);
}

TEST(WineSession, DesktopIsThere)
{
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_GT(area.right - area.left, 0);
    EXPECT_NE(GetDesktopWindow(), nullptr);
}
