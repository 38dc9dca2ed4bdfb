// The setup's progress window, in process: shown only once the unpacking
// has taken longer than the delay, with the percentage in its text; gone
// when the unpacking is over.
#include "progress_window.h"

#include <gtest/gtest.h>

namespace {

std::wstring TextOf(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

}  // namespace

TEST(ProgressWindow, ShowsTheShareUnpackedOnceTheDelayHasPassedAndGoesAfter)
{
    ProgressWindow window(0);
    window.Unpacking(1, 4);
    HWND shown = window.Window();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(TextOf(shown), kProgressWindowTitle);
    HWND text = FindWindowExW(shown, nullptr, L"STATIC", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(text), L"正在解压安装文件… 25%");
    window.Unpacking(4, 4);
    EXPECT_EQ(TextOf(text), L"正在解压安装文件… 100%");
    window.Unpacked();
    EXPECT_EQ(window.Window(), nullptr);
    EXPECT_FALSE(IsWindow(shown));
}

TEST(ProgressWindow, ShowsNothingForAnUnpackingShorterThanTheDelay)
{
    ProgressWindow window(60000);
    window.Unpacking(1, 4);
    window.Unpacking(4, 4);
    EXPECT_EQ(window.Window(), nullptr);
}
