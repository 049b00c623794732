/*
 * Tests the command-line chip commands read, verify and probe, and the ports listing, mostly
 * against simulated ports named "sim" with options. It also tests ProbeChip and EstimateDuration
 * directly. f.Run drives whole command lines in a scratch folder. RunCommand instead registers one
 * command object on a CLI11 app, which lets a test hand it a stop poll, a simulated port factory,
 * or its own registry key or tty tree. Listing is checked per platform. On Windows it comes from a
 * registry key the test writes, with a device the test creates to show that adapters are
 * remembered by device instance ID. Elsewhere it comes from a built copy of /sys and /dev.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "support/win32.h"
#include <cfgmgr32.h>
#include <setupapi.h>
#endif

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include "cli/ports_command.h"
#include "cli/read_command.h"
#include "cli/verify_command.h"
#include "cli_runner.h"
#include "image/hex_export.h"
#include "image/image_words.h"
#include "platform/port_adapter.h"
#include "platform/file_access.h"
#include "programmer/chip_probe.h"
#include "programmer/programming_run.h"
#include "actions/port_environment.h"
#include "sim/sim_ports.h"

namespace trovik {
namespace {

using testing::CliFolder;

// Compares images by their decoded words, not by their text, so line layout and comments do not
// matter.
WordTable WordsOf(const std::string& imageText) {
    return BuildWordTable(*HexImageFromText(imageText, "image").image);
}

// Runs a command in-process, as RunCli would.
struct InProcess {
    int exitCode;
    std::string out;
    std::string err;
};
// CLI11's vector parse takes its arguments last first, hence the reverse. Files are the real file
// system, output goes to string streams, and the exit code is whatever Run returns.
InProcess RunCommand(cli::Command& command, std::vector<std::string> args) {
    CLI::App app;
    command.Register(app);
    std::reverse(args.begin(), args.end());
    app.parse(args);
    std::ostringstream out;
    std::ostringstream err;
    SystemFileAccess files;
    cli::CliContext context{out, err, files, false};
    const int code = command.Run(context);
    return {code, out.str(), err.str()};
}

// Exports an image with a callsign set and reads it back from a simulated chip loaded with it. The
// read-back must be a valid template-sized image with the same words that decodes the same. A chip
// loaded with the sample must read back as the sample file itself.
TEST(ReadCli, GivesBackTheWordsOfTheSimulatedChipAsAValidImage) {
    CliFolder f;
    f.CopySampleTemplate();
    ASSERT_EQ(f.Run({"export", "--set", "configuration1.callsign=N0CALL"}).exitCode, 0);
    const auto r = f.Run({"read", "--port", "sim:image=OUTPUT.HEX", "--output", "back.hex"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Read 1024 words and the configuration word 0x3ff2 (device ID 0x0560) from sim:image=OUTPUT.HEX; "
              "image saved as back.hex.\n");
    const std::string back = f.Read("back.hex");
    ASSERT_EQ(back.size(), kTemplateImageSize);
    EXPECT_EQ(FindTemplateProblem(back), std::nullopt);
    EXPECT_EQ(WordsOf(back), WordsOf(f.Read("OUTPUT.HEX")));
    f.ExpectHexToolsAccept("back.hex");
    // A read-back decodes like the image it came from.
    auto decoded = [&](const std::string& image) {
        const std::string out = f.Run({"decode", image}).out;
        // Drops the first line, which names the file and so differs between the two; the cut keeps
        // the newline.
        return out.substr(out.find('\n'));  // past the line that names the file
    };
    EXPECT_EQ(decoded("back.hex"), decoded("OUTPUT.HEX"));
    // A chip holding the sample template reads back as that very file, with
    // the device ID said after its end, and one holding what export wrote
    // verifies.
    ASSERT_EQ(f.Run({"read", "--port", "sim:image=TROVIK.HEX", "--output", "sample.hex"}).exitCode, 0);
    const std::string sample = f.Read("TROVIK.HEX");
    // The Intel HEX end-of-file record with its CRLF is 13 characters, so end falls just past it;
    // the read-back must equal the sample up to there plus one device ID line.
    const std::size_t end = sample.find(":00000001FF\r\n") + 13;
    EXPECT_EQ(f.Read("sample.hex"), sample.substr(0, end) + "; ID 0560\r\n");
    // Verify builds its image from the same setting that export used, so a chip loaded with
    // OUTPUT.HEX matches.
    const auto v = f.Run({"verify", "--set", "configuration1.callsign=N0CALL", "--port", "sim:image=OUTPUT.HEX"});
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
}

// With no chip, read exits 4, names the all-zero reading and leaves an earlier READ.HEX as it was;
// without --port the parser refuses with exit code 2.
TEST(ReadCli, NoChipSavesNothing) {
    CliFolder f;
    f.Write("READ.HEX", "an earlier backup");
    const auto r = f.Run({"read", "--port", "sim:absent", "--trace", "t.txt"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("every bit read 0"), std::string::npos) << r.err;
    EXPECT_EQ(f.Read("READ.HEX"), "an earlier backup");
    // The trace's last lines show that program mode was left and the port closed even on this
    // failure.
    EXPECT_TRUE(f.Read("t.txt").ends_with("BREAK OFF\nCLOSE\n"));
    EXPECT_EQ(f.Run({"read"}).exitCode, 2);  // --port is required
}

TEST(ReadCli, InterruptedReadLeavesProgramModeAndSavesNothing) {
    CliFolder f;
    std::size_t polls = 0;
    // The poll answers true from its 101st call on; the error then counts 99 words read and no
    // file is made.
    cli::ReadCommand command([&] { return ++polls > 100; });
    const auto r = RunCommand(command, {"read", "--port", "sim", "--output", f.Path("r.hex"), "--trace", f.Path("t.txt")});
    EXPECT_EQ(r.exitCode, cli::kExitInterrupted);
    EXPECT_NE(r.err.find("interrupted after 99 of 1024 words"), std::string::npos) << r.err;
    EXPECT_FALSE(f.Exists("r.hex"));
    EXPECT_TRUE(f.Read("t.txt").ends_with("BREAK OFF\nCLOSE\n"));
}

// SetUp programs a simulated chip through RunProgramming with the default settings' image. Verify
// then runs on the same factory through RunCommand, so it sees that chip.
class VerifyCli : public ::testing::Test {
protected:
    // A simulated chip programmed with the defaults on the sample template.
    void SetUp() override {
        f_.CopySampleTemplate();
        SessionObserver quiet;
        const HexImageRead image = BuildImageFromTemplate(files_, TrackerSettings(), f_.Path("TROVIK.HEX"));
        ASSERT_TRUE(image.image) << image.error;
        const auto outcome =
            RunProgramming({BuildWordTable(*image.image), kConfigurationWord}, "sim", sim_, sim_.Clock(), quiet);
        ASSERT_EQ(outcome.status, ProgrammingStatus::Programmed) << outcome.message;
    }
    InProcess Verify(std::vector<std::string> extra, const std::string& port = "sim") {
        // The command gets the fixture's factory and clock, so port "sim" opens the chip SetUp
        // programmed instead of a new one.
        cli::VerifyCommand command({}, {&sim_, &sim_.Clock()});
        std::vector<std::string> args{"verify", "--port", port, "--template", f_.Path("TROVIK.HEX")};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCommand(command, args);
    }

    CliFolder f_;
    SystemFileAccess files_;
    SimPortFactory sim_{files_};
};

TEST_F(VerifyCli, MatchingChip) {
    const std::size_t written = sim_.Chip("sim")->WordsWritten();
    const auto r = Verify({});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "The chip on sim holds the image: all 1024 words and the configuration word match.\n");
    // Verify only reads: the word count stays as it was and the configuration word has still been
    // written just once, by SetUp.
    EXPECT_EQ(sim_.Chip("sim")->WordsWritten(), written);
    EXPECT_EQ(sim_.Chip("sim")->ConfigurationWrites(), 1u);
}

// One setting changed on the command line moves one word; verify prints that word with both values
// and names the setting behind it.
TEST_F(VerifyCli, FindsASingleChangedWordAndNamesItsSetting) {
    const auto r = Verify({"--set", "configuration1.ssid=3"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.out,
              "The chip on sim does not hold the image: 1 word differs.\n"
              "  word 15 (0x000f): expected 0x3466, read 0x3460  configuration1.ssid\n"
              "Settings that differ: configuration1.ssid\n");
}

// An absent chip reads all zero. The sample's six zero words match, so 1024 − 6 = 1018 differ.
// After the listed words the rest fold into "... and 979 more", which leaves 1018 − 979 = 39
// listed.
TEST_F(VerifyCli, BlankChipListsTheFirstWordsAndEverySetting) {
    const auto r = Verify({}, "sim:absent");
    EXPECT_EQ(r.exitCode, 4);
    // Words 1 to 3 and 6 to 8 of the sample template are 0 and match.
    EXPECT_NE(r.out.find("1018 words differ and the configuration word differs"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  ... and 979 more\n"), std::string::npos);
    EXPECT_NE(r.out.find("configuration2.beaconText"), std::string::npos);
    EXPECT_NE(r.out.find("No chip answered on sim:absent: every bit read 0."), std::string::npos);
}

// Probe on "sim" finds the simulated device ID and estimates a full run at no less than 0:12.
// "sim:absent" exits 4, entering program mode once and leaving it. An unknown option exits 3, as
// does a trace path that cannot be written, before any output.
TEST(ProbeCli, SimulatedChipAndNoChip) {
    CliFolder f;
    auto r = f.Run({"probe", "--port", "sim"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("A chip answers: device ID 0x0560"), std::string::npos) << r.out;
    // The sleeps at their nominal length come to 0:12; the port's operations
    // are timed for real and add a little on a busy machine, even for the
    // simulated port.
    const std::string estimate = "A full programming run on this port takes about ";
    const auto at = r.out.find(estimate);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Compares the first four characters as strings, which orders m:ss times with one minute digit
    // correctly.
    EXPECT_GE(r.out.substr(at + estimate.size(), 4), "0:12") << r.out;
    r = f.Run({"probe", "--port", "sim:absent", "--trace", "t.txt"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.out.find("No chip answered on sim:absent: every bit read 0."), std::string::npos) << r.out;
    const std::string trace = f.Read("t.txt");
    // find and rfind agree only when BREAK ON occurs at most once.
    EXPECT_EQ(trace.find("BREAK ON"), trace.rfind("BREAK ON"));  // program mode entered once
    EXPECT_TRUE(trace.ends_with("BREAK OFF\nCLOSE\n"));
    r = f.Run({"probe", "--port", "sim:bogus"});
    EXPECT_EQ(r.exitCode, 3);
    // A trace that cannot be written is said before the port is opened.
    r = f.Run({"probe", "--port", "sim", "--trace", "no/such/folder/t.txt"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("the line trace could not be written to no/such/folder/t.txt"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// Ports whose CTS reads 1 throughout, or whose RTS cannot be raised.
class StuckPorts : public PortFactory {
public:
    // rtsFails makes only RTS refuse to change; breakOn records the last SetBreak, so a test sees
    // whether break was turned off at the end.
    bool rtsFails = false;
    bool breakOn = false;
    // Every open succeeds with a new port tied to this factory.
    PortOpenResult Open(const std::string&) override { return {std::make_unique<Port>(*this), {}, {}}; }

private:
    // CTS always reads raised and every read succeeds; LastError gives a fixed text for the probe
    // to quote.
    struct Port : SerialPort {
        explicit Port(StuckPorts& ports) : owner(ports) {}
        bool SetLine(ModemLine line, bool) override { return !(owner.rtsFails && line == ModemLine::Rts); }
        bool ReadCts(bool& raised) override {
            raised = true;
            return true;
        }
        bool SetBreak(bool on) override {
            owner.breakOn = on;
            return true;
        }
        std::string LastError() const override { return "Input/output error"; }
        StuckPorts& owner;
    };
};

// CTS stuck at 1 completes with presence LineHigh and a device ID of all ones, 0x3FFF. A port
// whose RTS cannot be raised ends as a port error quoting the port's message. Both probes leave
// break off.
TEST(ProbeChip, TellsALineStuckHighFromAPortThatFails) {
    // Sleeps return at once, so the probe runs without waiting.
    class NoSleep : public Sleeper {
        void SleepMs(int) override {}
        void ShortDelay() override {}
    } noSleep;
    // A SessionObserver that ignores progress.
    struct : SessionObserver {
        void OnProgress(std::size_t, std::size_t) override {}
    } quiet;
    StuckPorts high;
    ProbeOutcome outcome = ProbeChip("stuck", high, noSleep, quiet);
    EXPECT_EQ(outcome.end, SessionEnd::Completed);
    EXPECT_EQ(outcome.presence, ChipPresence::LineHigh);
    EXPECT_EQ(outcome.deviceId, 0x3FFF);
    EXPECT_FALSE(high.breakOn);

    StuckPorts failing;
    failing.rtsFails = true;
    outcome = ProbeChip("stuck", failing, noSleep, quiet);
    EXPECT_EQ(outcome.end, SessionEnd::PortError);
    EXPECT_NE(outcome.message.find("cannot raise RTS: Input/output error"), std::string::npos) << outcome.message;
    EXPECT_FALSE(failing.breakOn);
}

// The estimate adds each operation count times its measured time, plus the sleeps: 1000 × 10 µs =
// 10 ms, 100 × 20 µs = 2 ms, and 50 ms of sleep at nominal length. Once a 1 ms sleep is measured
// at 1.5 ms, the sleeps count 75 ms.
TEST(ProbeChip, EstimateCountsSleepsAtLeastAtTheirNominalLength) {
    OperationCounts counts;
    counts.lineChanges = 1000;
    counts.ctsReads = 100;
    counts.sleptMs = 50;
    PortTimings timings;
    timings.lineChange = std::chrono::microseconds(10);
    timings.ctsRead = std::chrono::microseconds(20);
    EXPECT_EQ(EstimateDuration(counts, timings), std::chrono::milliseconds(10 + 2 + 50));
    timings.sleepOneMs = std::chrono::microseconds(1500);
    EXPECT_EQ(EstimateDuration(counts, timings), std::chrono::milliseconds(10 + 2 + 75));
}

#ifdef _WIN32
// Windows lists its ports in the registry; the test writes a list of its
// own under HKEY_CURRENT_USER.
TEST(PortsCli, ListsFromTheRegistryWithoutOpeningPorts) {
    // The key name carries the process ID, so test processes running at the same time each have
    // their own.
    const std::wstring subkey = L"Software\\Trovik tests\\SERIALCOMM-" + std::to_wstring(::GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    // Writes a REG_SZ value whose size counts the terminating null.
    auto set = [&](const wchar_t* device, const std::wstring& comName) {
        ::RegSetValueExW(key, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(comName.c_str()),
                         static_cast<DWORD>((comName.size() + 1) * sizeof(wchar_t)));
    };
    set(L"\\Device\\VCP0", L"COM10");
    set(L"\\Device\\Serial0", L"COM2");
    set(L"\\Device\\Silabser0", L"COM9");
    // A DWORD value among the names must not appear in the listing.
    const DWORD notAName = 7;
    ::RegSetValueExW(key, L"\\Device\\Odd0", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&notAName), sizeof notAName);
    ::RegCloseKey(key);

    cli::PortsCommand command;
    command.registryKey = "HKEY_CURRENT_USER\\Software\\Trovik tests\\SERIALCOMM-" +
                          std::to_string(::GetCurrentProcessId());
    // The command reads the test's key, not the system's, and lists COM names in numeric order:
    // COM2, COM9, COM10, without the DWORD value.
    const auto r = RunCommand(command, {"ports"});
    // The same list tells a run what kind of port it has: the built-in
    // driver's ports read CTS directly, any other driver's are USB adapters
    // taken to answer from a copy until probe measures them.
    const auto builtIn = IdentifyPortAdapter("com2", command.registryKey);
    const auto adapter = IdentifyPortAdapter("COM10", command.registryKey);
    // COM3 is not in the key, so it has no adapter.
    const bool missing = IdentifyPortAdapter("COM3", command.registryKey).has_value();
    // Its own key only: other tests running at the same time have theirs.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "COM2   \\Device\\Serial0\nCOM9   \\Device\\Silabser0\nCOM10  \\Device\\VCP0\n");
    ASSERT_TRUE(builtIn && adapter);
    EXPECT_EQ(StatusReadsOf(*builtIn), StatusReads::Direct);
    EXPECT_EQ(KnownPortTiming(*builtIn).settle.count(), 0);
    EXPECT_EQ(adapter->driver, "VCP");
    EXPECT_EQ(adapter->id, "port COM10");  // Windows knows no device for it
    EXPECT_EQ(builtIn->id, "port COM2");
    EXPECT_EQ(KnownPortTiming(*adapter).settle, kCachedStatusSettle);
    EXPECT_FALSE(missing);

    // No key: Windows has not seen a serial port yet.
    command.registryKey += "-missing";
    const auto none = RunCommand(command, {"ports"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "No serial ports found. A USB serial adapter shows up here once it is plugged in.\n");
    command.registryKey = "HKEY_NOWHERE\\SERIALCOMM";
    EXPECT_EQ(RunCommand(command, {"ports"}).exitCode, 3);
}

// A device of the Ports class, made for the test and gone after it, whose
// COM name Windows would keep in its device key.
class TestPortDevice {
public:
    // Creates and registers a device of the Ports class with a generated ID. made_ stays false if
    // any step fails, and Id then stays empty.
    explicit TestPortDevice(const std::wstring& comName) {
        static const GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
        set_ = ::SetupDiCreateDeviceInfoList(&kPortsClass, nullptr);
        device_.cbSize = sizeof device_;
        made_ = set_ != INVALID_HANDLE_VALUE &&
                ::SetupDiCreateDeviceInfoW(set_, L"TrovikTestPort", &kPortsClass, nullptr, nullptr, DICD_GENERATE_ID,
                                           &device_) &&
                ::SetupDiRegisterDeviceInfo(set_, &device_, 0, nullptr, nullptr, nullptr);
        // id_ stays empty if the instance ID cannot be read; the test checks for that before going
        // on.
        wchar_t id[MAX_DEVICE_ID_LEN] = {};
        if (made_ && ::SetupDiGetDeviceInstanceIdW(set_, &device_, id, MAX_DEVICE_ID_LEN, nullptr))
            id_ = Utf8(id);
        Rename(comName);
    }
    // Removes the device only if it was registered, then frees the list.
    ~TestPortDevice() {
        if (made_) ::SetupDiRemoveDevice(set_, &device_);
        if (set_ != INVALID_HANDLE_VALUE) ::SetupDiDestroyDeviceInfoList(set_);
    }
    // As Device Manager's "COM Port Number" does.
    void Rename(const std::wstring& comName) {
        // Writes PortName into the device's hardware key; if that key cannot be opened, nothing
        // changes.
        const HKEY key = ::SetupDiCreateDevRegKeyW(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
        if (key == INVALID_HANDLE_VALUE) return;
        ::RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(comName.c_str()),
                         static_cast<DWORD>((comName.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    const std::string& Id() const { return id_; }

private:
    static std::string Utf8(const wchar_t* wide) {
        std::string out;
        for (; *wide != 0; ++wide) out += static_cast<char>(*wide);  // instance IDs are ASCII
        return out;
    }
    HDEVINFO set_ = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA device_{};
    bool made_ = false;
    std::string id_;
};

// What probe measured on a USB adapter is kept by the device instance ID
// Windows gives the adapter its COM number by: it follows the adapter to
// another number, and another adapter given the old number does not get
// it. A port Windows knows no device for is kept by its COM name.
TEST(PortsCli, AdaptersAreRememberedByTheirDeviceInstanceId) {
    CliFolder f;
    const std::wstring subkey = L"Software\\Trovik tests\\SERIALCOMM-id-" + std::to_wstring(::GetCurrentProcessId());
    const std::string registryKey = "HKEY_CURRENT_USER\\Software\\Trovik tests\\SERIALCOMM-id-" +
                                    std::to_string(::GetCurrentProcessId());
    // Creates the test's key if needed and sets one device value to a COM name, replacing an
    // earlier value for the same device.
    auto list = [&](const std::wstring& device, const std::wstring& comName) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(key, device.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(comName.c_str()),
                         static_cast<DWORD>((comName.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    };
    list(L"\\Device\\VCP7", L"COM77");
    TestPortDevice adapter(L"COM77");
    ASSERT_FALSE(adapter.Id().empty()) << "the test's device could not be made";

    SystemFileAccess files;
    PortEnvironment ports(files);
    // Adapters are identified through the test's key, and measurements are kept in adapters.txt in
    // the scratch folder.
    ports.SetMachineKnowledge(
        {[&](const std::string& name) { return IdentifyPortAdapter(name, registryKey); }, f.Path("adapters.txt")});
    // Windows knows a device for COM77, so the adapter's ID is "device " followed by the instance
    // ID.
    EXPECT_EQ(ports.AdapterOf("COM77").id, "device " + adapter.Id());
    const MeasuredTiming measured{std::chrono::microseconds(1500), std::chrono::microseconds(900),
                                  std::chrono::microseconds(800)};
    // An empty answer means the measurement was kept.
    EXPECT_EQ(ports.Remember("COM77", measured), "");

    // In another socket: another number, the same device.
    adapter.Rename(L"COM78");
    list(L"\\Device\\VCP7", L"COM78");
    EXPECT_EQ(ports.TimingFor("COM78").settle, measured.settle);
    // Another adapter, of a driver that makes no device Windows could name,
    // now holds the old number.
    list(L"\\Device\\VCP8", L"COM77");
    EXPECT_EQ(ports.AdapterOf("COM77").id, "port COM77");
    EXPECT_EQ(ports.TimingFor("COM77").settle, kCachedStatusSettle);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
}

// The machine's own list; under Wine it holds the ports Wine made.
TEST(PortsCli, ListsTheMachinesComPorts) {
    // Only success and no error output are required; if TROVIK_TEST_PTY_PORT is set, that port
    // must be listed with a device path.
    CliFolder f;
    const auto r = f.Run({"ports"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (const char* port = std::getenv("TROVIK_TEST_PTY_PORT")) {
        EXPECT_NE(r.out.find(std::string(port) + "  \\Device\\"), std::string::npos) << r.out;
    }
}
#else
// Builds a small /sys and /dev in the scratch folder: two 8250 ports, a console without a device,
// and an FT232R on USB with a by-id link. It then checks the listing and adapter identification.
TEST(PortsCli, ListsFromTheSystemsTreeWithoutOpeningPorts) {
    namespace fs = std::filesystem;
    CliFolder f;
    const fs::path root = f.Path("root");
    auto file = [&](const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text << "\n";
    };
    const fs::path devices = root / "sys/devices";
    const fs::path tty = root / "sys/class/tty";
    // tty0 has no device link, so it is left out of the listing.
    fs::create_directories(tty / "tty0");  // a virtual console: no device
    file(devices / "platform/serial8250/ttyS0/x", "");
    file(devices / "platform/serial8250/ttyS1/x", "");
    file(devices / "usb1/1-2/idVendor", "0403");
    file(devices / "usb1/1-2/idProduct", "6001");
    file(devices / "usb1/1-2/manufacturer", "FTDI");
    file(devices / "usb1/1-2/product", "FT232R USB UART");
    file(devices / "usb1/1-2/serial", "A50285BI");
    file(devices / "usb1/1-2/bcdDevice", "0600");  // an FT232R
    fs::create_directories(devices / "drivers/ftdi_sio");
    fs::create_directories(devices / "usb1/1-2/1-2:1.0/ttyUSB0");
    for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0"}) fs::create_directories(tty / name);
    fs::create_directory_symlink(devices / "platform/serial8250/ttyS0", tty / "ttyS0/device");
    fs::create_directory_symlink(devices / "platform/serial8250/ttyS1", tty / "ttyS1/device");
    fs::create_directory_symlink(devices / "usb1/1-2/1-2:1.0/ttyUSB0", tty / "ttyUSB0/device");
    fs::create_directory_symlink(devices / "drivers/ftdi_sio", devices / "usb1/1-2/1-2:1.0/ttyUSB0/driver");
    file(tty / "ttyS0/type", "4");
    // ttyS1 is missing from the listing, while ttyS0, type 4, is listed as a 16550A.
    file(tty / "ttyS1/type", "0");  // no UART behind it
    fs::create_directories(root / "dev/serial/by-id");
    fs::create_symlink("../../ttyUSB0", root / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

    cli::PortsCommand command;
    command.sysClassTty = tty.string();
    command.devDir = (root / "dev").string();
    const auto r = RunCommand(command, {"ports"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string dev = (root / "dev").string();
    // Each port gets one line; the by-id name and the bit-bang name follow indented by dev plus 16
    // spaces, the width of "/ttyUSB0  -     ".
    EXPECT_EQ(r.out, dev + "/ttyS0    COM1  built-in serial port, 16550A UART\n" + dev +
                         "/ttyUSB0  -     USB serial adapter: FTDI FT232R USB UART (0403:6001), serial number A50285BI "
                         "(driver ftdi_sio)\n" +
                         std::string(dev.size() + 16, ' ') + dev +
                         "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n" +
                         std::string(dev.size() + 16, ' ') +
                         "ftdi:A50285BI  (the same adapter in its fast bit-bang mode; untried on hardware)\n");

    // What runs know of the adapter behind a name, by any of its names.
    const std::string byId = dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // The device path and its by-id link identify the same adapter.
    for (const std::string& name : {dev + "/ttyUSB0", byId}) {
        const std::optional<PortAdapter> adapter = IdentifyPortAdapter(name, tty.string(), dev);
        ASSERT_TRUE(adapter) << name;
        EXPECT_EQ(adapter->kind, PortAdapter::Kind::Usb);
        EXPECT_EQ(adapter->driver, "ftdi_sio");
        EXPECT_EQ(adapter->id, "usb 0403:6001 A50285BI");
        EXPECT_EQ(KnownPortTiming(*adapter).settle.count(), 0);  // ftdi_sio asks the adapter
    }
    EXPECT_EQ(IdentifyPortAdapter(dev + "/ttyS0", tty.string(), dev)->kind, PortAdapter::Kind::BuiltIn);
    // A name with no entry in the tty tree gives no adapter.
    EXPECT_FALSE(IdentifyPortAdapter(dev + "/ttyACM7", tty.string(), dev));

    // A tty directory that does not exist is an error, exit 3.
    command.sysClassTty = (root / "missing").string();
    EXPECT_EQ(RunCommand(command, {"ports"}).exitCode, 3);
}

#endif

}  // namespace
}  // namespace trovik
