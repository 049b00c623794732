// What only the Windows window has: the styles Windows keeps for the
// template's controls, a layout fitted again at another DPI, and the
// resources Explorer shows. (What the window does is tested on both
// backends by window_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "resources/resource.h"
#include "resources/resource_data.h"
#include "ui/window_driver_win32.h"

using namespace trovik::testing;

// Moved to a screen of another DPI, the window lays out its texts again
// from the template, fitted as when it opened, not from what it was.
// Wine has one DPI, so the test disarranges the window and says the DPI
// changed.
TEST(WindowsWindow, KeepsItsStylesAndFitsTheTextsAgainAtAnotherDpi) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);
    // The styles the template asks for, as Windows keeps them; the main
    // window has a taskbar button of its own.
    EXPECT_TRUE(::GetWindowLongPtrW(trovik.Control(IDC_SSID1), GWL_STYLE) & ES_NUMBER);
    EXPECT_TRUE(::GetWindowLongPtrW(trovik.Control(IDC_CALLSIGN1), GWL_STYLE) & ES_UPPERCASE);
    EXPECT_TRUE(::GetWindowLongPtrW(trovik.Control(IDC_COM_PORT), GWL_STYLE) & CBS_SORT);
    EXPECT_TRUE(::GetWindowLongPtrW(trovik.Control(IDC_CONFIGURATION1), GWL_STYLE) & WS_GROUP);
    EXPECT_TRUE(::GetWindowLongPtrW(trovik.Main(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

    auto layout = [&] {
        std::vector<RECT> rects;
        RECT window{};
        ::GetWindowRect(trovik.Main(), &window);
        rects.push_back(window);
        for (HWND child = ::GetWindow(trovik.Main(), GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT r{};
            ::GetWindowRect(child, &r);
            ::MapWindowPoints(nullptr, trovik.Main(), reinterpret_cast<POINT*>(&r), 2);
            rects.push_back(r);
        }
        return rects;
    };
    auto same = [](const std::vector<RECT>& a, const std::vector<RECT>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const RECT& x, const RECT& y) {
                   return ::EqualRect(&x, &y) != FALSE;
               });
    };
    const std::vector<RECT> opened = layout();
    RECT window = opened.front();
    ::SetWindowPos(trovik.Main(), nullptr, 0, 0, (window.right - window.left) / 2, window.bottom - window.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(trovik.Control(IDC_CALLSIGN1), nullptr, 0, 0, 5, 5, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_FALSE(same(layout(), opened));
    const HDC screen = ::GetDC(nullptr);
    const UINT dpi = static_cast<UINT>(::GetDeviceCaps(screen, LOGPIXELSY));
    ::ReleaseDC(nullptr, screen);
    // The suggested rectangle, where the window stands, at one address in
    // both processes: however the message crosses, it points at it.
    RECT* suggested = trovik.SharedRect(opened.front());
    ASSERT_NE(suggested, nullptr);
    ::SendMessageW(trovik.Main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(suggested));
    EXPECT_TRUE(WaitFor([&] { return same(layout(), opened); }, 5000));
    // Twice gives the same: nothing grows on each change.
    ::SendMessageW(trovik.Main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(suggested));
    ::Sleep(300);
    EXPECT_TRUE(same(layout(), opened));
}

// What Explorer shows of trovik.exe: icon 128 in the sizes Windows asks
// for, in 32-bit colour, each drawn from the icon's data as the Linux icons
// are; the version information, and the system menu's string.
TEST(WindowsWindow, ExecutableCarriesItsResources) {
    const HMODULE exe = ::LoadLibraryExW(Widen(TROVIK_GUI).c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr);
    const HRSRC group = ::FindResourceW(exe, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(::LockResource(::LoadResource(exe, group)));
    ASSERT_NE(directory, nullptr);
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    const int sizes[] = {256, 48, 32, 24, 16};
    ASSERT_EQ(count, std::size(sizes));
    const auto* icon = trovik::resources::FindIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = directory + 6 + 14 * i;  // width, height, colours, reserved, planes, bits, size, id
        const int size = sizes[i];
        SCOPED_TRACE(size);
        EXPECT_EQ(entry[0], size % 256);
        EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 32);
        const HRSRC image = ::FindResourceW(exe, MAKEINTRESOURCEW(*reinterpret_cast<const WORD*>(entry + 12)),
                                            MAKEINTRESOURCEW(3));  // RT_ICON
        ASSERT_NE(image, nullptr);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(exe, image)));
        ASSERT_EQ(header->biWidth, size);
        ASSERT_EQ(header->biBitCount, 32);
        // Bottom row first, each pixel B G R A.
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(header + 1);
        const std::vector<std::uint32_t> drawn = trovik::resources::DrawIcon(*icon, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(pixels[(size - 1 - y) * size + x], drawn[static_cast<std::size_t>(y * size + x)])
                    << x << "," << y;
    }
    wchar_t about[64] = {};
    EXPECT_GT(::LoadStringW(exe, IDS_ABOUTBOX, about, 64), 0);
    EXPECT_STREQ(about, L"&About Trovik...");
    ::FreeLibrary(exe);

    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(Widen(TROVIK_GUI).c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> version(size);
    ASSERT_TRUE(::GetFileVersionInfoW(Widen(TROVIK_GUI).c_str(), 0, size, version.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    wchar_t* value = nullptr;
    ASSERT_TRUE(::VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                                 reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, L"Trovik Application");
    ASSERT_TRUE(::VerQueryValueW(version.data(), L"\\StringFileInfo\\040904B0\\FileVersion",
                                 reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, L"1, 0, 0, 1");
}
