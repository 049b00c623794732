// The Windows window as a user meets it: trovik.exe runs as a program of
// its own in a folder with the template, and the tests type into it with
// keyboard messages, press its buttons and answer its boxes, reading back
// what it shows through the messages every Windows control answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "resources/resource_data.h"
#include "ui/window_driver_win32.h"

using namespace trovik::testing;

// The window opens with the defaults, both configurations filled, the
// first one shown, the focus on the first tab stop; its icon, caption and
// keys are a Windows program's. Escape ends it.
TEST(Window, OpensWithTheDefaultsAndEndsOnEscape) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr) << "no window titled \"Trovik  APRS Configuration\"";

    const struct {
        int shown, hidden;
        const wchar_t *text1, *text2;
    } boxes[] = {
        {IDC_CALLSIGN1, IDC_CALLSIGN2, L"MYCALL", L"MYCALL"},
        {IDC_SSID1, IDC_SSID2, L"0", L"1"},
        {IDC_PATH1, IDC_PATH2, L"RELAY,WIDE,WIDE", L"RELAY,WIDE,WIDE"},
        {IDC_AUTO_INTERVAL1, IDC_AUTO_INTERVAL2, L"180", L"150"},
        {IDC_BEACON_TEXT1, IDC_BEACON_TEXT2, L"Configuration 1 Beacon Text", L"Configuration 2 Beacon Text"},
        {IDC_ICON_CODE1, IDC_ICON_CODE2, L"3E", L"3E"},
    };
    for (const auto& box : boxes) {
        EXPECT_TRUE(::IsWindowVisible(trovik.Control(box.shown))) << box.shown;
        EXPECT_FALSE(::IsWindowVisible(trovik.Control(box.hidden))) << box.hidden;
        EXPECT_EQ(Text(trovik.Control(box.shown)), box.text1) << box.shown;
        EXPECT_EQ(Text(trovik.Control(box.hidden)), box.text2) << box.hidden;
    }
    EXPECT_EQ(Text(trovik.Control(IDC_AUTO_TXDELAY)), L"300");
    EXPECT_EQ(Text(trovik.Control(IDC_MANUAL_TXDELAY)), L"35");
    EXPECT_TRUE(Checked(trovik.Control(IDC_CONFIGURATION1)));
    EXPECT_FALSE(Checked(trovik.Control(IDC_CONFIGURATION2)));
    EXPECT_FALSE(Checked(trovik.Control(IDC_ALT_ICON_TABLE1)));
    EXPECT_EQ(Text(trovik.Control(IDC_MESSAGE_BITS1)), L"Off Duty");
    EXPECT_EQ(Text(trovik.Control(IDC_COM_PORT)), L"COM1");
    EXPECT_GE(::SendMessageW(trovik.Control(IDC_COM_PORT), CB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(trovik.Focus(), trovik.Control(IDC_ICON_CODE1));
    EXPECT_EQ(Selection(trovik.Control(IDC_ICON_CODE1)), (std::pair<DWORD, DWORD>{0, 2}));

    // The styles the template asks for, as Windows keeps them.
    const LONG_PTR number = ::GetWindowLongPtrW(trovik.Control(IDC_SSID1), GWL_STYLE);
    const LONG_PTR capitals = ::GetWindowLongPtrW(trovik.Control(IDC_CALLSIGN1), GWL_STYLE);
    EXPECT_TRUE(number & ES_NUMBER);
    EXPECT_TRUE(capitals & ES_UPPERCASE);
    EXPECT_TRUE(::GetWindowLongPtrW(trovik.Control(IDC_COM_PORT), GWL_STYLE) & CBS_SORT);
    EXPECT_TRUE(::GetWindowLongPtrW(trovik.Control(IDC_CONFIGURATION1), GWL_STYLE) & WS_GROUP);
    EXPECT_TRUE(::GetWindowLongPtrW(trovik.Main(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

    // Typing: digits only in a number box, capitals in the callsign box,
    // no more than the settings take.
    trovik.TypeInto(IDC_SSID1, L"1a-2");
    EXPECT_EQ(Text(trovik.Control(IDC_SSID1)), L"12");
    trovik.TypeInto(IDC_CALLSIGN1, L"ab1cdefg");
    EXPECT_EQ(Text(trovik.Control(IDC_CALLSIGN1)), L"AB1CDE");

    // F1 on the keyboard: the help, over the window, once; Escape closes
    // it, and no other takes its place.
    trovik.PressKey(VK_F1);
    const HWND help = trovik.WaitForWindow(L"trovik Help", trovik.Main());
    ASSERT_NE(help, nullptr);
    trovik.Key(VK_ESCAPE, 0, help);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(help) || !::IsWindowVisible(help); }));
    EXPECT_EQ(trovik.WaitForWindow(L"trovik Help", nullptr, 1500), nullptr) << "F1 opened the help twice";

    trovik.Key(VK_ESCAPE, 0, trovik.Control(IDC_ICON_CODE1));
    ASSERT_TRUE(trovik.Ended(20000));
    EXPECT_EQ(trovik.ExitCode(), 0u);
}

// A wrong value: its message in a box of the program's own title, then the
// focus on the box, its text selected; a wrong value in the hidden
// configuration takes the focus as soon as that configuration is shown.
TEST(Window, WrongValueGivesItsMessageAndTheFocus) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);

    trovik.TypeInto(IDC_QUIET_TIME1, L"256");
    trovik.TypeInto(IDC_CALLSIGN1, L"N0CALL");
    trovik.Key(VK_RETURN);  // Program PIC
    Trovik::Box box = trovik.WaitForMessageBox();
    ASSERT_NE(box.window, nullptr);
    EXPECT_EQ(box.text, L"Please enter an integer between 0 and 255.");
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(::GetWindow(box.window, GW_OWNER), trovik.Main());
    ASSERT_TRUE(trovik.Answer(box));
    ASSERT_TRUE(WaitFor([&] { return trovik.Focus() == trovik.Control(IDC_QUIET_TIME1); }));
    EXPECT_EQ(Selection(trovik.Control(IDC_QUIET_TIME1)), (std::pair<DWORD, DWORD>{0, 3}));
    EXPECT_FALSE(fs::exists(folder.Path() / "OUTPUT.HEX"));

    trovik.TypeInto(IDC_QUIET_TIME1, L"5");
    trovik.Click(IDC_CONFIGURATION2, [&] { return ::IsWindowVisible(trovik.Control(IDC_SSID2)) != FALSE; });
    trovik.TypeInto(IDC_SSID2, L"16");
    trovik.Click(IDC_CONFIGURATION1, [&] { return ::IsWindowVisible(trovik.Control(IDC_SSID1)) != FALSE; });
    trovik.Click(IDC_CREATE_HEX_FILE);
    box = trovik.WaitForMessageBox();
    EXPECT_EQ(box.text, L"Please enter an integer between 0 and 15.");
    ASSERT_TRUE(trovik.Answer(box));
    EXPECT_FALSE(::IsWindowVisible(trovik.Control(IDC_SSID2)));
    EXPECT_NE(trovik.Focus(), trovik.Control(IDC_SSID2));
    trovik.Click(IDC_CONFIGURATION2, [&] { return ::IsWindowVisible(trovik.Control(IDC_SSID2)) != FALSE; });
    ASSERT_TRUE(WaitFor([&] { return trovik.Focus() == trovik.Control(IDC_SSID2); }));
    EXPECT_EQ(Selection(trovik.Control(IDC_SSID2)), (std::pair<DWORD, DWORD>{0, 2}));
    EXPECT_FALSE(fs::exists(folder.Path() / "OUTPUT.HEX"));
}

// Create Hex File writes what trovik-cli export writes for the same values.
TEST(Window, CreateHexFileWritesWhatTheCommandLineWrites) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);
    const struct {
        int id;
        const char* key;
        const wchar_t* typed;
        const char* value;
    } rows[] = {
        {IDC_CALLSIGN1, "configuration1.callsign", L"n0call", "n0call"},
        {IDC_SSID1, "configuration1.ssid", L"5", "5"},
        {IDC_PATH1, "configuration1.path", L"wide1-1,wide2-2", "wide1-1,wide2-2"},
        {IDC_BEACON_TEXT1, "configuration1.beaconText", L"Hello from Windows", "Hello from Windows"},
        {IDC_AUTO_TXDELAY, "autoTxDelayMs", L"450", "450"},
    };
    std::vector<std::string> arguments{"export"};
    for (const auto& row : rows) {
        trovik.TypeInto(row.id, row.typed);
        arguments.insert(arguments.end(), {"--set", std::string(row.key) + "=" + row.value});
    }
    trovik.Click(IDC_CONFIGURATION2, [&] { return ::IsWindowVisible(trovik.Control(IDC_CALLSIGN2)) != FALSE; });
    trovik.TypeInto(IDC_CALLSIGN2, L"ab9xyz");
    arguments.insert(arguments.end(), {"--set", "configuration2.callsign=ab9xyz"});
    trovik.Click(IDC_ALT_ICON_TABLE2, [&] { return Checked(trovik.Control(IDC_ALT_ICON_TABLE2)); });
    arguments.insert(arguments.end(), {"--set", "configuration2.useAltIconTable=true"});
    // Two steps down the message list, by the keyboard.
    ::SendMessageW(trovik.Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(trovik.Control(IDC_MESSAGE_BITS2)), TRUE);
    trovik.Key(VK_DOWN, 0, trovik.Control(IDC_MESSAGE_BITS2));
    trovik.Key(VK_DOWN, 0, trovik.Control(IDC_MESSAGE_BITS2));
    EXPECT_TRUE(WaitFor([&] { return Text(trovik.Control(IDC_MESSAGE_BITS2)) == L"In Service"; }));
    arguments.insert(arguments.end(), {"--set", "configuration2.messageCode=In Service"});

    trovik.Click(IDC_CREATE_HEX_FILE);
    const Trovik::Box box = trovik.WaitForMessageBox();
    // The Auto TXDelay typed, 450 ms, is held as 449: the message says so.
    EXPECT_EQ(box.text.rfind(L"Hex file saved as OUTPUT.HEX.\n\nThe Auto TXDelay (autoTxDelayMs) of 450 ms is held as ",
                             0),
              0u)
        << Utf8Of(box.text);
    ASSERT_TRUE(trovik.Answer(box));
    const std::string fromWindow = ReadFile(folder.Path() / "OUTPUT.HEX");
    ASSERT_EQ(fromWindow.size(), 5801u);

    const fs::path cliFolder = folder.Path() / "cli";
    fs::create_directories(cliFolder);
    fs::copy_file(folder.Path() / "TROVIK.HEX", cliFolder / "TROVIK.HEX");
    ASSERT_EQ(trovik::testing::RunProgram(TROVIK_CLI, arguments, cliFolder, cliFolder / "out.txt", cliFolder / "err.txt"), 0)
        << ReadFile(cliFolder / "err.txt");
    EXPECT_EQ(fromWindow, ReadFile(cliFolder / "OUTPUT.HEX"));
    EXPECT_NE(fromWindow, ReadFile(folder.Path() / "TROVIK.HEX").substr(0, 5801));
}

// Enter starts Program PIC on the simulated chip; its message comes when
// the run has ended, and the window stays open.
TEST(Window, ProgramPicOnTheSimulatedChipEndsWithItsMessage) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);
    trovik.TypeInto(IDC_CALLSIGN1, L"N0CALL");
    trovik.Key(VK_RETURN);
    const Trovik::Box box = trovik.WaitForMessageBox();
    EXPECT_EQ(box.text.rfind(L"Pic Programmed Successfully", 0), 0u) << Utf8Of(box.text);
    ASSERT_TRUE(trovik.Answer(box));
    EXPECT_TRUE(::IsWindowVisible(trovik.Main()));
    EXPECT_TRUE(::IsWindowEnabled(trovik.Main()));
    EXPECT_EQ(Text(trovik.Control(IDC_CALLSIGN1)), L"N0CALL");
}

// A run in real time: Escape in the progress box stops it safely; closing
// the main window during a run stops it first, then the program ends.
TEST(Window, StopAndClosingDuringARunStopItSafely) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim:realtime");
    ASSERT_NE(trovik.Main(), nullptr);

    trovik.Key(VK_RETURN);
    HWND progress = trovik.WaitForProgressBox();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(trovik.Main()));  // the run has the window
    // A run with real waits is worth a high priority, while it lasts.
    EXPECT_TRUE(WaitFor([&] { return trovik.PriorityClass() == HIGH_PRIORITY_CLASS; }));
    trovik.Key(VK_ESCAPE, 0, progress);
    Trovik::Box box = trovik.WaitForMessageBox();
    EXPECT_EQ(box.text.rfind(L"Programming was interrupted", 0), 0u) << Utf8Of(box.text);
    EXPECT_EQ(trovik.PriorityClass(), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    ASSERT_TRUE(trovik.Answer(box));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowEnabled(trovik.Main()) != FALSE; }));

    trovik.Key(VK_RETURN, 0, trovik.Control(IDC_ICON_CODE1));
    progress = trovik.WaitForProgressBox();
    ASSERT_NE(progress, nullptr);
    ::PostMessageW(trovik.Main(), WM_CLOSE, 0, 0);  // as another program asks a window to close
    box = trovik.WaitForMessageBox();
    EXPECT_EQ(box.text.rfind(L"Programming was interrupted", 0), 0u) << Utf8Of(box.text);
    ASSERT_TRUE(trovik.Answer(box));
    ASSERT_TRUE(trovik.Ended(20000));
    EXPECT_EQ(trovik.ExitCode(), 0u);
}

// A run on a slow USB adapter: the progress box says how far it has come
// and about how long is left, and Stop still ends it.
TEST(Window, ProgressBoxSaysWhatIsLeft) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim:usb=cached,realtime");
    ASSERT_NE(trovik.Main(), nullptr);
    trovik.Key(VK_RETURN);
    const HWND progress = trovik.WaitForProgressBox();
    ASSERT_NE(progress, nullptr);
    const HWND line = ::FindWindowExW(progress, nullptr, L"Static", nullptr);
    ASSERT_TRUE(WaitFor([&] { return Text(line).find(L"left.") != std::wstring::npos; })) << Utf8Of(Text(line));
    // The run reads the whole chip before it writes anything.
    EXPECT_EQ(Text(line).rfind(L"Reading word ", 0), 0u) << Utf8Of(Text(line));
    EXPECT_NE(Text(line).find(L" before programming"), std::wstring::npos) << Utf8Of(Text(line));
    trovik.Key(VK_ESCAPE, 0, progress);
    const Trovik::Box box = trovik.WaitForMessageBox();
    EXPECT_EQ(box.text.rfind(L"Programming was interrupted", 0), 0u) << Utf8Of(box.text);
    ASSERT_TRUE(trovik.Answer(box));
}

// Windows ending the session during a run: the run is stopped, and the
// end of the session is answered only once the run has ended and the port
// is closed, the chip out of program mode; its message has nobody left to
// read it.
TEST(Window, SessionEndWaitsForTheRunToStop) {
    Folder folder;
    // A chip that holds other settings: the run changes it, so a backup is
    // saved once the run has left program mode.
    ASSERT_EQ(trovik::testing::RunProgram(TROVIK_CLI, {"export", "--set", "configuration1.callsign=OLD", "--output",
                                                       "CHIP.HEX"},
                                          folder.Path(), folder.Path() / "out.txt", folder.Path() / "err.txt"),
              0);
    // The simulated chip is written to KEPT.HEX when its port closes.
    Trovik trovik(folder.Path(), "sim:realtime,image=CHIP.HEX,keep=KEPT.HEX");
    ASSERT_NE(trovik.Main(), nullptr);
    trovik.Key(VK_RETURN);
    const HWND progress = trovik.WaitForProgressBox();
    ASSERT_NE(progress, nullptr);
    ::Sleep(1500);  // in program mode, reading or writing
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(trovik.Main(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 20000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    ASSERT_TRUE(::SendMessageTimeoutW(trovik.Main(), WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 20000, &answer));
    EXPECT_TRUE(fs::exists(folder.Path() / "KEPT.HEX")) << "the session was let end before the run had ended";
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(progress) || !::IsWindowVisible(progress); }, 5000));
    EXPECT_EQ(trovik.WaitForMessageBox(1000).window, nullptr);
}

// Moved to a screen of another DPI, the window lays out its texts again
// from the template, fitted as when it opened, not from what it was.
// Wine has one DPI, so the test disarranges the window and says the DPI
// changed.
TEST(Window, AChangeOfDpiFitsTheTextsAgain) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);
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

// Read PIC from the system menu reads the tracker into the window and
// keeps the image beside the template; nothing is written to the chip.
TEST(Window, ReadPicShowsWhatTheTrackerHolds) {
    Folder folder;
    ASSERT_EQ(trovik::testing::RunProgram(TROVIK_CLI,
                                          {"export", "--set", "configuration1.callsign=read1", "--set",
                                           "configuration2.path=WIDE1-1", "--output", "CHIP.HEX"},
                                          folder.Path(), folder.Path() / "out.txt", folder.Path() / "err.txt"),
              0)
        << ReadFile(folder.Path() / "err.txt");
    Trovik trovik(folder.Path(), "sim:image=CHIP.HEX");
    ASSERT_NE(trovik.Main(), nullptr);
    trovik.TypeInto(IDC_SSID1, L"99");  // a wrong box does not keep the chip from being read

    ::PostMessageW(trovik.Main(), WM_SYSCOMMAND, IDM_READPIC, 0);  // as the menu item sends it
    const Trovik::Box box = trovik.WaitForMessageBox();
    EXPECT_NE(box.text.find(L"Nothing was written to the chip."), std::wstring::npos) << Utf8Of(box.text);
    EXPECT_NE(box.text.find(L"TROVIK-READ-"), std::wstring::npos) << Utf8Of(box.text);
    ASSERT_TRUE(trovik.Answer(box));
    EXPECT_EQ(Text(trovik.Control(IDC_CALLSIGN1)), L"READ1");
    EXPECT_EQ(Text(trovik.Control(IDC_SSID1)), L"0");
    EXPECT_EQ(Text(trovik.Control(IDC_PATH2)), L"WIDE1-1");
    std::size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        if (entry.path().filename().string().starts_with("TROVIK-READ-")) {
            ++kept;
            // The same words; the read writes its digits in capitals.
            auto upper = [](std::string text) {
                for (char& c : text) c = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
                return text;
            };
            // The device ID follows the end-of-file record.
            const std::string chip = upper(ReadFile(folder.Path() / "CHIP.HEX"));
            EXPECT_EQ(ReadFile(entry.path()), chip.substr(0, chip.find(":00000001FF\r\n") + 13) + "; ID 0560\r\n");
        }
    EXPECT_EQ(kept, 1u);
}

// The system menu ends with the window's items and About, by the keyboard
// (Alt+Space, then A); the About box shows the name, the maker's notice and
// the licence, and closes with Enter, leaving the window as it was.
TEST(Window, AboutOpensFromTheSystemMenu) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);
    trovik.TypeInto(IDC_CALLSIGN1, L"KEEPME");

    // Alt+Space as the keyboard gives it once translated; once the menu is
    // open, Up (from the first item round to the last) and Enter, which its
    // own loop reads. (The A of "&About Trovik..." would do on Windows; Wine
    // puts an "&About Wine" of its own before it.)
    const HWND focus = trovik.Focus();
    const UINT space = ::MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC);
    ::PostMessageW(focus, WM_SYSCHAR, L' ', static_cast<LPARAM>(1 | (space << 16) | (1u << 29)));
    ASSERT_TRUE(WaitFor([&] { return trovik.OpenMenu() != nullptr; })) << "the system menu did not open";
    trovik.Key(VK_UP, 0, focus);
    trovik.Key(VK_RETURN, 0, focus);
    const HWND about = trovik.WaitForWindow(L"About Trovik", trovik.Main());
    ASSERT_NE(about, nullptr);
    std::vector<std::wstring> lines;
    for (HWND child = ::GetWindow(about, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0) lines.push_back(Text(child));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.at(0), L"Trovik ver 1.0");
    EXPECT_EQ(lines.at(2), L"Licence: GPL-3.0-or-later");
    EXPECT_EQ(Text(::GetDlgItem(about, IDOK)), L"OK");
    EXPECT_FALSE(::IsWindowEnabled(trovik.Main()));
    trovik.Key(VK_RETURN, 0, ::GetDlgItem(about, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(about); }));
    EXPECT_TRUE(::IsWindowEnabled(trovik.Main()));
    EXPECT_EQ(Text(trovik.Control(IDC_CALLSIGN1)), L"KEEPME");
}

// The same menu opens from the dialog's background (a right click, or
// Shift+F10 and the menu key, which Windows turns into the same message).
TEST(Window, TheMenuOpensFromTheDialogToo) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);
    const HWND focus = trovik.Focus();
    ::PostMessageW(trovik.Main(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(trovik.Main()), -1);
    ASSERT_TRUE(WaitFor([&] { return trovik.OpenMenu() != nullptr; })) << "no menu opened";
    trovik.Key(VK_UP, 0, focus);
    trovik.Key(VK_RETURN, 0, focus);
    const HWND about = trovik.WaitForWindow(L"About Trovik", trovik.Main());
    ASSERT_NE(about, nullptr);
    trovik.Key(VK_RETURN, 0, ::GetDlgItem(about, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(about); }));
}

// --help and --version print where standard output goes and end the
// program; no window opens (the run would not end if one did).
TEST(Window, HelpAndVersionPrintWithoutAWindow) {
    Folder folder;
    for (const auto& [option, begins] : {std::pair{"--help", "Usage: trovik [--help | --version]\r\n"},
                                         std::pair{"--version", "trovik (Trovik) "}}) {
        const fs::path out = folder.Path() / (std::string(option + 2) + ".out");
        const fs::path err = folder.Path() / (std::string(option + 2) + ".err");
        EXPECT_EQ(RunProgram(TROVIK_GUI, {option}, folder.Path(), out, err), 0) << option;
        EXPECT_TRUE(ReadFile(out).starts_with(begins)) << option << ": " << ReadFile(out);
        EXPECT_EQ(ReadFile(err), "") << option;
    }
}

// What Explorer shows of trovik.exe: icon 128 in the sizes Windows asks
// for, in 32-bit colour, each drawn from the icon's data as the Linux icons
// are; the version information, and the system menu's string.
TEST(Window, ExecutableCarriesItsResources) {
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
