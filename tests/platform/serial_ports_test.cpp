/*
 * Checks how serial ports are named, opened and described when they fail, plus the sleeper and run
 * guard, with Windows and POSIX branches compiled by platform. Opening tests use a
 * PseudoTerminalPort: they put unusual settings on it through a handle or terminal of their own,
 * open it through SystemPortFactory, then read the settings back to see what Open changed and
 * kept. Failure wording is checked by feeding system error codes straight to
 * DescribePortOpenFailure. Guard and sleeper tests check that what they change while alive is back
 * once they leave scope, even through an exception.
 */
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include "support/win32.h"
#else
#include <cerrno>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <termios.h>
#endif

#include <gtest/gtest.h>

#include "platform/port_adapter.h"
#include "platform/serial_ports.h"
#include "platform/timing.h"
#include "support/pseudo_terminal_port.h"

namespace trovik {
namespace {

using testing::PseudoTerminalPort;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

#ifdef _WIN32

TEST(SerialPorts, BareNamesOpenInTheDeviceNamespaceAndPathsAsTheyAre) {
    struct Case {
        const char* name;
        const char* device;
    };
    for (const Case& c : {Case{"COM1", "\\\\.\\COM1"}, Case{"COM10", "\\\\.\\COM10"}, Case{"com255", "\\\\.\\com255"},
                          Case{"CNCA0", "\\\\.\\CNCA0"}, Case{"\\\\.\\COM3", "\\\\.\\COM3"},
                          Case{"C:\\ports\\x", "C:\\ports\\x"}, Case{"//./COM4", "//./COM4"}})
        EXPECT_EQ(DevicePathForPortName(c.name), c.device) << c.name;
}

// A port's settings as Windows gives them, through a handle of our own.
DCB SettingsOf(const std::string& port) {
    // GetCommState requires DCBlength to be filled in first.
    DCB settings{};
    settings.DCBlength = sizeof settings;
    const HANDLE handle = ::CreateFileA(DevicePathForPortName(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value; a
    // failed open leaves the settings zeroed apart from their length.
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << port;
    EXPECT_TRUE(::GetCommState(handle, &settings));
    ::CloseHandle(handle);
    return settings;
}

void SetSettings(const std::string& port, DCB settings) {
    const HANDLE handle = ::CreateFileA(DevicePathForPortName(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << port;
    EXPECT_TRUE(::SetCommState(handle, &settings));
    ::CloseHandle(handle);
}

// Wine gives a second handle to an open serial port; Windows does not.
bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

TEST(SerialPorts, OpeningSetsNinetySixHundredEightNoneAndKeepsTheRest) {
    const PseudoTerminalPort pty;
    ASSERT_TRUE(pty.Available()) << PseudoTerminalPort::kMissing;
    DCB before = SettingsOf(pty.Name());
    // Settings Open must change (speed, CTS flow, XON/XOFF) and one it must keep (two stop bits),
    // set through a separate handle.
    before.BaudRate = CBR_19200;
    before.StopBits = TWOSTOPBITS;
    before.fOutxCtsFlow = TRUE;
    before.fInX = TRUE;
    before.fOutX = TRUE;
    SetSettings(pty.Name(), before);
    // Read back so before holds what the driver kept, which the DTR and RTS checks compare
    // against.
    before = SettingsOf(pty.Name());
    ASSERT_EQ(before.BaudRate, static_cast<DWORD>(CBR_19200));

    SystemPortFactory ports;
    PortOpenResult opened = ports.Open(pty.Name());
    ASSERT_TRUE(opened.port) << opened.error;
    EXPECT_EQ(opened.settings, "9600 baud, 8 data bits, no parity, 2 stop bits");
    if (!UnderWine()) {
        // The port is this program's alone while it is open.
        const PortOpenResult second = ports.Open(pty.Name());
        EXPECT_FALSE(second.port);
        EXPECT_TRUE(Contains(second.error, "is busy: another program holds it")) << second.error;
    }
    // Closing first lets SettingsOf open the port, since every handle here is opened without
    // sharing.
    opened.port.reset();

    const DCB after = SettingsOf(pty.Name());
    EXPECT_EQ(after.BaudRate, static_cast<DWORD>(CBR_9600));
    EXPECT_EQ(after.ByteSize, 8);
    EXPECT_EQ(after.Parity, NOPARITY);
    EXPECT_EQ(after.StopBits, TWOSTOPBITS);  // stop bits kept
    EXPECT_FALSE(after.fOutxCtsFlow);
    EXPECT_FALSE(after.fOutxDsrFlow);
    EXPECT_FALSE(after.fInX);
    EXPECT_FALSE(after.fOutX);
    EXPECT_FALSE(after.fAbortOnError);
    EXPECT_EQ(after.fDtrControl, before.fDtrControl);  // a steady line stays as it was
    EXPECT_EQ(after.fRtsControl, before.fRtsControl);
    EXPECT_TRUE(ports.Open(pty.Name()).port);
}

TEST(SerialPorts, AFailingLineOperationSaysWhy) {
    const PseudoTerminalPort pty;  // no modem lines: every line operation fails
    ASSERT_TRUE(pty.Available()) << PseudoTerminalPort::kMissing;
    SystemPortFactory ports;
    PortOpenResult opened = ports.Open(pty.Name());
    ASSERT_TRUE(opened.port) << opened.error;
    bool cts = false;
    EXPECT_FALSE(opened.port->ReadCts(cts));
    // LastError carries the system's text for the refused request.
    EXPECT_EQ(opened.port->LastError(), "The request is not supported");
    EXPECT_FALSE(opened.port->SetLine(ModemLine::Dtr, false));
    EXPECT_FALSE(opened.port->LastError().empty());
}

TEST(SerialPorts, OpenFailuresNameThePortTheReasonAndWhatToDo) {
    SystemPortFactory ports;
    // A device name nothing has made.
    PortOpenResult missing = ports.Open("TROVIKNOPORT7");
    EXPECT_FALSE(missing.port);
    EXPECT_EQ(missing.error,
              "The port TROVIKNOPORT7 does not exist. Check that the adapter is plugged in and which COM port it is: "
              "trovik-cli ports lists them, as does Device Manager under Ports (COM & LPT).");

    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "not-a-port";
    std::ofstream(file) << "x";
    // A regular file and the NUL device are both refused as not serial ports, the file with advice
    // to name a COM port.
    EXPECT_TRUE(Contains(ports.Open(file.string()).error, "is not a serial port. Name a COM port such as COM3"));
    std::filesystem::remove(file);
    EXPECT_TRUE(Contains(ports.Open("NUL").error, "is not a serial port"));

    struct Case {
        DWORD error;
        const char* says;
    };
    for (const Case& c : {Case{ERROR_FILE_NOT_FOUND, "does not exist"},
                          Case{ERROR_ACCESS_DENIED, "is busy: another program holds it"},
                          Case{ERROR_SHARING_VIOLATION, "is busy"},
                          Case{ERROR_GEN_FAILURE,
                               "cannot be opened: the device does not work (unplug it and plug it in again). Check the "
                               "adapter in Device Manager"}}) {
        // With name and device path alike, the message names the port once, as in "The port COM3
        // does not exist"; access denied and a sharing violation both read as busy, and the last
        // argument is the reason shown for other failures.
        const std::string message = DescribePortOpenFailure("COM3", "COM3", PortOpenFailureFromWindowsError(c.error),
                                                            "the device does not work (unplug it and plug it in again)");
        EXPECT_TRUE(Contains(message, std::string("The port COM3 ") + c.says)) << message;
    }
}

// Wine keeps no timer resolution, so what a test can see is the promise:
// a sleep lasts at least what was asked, and the sleeper cleans up.
TEST(SystemSleeper, SleepsAtLeastTheTimeAsked) {
    SystemSleeper sleeper;
    for (int ms : {1, 2, 10}) {
        const auto start = std::chrono::steady_clock::now();
        // A sleep may overrun but never end early.
        sleeper.SleepMs(ms);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms));
    }
}

// What a run raises (the priority) and asks for (the machine kept awake)
// goes back to what it was, whichever way the run ends.
TEST(RunPowerGuard, PutsPriorityAndSleepBackHoweverTheRunEnds) {
    const HANDLE self = ::GetCurrentProcess();
    ASSERT_TRUE(::SetPriorityClass(self, NORMAL_PRIORITY_CLASS));
    ::SetThreadExecutionState(ES_CONTINUOUS);  // nothing asked for before
    // The state in force, read by asking for what is in force.
    auto executionState = [] {
        // SetThreadExecutionState returns the state before the call, so setting ES_CONTINUOUS and
        // then putting the returned value back reads the state without changing it.
        const EXECUTION_STATE now = ::SetThreadExecutionState(ES_CONTINUOUS);
        ::SetThreadExecutionState(now);
        return now;
    };
    // All four pairs: with or without a raised priority, leaving normally or by an exception.
    for (const bool raise : {true, false})
        for (const bool throws : {false, true}) {
            try {
                RunPowerGuard guard(raise);
                EXPECT_EQ(::GetPriorityClass(self), raise ? HIGH_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS);
                // Keeping the machine awake is asked for whether or not the priority is raised.
                EXPECT_EQ(executionState(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
                if (throws) throw std::runtime_error("the run failed");
            } catch (const std::runtime_error&) {
            }
            // Checked after the try, so the guard's destructor has run on both paths.
            EXPECT_EQ(::GetPriorityClass(self), static_cast<DWORD>(NORMAL_PRIORITY_CLASS)) << raise << throws;
            EXPECT_EQ(executionState(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS)) << raise << throws;
        }
}

#else

// The pseudo-terminal's settings, read and written beside the port.
termios Settings(const PseudoTerminalPort& pty) {
    termios t{};
    EXPECT_EQ(::tcgetattr(pty.Terminal(), &t), 0);
    return t;
}
void Set(const PseudoTerminalPort& pty, const termios& t) { EXPECT_EQ(::tcsetattr(pty.Terminal(), TCSANOW, &t), 0); }

TEST(SerialPorts, ComNamesMapToTtySAndOtherNamesAreDevices) {
    struct Case {
        const char* name;
        const char* device;
    };
    // Only COM1 to COM8 map, to ttyS0 to ttyS7, one below the number; COM9, COM0 and lowercase
    // com1 are passed on unchanged as device names.
    for (const Case& c : {Case{"COM1", "/dev/ttyS0"}, Case{"COM8", "/dev/ttyS7"}, Case{"COM9", "COM9"},
                          Case{"COM0", "COM0"}, Case{"com1", "com1"}, Case{"/dev/ttyUSB0", "/dev/ttyUSB0"}})
        EXPECT_EQ(DevicePathForPortName(c.name), c.device) << c.name;
}

TEST(SerialPorts, OpeningSetsNinetySixHundredEightNoneAndKeepsTheRest) {
    const PseudoTerminalPort pty;
    ASSERT_TRUE(pty.Available());
    termios before = Settings(pty);
    ::cfsetispeed(&before, B19200);
    ::cfsetospeed(&before, B19200);
    // Seven data bits, odd parity, two stop bits and RTS/CTS, with input parity checking, IXOFF
    // and IXON: everything Open must reset or keep.
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
    before.c_iflag |= INPCK | IXOFF | IXON;
    // Echo off, so the later equality shows Open leaves c_lflag exactly as found.
    before.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    Set(pty, before);

    SystemPortFactory ports;
    PortOpenResult opened = ports.Open(pty.Name());
    ASSERT_TRUE(opened.port) << opened.error;
    EXPECT_EQ(opened.settings, "9600 baud, 8 data bits, no parity, 2 stop bits");

    const termios after = Settings(pty);
    EXPECT_EQ(::cfgetospeed(&after), B9600);
    EXPECT_EQ(::cfgetispeed(&after), B9600);
    // Open forces 8 data bits, no parity and no RTS/CTS, and turns off input parity checking and
    // IXOFF, while the local and output flags stay as they were.
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_iflag & (INPCK | IXOFF), 0u);
    EXPECT_NE(after.c_cflag & CSTOPB, 0u);  // stop bits kept
    EXPECT_NE(after.c_iflag & IXON, 0u);    // XON/XOFF on output kept
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);

    // The port is this program's alone while it is open.
    const PortOpenResult second = ports.Open(pty.Name());
    EXPECT_FALSE(second.port);
    EXPECT_TRUE(Contains(second.error, "is busy: another program holds it")) << second.error;
    // Closing the first open lets a new open succeed.
    opened.port.reset();
    EXPECT_TRUE(ports.Open(pty.Name()).port);
}

TEST(SerialPorts, AFailingLineOperationSaysWhy) {
    const PseudoTerminalPort pty;  // no modem lines: every line operation fails
    ASSERT_TRUE(pty.Available());
    SystemPortFactory ports;
    PortOpenResult opened = ports.Open(pty.Name());
    ASSERT_TRUE(opened.port) << opened.error;
    bool cts = false;
    EXPECT_FALSE(opened.port->SetLine(ModemLine::Dtr, true));
    // Setting DTR fails with ENOTTY, and LastError is exactly strerror's text for it.
    EXPECT_EQ(opened.port->LastError(), std::strerror(ENOTTY));
    EXPECT_FALSE(opened.port->ReadCts(cts));
}

TEST(SerialPorts, OpenFailuresNameThePortTheReasonAndWhatToDo) {
    SystemPortFactory ports;
    PortOpenResult missing = ports.Open("/nonexistent/ttyUSB7");
    EXPECT_FALSE(missing.port);
    // Without a COM name the device path is the name itself, so the message names it once and,
    // unlike on Windows, gives no command for listing ports.
    EXPECT_EQ(missing.error,
              "The port /nonexistent/ttyUSB7 does not exist. Check the port's name and that the adapter is plugged in.");

    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "not-a-port";
    std::ofstream(file) << "x";
    EXPECT_TRUE(Contains(ports.Open(file.string()).error, "is not a serial port"));
    std::filesystem::remove(file);

    struct Case {
        int error;
        const char* says;
    };
    for (const Case& c : {Case{ENOENT, "does not exist"},
                          Case{EACCES, "cannot be opened: permission denied. Add your user to the dialout group"},
                          Case{EBUSY, "is busy: another program holds it"},
                          Case{EWOULDBLOCK, "is busy"},
                          Case{EIO, "cannot be opened: Input/output error."}}) {
        // A COM name that maps to a device shows both, "The port COM1 (/dev/ttyS0)"; EACCES adds
        // the dialout group, EBUSY and EWOULDBLOCK read as busy, and EIO shows the strerror text
        // passed in.
        const std::string message =
            DescribePortOpenFailure("COM1", "/dev/ttyS0", PortOpenFailureFromErrno(c.error), std::strerror(c.error));
        EXPECT_TRUE(Contains(message, std::string("The port COM1 (/dev/ttyS0) ") + c.says)) << message;
    }
}

TEST(UserConfigFolder, FollowsXdgConfigHomeElseHome) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // The environment is process-wide, so both variables are saved here and put back after the
    // cases.
    const std::string savedXdg = xdg ? xdg : "";
    const std::string savedHome = home ? home : "";
    struct Case {
        const char* xdg;  // null: unset
        const char* home;
        std::string folder;
    };
    // XDG_CONFIG_HOME counts only when absolute, so "relative" falls back to HOME/.config; with
    // neither usable the folder is empty and so is MeasuredTimingsPath, otherwise adapters.txt
    // inside it.
    for (const Case& c : {Case{"/x/cfg", "/home/u", "/x/cfg/trovik"}, Case{"relative", "/home/u", "/home/u/.config/trovik"},
                          Case{nullptr, "/home/u", "/home/u/.config/trovik"}, Case{"", nullptr, ""}}) {
        c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(UserConfigFolder(), c.folder) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_EQ(MeasuredTimingsPath(), c.folder.empty() ? "" : c.folder + "/adapters.txt");
    }
    xdg ? ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

TEST(SystemSleeper, KeepsTheTimerSlackMinimalWhileItLives) {
    // PR_GET_TIMERSLACK gives the slack in nanoseconds: the sleeper holds it at 1 while it lives
    // and puts back the earlier value when destroyed; SleepMs(0) must still return.
    const int before = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    {
        SystemSleeper sleeper;
        EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
        sleeper.SleepMs(0);
    }
    EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), before);
}


// The nice value a run raises goes back to what it was, whichever way the
// run ends; only a privileged user may raise it at all.
TEST(RunPowerGuard, PutsThePriorityBackHoweverTheRunEnds) {
    // getpriority may return -1 as a real nice value, so errno is cleared first and checked to
    // tell an error from it.
    errno = 0;
    const int before = ::getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    for (const bool raise : {true, false})
        for (const bool throws : {false, true}) {
            try {
                RunPowerGuard guard(raise);
                const int during = ::getpriority(PRIO_PROCESS, 0);
                // The guard lowers the nice value to -10 only as root and only from a value above
                // -10; otherwise it is unchanged. For example, a nice value of 0 as root becomes
                // -10, while -15 stays -15.
                if (raise && ::geteuid() == 0 && before > -10) EXPECT_EQ(during, -10);
                else EXPECT_EQ(during, before);
                if (throws) throw std::runtime_error("the run failed");
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before) << raise << throws;
        }
}

#endif

}  // namespace
}  // namespace trovik
