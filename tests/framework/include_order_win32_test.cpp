// afxwin.h takes windows.h before or after it: the framework's Win32 files
// have windows.h first, this one has it after, and both mean the same
// constants and handles.

#include "framework/afxwin.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(AfxWin, MeansWhatWindowsHMeans) {
    EXPECT_EQ(WM_SYSCOMMAND, 0x0112u);
    EXPECT_EQ(SC_CLOSE, 0xF060u);
    EXPECT_EQ(MB_ICONEXCLAMATION, 0x0030u);
    EXPECT_EQ(CBN_DROPDOWN, 7u);
    const HICON icon = nullptr;  // one handle type for both
    const AfxWindowHandle window = HWND{};
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(TRUE, 1);
}
