#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include "cli/interrupt_guard.h"
#include "cli/interrupt_guard.h"
#include "cli/program_command.h"
#include "cli/progress_line.h"
#include "cli/verify_command.h"
#include "cli_runner.h"
#include "image/image_words.h"
#include "image/hex_image.h"
#include "platform/file_access.h"
#include "programmer/line_trace.h"
#include "sim/trace_replay.h"
#include "sim/sim_ports.h"
#include "support/pseudo_terminal_port.h"

namespace trovik {
namespace {

using testing::CliFolder;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The chip commands a trace sends, played into a fresh chip.
std::vector<std::uint8_t> CommandsOf(const std::string& trace, SimulatedChipOptions options = {}) {
    SimulatedChip chip(options);
    const ReplayResult replay = ReplayLineTrace(trace, chip);
    EXPECT_TRUE(replay.ok) << replay.error;
    EXPECT_FALSE(chip.Dtr() || chip.Rts() || chip.BreakOn());  // the lines are left safe
    return chip.Commands();
}

// The commands of a programming run on a blank chip. With a backup: every
// word read, then the device ID and the configuration word; program mode
// entered again; each word that differs programmed and read back. Without
// one: the device ID and the configuration word read first, then each word
// read, programmed where it differs and read again. Then the configuration
// word, programmed and read back.
std::vector<std::uint8_t> ExpectedCommands(const WordTable& words, bool backup) {
    enum : std::uint8_t { LoadConfiguration = 0, LoadData = 2, Read = 4, Increment = 6, Begin = 8 };
    std::vector<std::uint8_t> commands;
    auto readDeviceIdAndConfigurationWord = [&] {
        commands.push_back(LoadConfiguration);
        commands.insert(commands.end(), 6, Increment);
        commands.insert(commands.end(), {Read, Increment, Read});
    };
    if (backup) {
        for (std::size_t i = 0; i < words.size(); ++i) commands.insert(commands.end(), {Read, Increment});
        readDeviceIdAndConfigurationWord();
        for (std::uint16_t w : words) {
            if (w != 0x3FFF) commands.insert(commands.end(), {LoadData, Begin, Read});
            commands.push_back(Increment);
        }
    } else {
        readDeviceIdAndConfigurationWord();
        for (std::uint16_t w : words) {
            commands.push_back(Read);
            if (w != 0x3FFF) commands.insert(commands.end(), {LoadData, Begin});
            commands.insert(commands.end(), {Read, Increment});
        }
    }
    commands.push_back(LoadConfiguration);
    commands.insert(commands.end(), 7, Increment);
    commands.insert(commands.end(), {Begin, Read});
    return commands;
}

TEST(ProgramCli, ProgramsASimulatedChipWithExactlyTheProtocolsOperations) {
    CliFolder f;
    f.CopySampleTemplate();
    ASSERT_EQ(f.Run({"export"}).exitCode, 0);
    const WordTable expected = BuildWordTable(*HexImageFromText(f.Read("OUTPUT.HEX"), "OUTPUT.HEX").image);

    for (bool backup : {true, false}) {
        std::vector<std::string> args{"program", "--port", "sim", "--trace", "run.txt"};
        if (!backup) args.push_back("--no-backup");
        auto r = f.Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, std::string("Pic Programmed Successfully\n") +
                             (backup ? "The chip held only erased words before, so it needed no backup.\n" : ""));
        // Not a terminal: a plain line at each tenth of the run, both passes
        // counted when the chip is read first.
        EXPECT_EQ(testing::WithoutProgress(r.err), testing::kDefaultTxDelayNote);
        EXPECT_EQ(Count(r.err, "\n"), 11u) << r.err;
        EXPECT_EQ(Count(r.err, "reading word "), backup ? 5u : 0u) << r.err;
        EXPECT_TRUE(r.err.ends_with(std::string("word 1024 of 1024, 512 programmed\n") + testing::kDefaultTxDelayNote)) << r.err;

        const std::string trace = f.Read("run.txt");
        EXPECT_TRUE(trace.starts_with("# "));
        EXPECT_NE(trace.find("\nOPEN sim\nSETTINGS 9600 baud, 8 data bits, no parity, 1 stop bit (simulated)\n"
                             "CLRDTR\nCLRRTS\nSLEEP 1\nBREAK ON\nSLEEP 1000\n"),
                  std::string::npos);
        EXPECT_TRUE(trace.ends_with("CLRRTS\nBREAK OFF\nCLOSE\n"));
        // Program mode entered twice; without a backup, a pause after each word.
        EXPECT_EQ(Count(trace, "SLEEP 1\n"), 2u + (backup ? 0u : 1024u));
        EXPECT_EQ(CommandsOf(trace), ExpectedCommands(expected, backup)) << backup;

        // The trace, played into a blank chip, leaves it holding the exported image.
        SimulatedChip chip;
        ASSERT_TRUE(ReplayLineTrace(trace, chip).ok);
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(chip.ProgramWord(i), expected[i]) << i;
        EXPECT_EQ(chip.ConfigurationWord(), 0x3FF2);
    }

    // A chip that already holds the image gets only its configuration word,
    // and a run that changes nothing keeps no backup.
    auto r = f.Run({"program", "--port", "sim:image=OUTPUT.HEX", "--trace", "again.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Pic Programmed Successfully\nThe chip already held this image, so it needed no backup.\n");
    EXPECT_EQ(Count(f.Read("again.txt"), "SLEEP 10\n"), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(f.Path(".")))
        EXPECT_FALSE(entry.path().filename().string().starts_with("TROVIK-BACKUP-")) << entry.path();
}

TEST(ProgramCli, EachFaultEndsWithItsMessageAndExitCodeAndTheLinesSafe) {
    const testing::PseudoTerminalPort pty;  // a port without modem lines
#ifdef _WIN32
    const std::string missingPort = "TROVIKNOPORT9";
#else
    const std::string missingPort = "/nonexistent/ttyUSB9";
#endif

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;   // the start of stdout
        std::string says;  // part of stderr
    };
    std::vector<Case> cases = {
        {{"--port", "sim:fail-at=40"}, 4, "Verify Failed\nword 40 (address 0x0028): expected 0x", ""},
        {{"--port", "sim:absent"}, 4, "", "No chip answered on sim:absent: every bit read 0"},
        {{"--port", missingPort}, 3, "", "The port " + missingPort + " does not exist"},
        {{"--port", "sim:warp"}, 3, "", "unknown option 'warp'"},
#ifdef _WIN32
        {{"--port", "ftdi:NOSUCH1"}, 3, "", "ftdi:NOSUCH1 needs the FTDI fast mode, which this build"},
#else
        {{"--port", "ftdi:NOSUCH1"}, 3, "", "(ftdi:NOSUCH1)"},
#endif
        {{"--port", "sim", "--template", "missing.hex"}, 3, "", "missing.hex"},
        {{"--set", "comPortIndex=8"}, 2, "", "comPortIndex: Please enter an integer between 0 and 7."},
        {{"--port"}, 2, "", "--port"},
    };
    if (pty.Available())
        cases.push_back({{"--port", pty.Name()}, 3, "",
                         "Programming on " + pty.Name() +
                             " stopped while entering program mode: the port could not lower DTR"});
    else
        ADD_FAILURE() << testing::PseudoTerminalPort::kMissing;
    for (const Case& c : cases) {
        CliFolder f;
        f.CopySampleTemplate();
        std::vector<std::string> args{"program", "--trace", "t.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = f.Run(args);
        const std::string name = c.args.back();
        EXPECT_EQ(r.exitCode, c.exitCode) << name << ": " << r.err;
        EXPECT_TRUE(r.out.starts_with(c.out)) << name << ": " << r.out;
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "") << name;
        }
        EXPECT_NE(r.err.find(c.says), std::string::npos) << name << ": " << r.err;
        EXPECT_EQ(Count(r.out + r.err, "Pic Programmed Successfully"), 0u);
        if (!f.Exists("t.txt") || f.Read("t.txt").find("\nCLOSE\n") == std::string::npos) continue;
        const std::string trace = f.Read("t.txt");
        // The last line operations leave the break off and both lines low.
        const auto breakOn = trace.rfind("BREAK ON\n");
        EXPECT_TRUE(breakOn == std::string::npos || trace.rfind("BREAK OFF\n") > breakOn) << name;
        EXPECT_TRUE(trace.ends_with("CLOSE\n")) << name;
    }
}

TEST(ProgramCli, NoChipOrAFailedWordLeaveProgramModeWithoutWritingMore) {
    enum : std::uint8_t { LoadConfiguration = 0, Read = 4, Begin = 8 };
    CliFolder f;
    f.CopySampleTemplate();

    // No chip: nothing is written at all.
    auto r = f.Run({"program", "--port", "sim:absent", "--trace", "absent.txt"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
    SimulatedChipOptions absent;
    absent.absent = true;
    std::vector<std::uint8_t> commands = CommandsOf(f.Read("absent.txt"), absent);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), Begin), 0);

    // A word that will not take: program mode is left right after its
    // read; nothing but that read follows the failed write. Load
    // Configuration went out once, before anything was written, to read
    // the device ID.
    for (bool backup : {false, true}) {
        std::vector<std::string> args{"program", "--port", "sim:fail-at=40", "--trace", "fail.txt"};
        if (!backup) args.push_back("--no-backup");
        r = f.Run(args);
        EXPECT_EQ(r.exitCode, 4) << r.err;
        const std::string trace = f.Read("fail.txt");
        SimulatedChipOptions failing;
        failing.failAt = 40;
        commands = CommandsOf(trace, failing);
        const auto failed = std::find(commands.rbegin(), commands.rend(), Begin).base();  // word 40's attempt
        EXPECT_EQ(std::count(failed, commands.end(), Begin), 0);
        EXPECT_EQ(std::count(failed, commands.end(), LoadConfiguration), 0);
        EXPECT_EQ(std::count(commands.begin(), failed, LoadConfiguration), 1);
        EXPECT_EQ(std::count(failed, commands.end(), Read), 1);
        EXPECT_TRUE(trace.ends_with("SETRTS\nCLRRTS\nBREAK OFF\nCLOSE\n")) << trace.substr(trace.size() - 80);
        // The blank chip needed no backup; without one, nothing is said of it.
        EXPECT_EQ(r.out.find("needed no backup") != std::string::npos, backup) << r.out;
    }
}

TEST(ProgramCli, WhatCanBeCheckedIsCheckedBeforeThePortOpens) {
    CliFolder f;
    f.CopySampleTemplate();
    f.Write("taken.hex", "an earlier backup");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    std::vector<Case> cases = {
        {{"--trace", "no/such/folder/t.txt"}, 3, "the line trace could not be written to no/such/folder/t.txt"},
        {{"--backup", "taken.hex"}, 3, "the backup cannot be saved as taken.hex: a file of that name exists"},
        {{"--backup", "no/such/folder/b.hex"}, 3, "the backup cannot be saved as no/such/folder/b.hex"},
        {{"--backup", "b.hex", "--no-backup"}, 2, "do not go together"},
        {{"--image", "TROVIK.HEX", "--set", "configuration1.ssid=3"}, 2, "--image takes the image as it is"},
        {{"--image", "missing.hex"}, 3, "cannot read missing.hex"},
        {{"--settle", "1.5ms"}, 2, "--settle 1.5ms: give the settle time in milliseconds"},
        {{"--settle", "1001"}, 2, "from 0 to 1000"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"program", "--port", "sim"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = f.Run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(f.Read("taken.hex"), "an earlier backup");
    // A word beyond 14 bits in an image given as it is.
    WordTable words{};
    words[0] = 0xFFFF;
    f.Write("damaged.hex", std::string(ImageFromWords(words, 0x3FF2).View()));
    const auto r = f.Run({"program", "--port", "sim", "--image", "damaged.hex"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("word 0 (address 0x0000) is 0xffff"), std::string::npos) << r.err;
}

TEST(ProgramCli, ABackupPutsBackWhatTheChipHeld) {
    CliFolder f;
    f.CopySampleTemplate();
    ASSERT_EQ(f.Run({"export", "--set", "configuration1.callsign=OLD1", "--output", "OLD.HEX"}).exitCode, 0);
    SystemFileAccess files;
    SimPortFactory sim(files);
    // A chip that holds OLD.HEX, as the tracker's would.
    const auto old = HexImageFromText(f.Read("OLD.HEX"), "OLD.HEX").image;
    ASSERT_TRUE(old);
    auto run = [&](cli::Command& command, std::vector<std::string> args) {
        CLI::App app;
        command.Register(app);
        std::reverse(args.begin(), args.end());
        app.parse(args);
        std::ostringstream out, err;
        cli::CliContext context{out, err, files, false};
        const int code = command.Run(context);
        return std::make_pair(code, out.str() + err.str());
    };
    ASSERT_TRUE(sim.Open("sim").port);  // makes the chip
    const std::shared_ptr<SimulatedChip> chip = sim.Chip("sim");
    const WordTable oldWords = BuildWordTable(*old);
    for (std::size_t i = 0; i < oldWords.size(); ++i) chip->SetProgramWord(i, oldWords[i]);
    chip->SetConfigurationWord(0x3F72);

    cli::ProgramCommand program({}, {&sim, &sim.Clock()});
    auto [code, said] = run(program, {"program", "--port", "sim", "--template", f.Path("TROVIK.HEX"), "--backup",
                                      f.Path("BACKUP.HEX")});
    ASSERT_EQ(code, 0) << said;
    EXPECT_NE(said.find("What the chip held before is saved as " + f.Path("BACKUP.HEX") + "."), std::string::npos)
        << said;
    const auto backup = HexImageFromText(f.Read("BACKUP.HEX"), "BACKUP.HEX").image;
    ASSERT_TRUE(backup);
    EXPECT_EQ(BuildWordTable(*backup), oldWords);
    EXPECT_EQ(ImageConfigurationWord(*backup), 0x3F72);

    // The backup, programmed as it is, gives the chip back what it held.
    cli::ProgramCommand restore({}, {&sim, &sim.Clock()});
    std::tie(code, said) = run(restore, {"program", "--port", "sim", "--image", f.Path("BACKUP.HEX"), "--backup",
                                         f.Path("BACKUP2.HEX")});
    ASSERT_EQ(code, 0) << said;
    EXPECT_EQ(chip->ConfigurationWord(), 0x3F72);
    cli::VerifyCommand verify({}, {&sim, &sim.Clock()});
    std::tie(code, said) = run(verify, {"verify", "--port", "sim", "--image", f.Path("BACKUP.HEX")});
    EXPECT_EQ(code, 0) << said;
    // The backup of the restore is the image the first run wrote.
    ASSERT_TRUE(f.Exists("BACKUP2.HEX"));
    const auto second = HexImageFromText(f.Read("BACKUP2.HEX"), "BACKUP2.HEX").image;
    ASSERT_EQ(f.Run({"export"}).exitCode, 0);
    EXPECT_EQ(BuildWordTable(*second), BuildWordTable(*HexImageFromText(f.Read("OUTPUT.HEX"), "x").image));
}

TEST(ProgramCli, InterruptedRunLeavesProgramModeAndTerminalProgressShows) {
    CliFolder f;
    f.CopySampleTemplate();
    const std::string templatePath = f.Path("TROVIK.HEX");
    const std::string tracePath = f.Path("t.txt");

    struct Case {
        std::size_t stopAfterPolls;
        int exitCode;
    };
    for (const Case& c : {Case{20, cli::kExitInterrupted}, Case{SIZE_MAX, cli::kExitOk}}) {
        std::size_t polls = 0;
        cli::ProgramCommand command([&] { return ++polls > c.stopAfterPolls; });
        CLI::App app;
        command.Register(app);
        std::vector<std::string> args{"program", "--port", "sim", "--template", templatePath, "--trace", tracePath,
                                      "--backup", f.Path("b.hex")};
        std::reverse(args.begin(), args.end());
        app.parse(args);

        std::ostringstream out;
        std::ostringstream err;
        SystemFileAccess files;
        cli::CliContext context{out, err, files, true};
        EXPECT_EQ(command.Run(context), c.exitCode) << err.str();
        const std::string trace = f.Read("t.txt");
        EXPECT_TRUE(trace.ends_with("BREAK OFF\nCLOSE\n"));
        if (c.exitCode == cli::kExitInterrupted) {
            // Stopped while the chip was read: nothing written, nothing kept.
            EXPECT_NE(err.str().find("interrupted while the chip was read before writing"), std::string::npos)
                << err.str();
            EXPECT_NE(err.str().find("nothing was written to it"), std::string::npos) << err.str();
            const std::vector<std::uint8_t> commands = CommandsOf(trace);
            EXPECT_EQ(std::count(commands.begin(), commands.end(), 2), 0);  // no Load Data
            EXPECT_EQ(out.str(), "");
            EXPECT_FALSE(f.Exists("b.hex"));
        } else {
            EXPECT_TRUE(out.str().starts_with("Pic Programmed Successfully\n")) << out.str();
            EXPECT_NE(err.str().find("\rword 1024 of 1024, "), std::string::npos) << err.str();
            EXPECT_TRUE(err.str().ends_with(std::string("programmed\x1b[K\n") + testing::kDefaultTxDelayNote))
                << err.str();
        }
    }
}

// Where standard error is not a terminal (a log, CI), a plain line at each
// tenth of the run, no carriage returns or escape codes; a run that reads
// the chip first counts both passes, as its time left does.
TEST(ProgressLine, PlainLinesAtEachTenthOfTheWholeRun) {
    std::ostringstream out;
    std::ostringstream err;
    SystemFileAccess files;
    cli::CliContext context{out, err, files, false};
    for (const bool readFirst : {true, false}) {
        err.str("");
        cli::TerminalProgress progress(context, [] { return false; }, true);
        std::size_t written = 0;
        for (const bool reading : {true, false}) {
            if (reading && !readFirst) continue;
            for (std::size_t done = 1; done <= 1024; ++done) {
                if (!reading && done % 2 == 0) ++written;
                const auto left = done < 1024 || reading ? std::optional(std::chrono::seconds(90)) : std::nullopt;
                progress.OnProgress({done, 1024, reading ? 0 : written, left, reading});
            }
        }
        progress.End();
        const std::string expected =
            readFirst ? "reading word 205 of 1024 first, 1:30 left\nreading word 410 of 1024 first, 1:30 left\n"
                        "reading word 615 of 1024 first, 1:30 left\nreading word 820 of 1024 first, 1:30 left\n"
                        "reading word 1024 of 1024 first, 1:30 left\nword 205 of 1024, 102 programmed, 1:30 left\n"
                        "word 410 of 1024, 205 programmed, 1:30 left\nword 615 of 1024, 307 programmed, 1:30 left\n"
                        "word 820 of 1024, 410 programmed, 1:30 left\nword 1024 of 1024, 512 programmed\n"
                      : "word 103 of 1024, 51 programmed, 1:30 left\nword 205 of 1024, 102 programmed, 1:30 left\n"
                        "word 308 of 1024, 154 programmed, 1:30 left\nword 410 of 1024, 205 programmed, 1:30 left\n"
                        "word 512 of 1024, 256 programmed, 1:30 left\nword 615 of 1024, 307 programmed, 1:30 left\n"
                        "word 717 of 1024, 358 programmed, 1:30 left\nword 820 of 1024, 410 programmed, 1:30 left\n"
                        "word 922 of 1024, 461 programmed, 1:30 left\nword 1024 of 1024, 512 programmed\n";
        EXPECT_EQ(err.str(), expected) << readFirst;
    }
}

#ifndef _WIN32
// Settle times probe keeps go to a folder of the test's own.
class ConfigFolder {
public:
    explicit ConfigFolder(const std::string& path) { ::setenv("XDG_CONFIG_HOME", path.c_str(), 1); }
    ~ConfigFolder() { ::unsetenv("XDG_CONFIG_HOME"); }
    ConfigFolder(const ConfigFolder&) = delete;
    ConfigFolder& operator=(const ConfigFolder&) = delete;
};

TEST(ProgramCli, ACachedStatusAdapterNeedsTheSettleTimeProbeFinds) {
    CliFolder f;
    f.CopySampleTemplate();
    ASSERT_EQ(f.Run({"export"}).exitCode, 0);
    const WordTable expected = BuildWordTable(*HexImageFromText(f.Read("OUTPUT.HEX"), "OUTPUT.HEX").image);

    // Read at once after the clock edge, as on a built-in port, the
    // adapter's copy of CTS is a bit behind: the device ID reads wrong, and
    // nothing is written.
    auto r = f.Run({"program", "--port", "sim:usb=cached", "--settle", "0", "--trace", "soon.txt"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("answers 0x0ac0 as its device ID"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'trovik-cli probe --port sim:usb=cached' finds the settle time"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
    SimulatedChip chip;  // what the host read is not what the chip sent
    EXPECT_NE(ReplayLineTrace(f.Read("soon.txt"), chip).error.find("the chip drives CTS"), std::string::npos);

    r = f.Run({"probe", "--port", "sim:usb=cached"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto at = r.out.find("(--settle ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string settle = r.out.substr(at + 10, r.out.find(')', at) - at - 10);
    EXPECT_EQ(settle, "2");
    EXPECT_NE(r.out.find("Timings: a line change 1000.0 us, a CTS read 1000.0 us"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Reads agree with slow, safe reads from 1.5 ms after each clock edge on"), std::string::npos);

    r = f.Run({"program", "--port", "sim:usb=cached", "--settle", settle, "--trace", "run.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Pic Programmed Successfully\nThe chip held only erased words before, so it needed no backup.\n");
    const std::string trace = f.Read("run.txt");
    EXPECT_EQ(CommandsOf(trace), ExpectedCommands(expected, true));
    EXPECT_EQ(Count(trace, "SETTLE 2000\n"), Count(trace, "\nCTS "));
}

TEST(ProgramCli, EachPortGetsItsSettleTimeAndALongRunSaysHowLong) {
    CliFolder f;
    f.CopySampleTemplate();
    ConfigFolder config(f.Path("config"));
    // Kept for the adapter with serial number T1 only.
    auto r = f.Run({"probe", "--port", "sim:usb=cached,serial=T1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Kept for this adapter (simulated T1) in " + f.Path("config") + "/trovik/adapters.txt"),
              std::string::npos)
        << r.out;
    EXPECT_NE(f.Read("config/trovik/adapters.txt").find("\n2000 1000 1000 simulated T1\n"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        std::string settle;  // each CTS read's SETTLE line, or none
        std::string says;    // on standard error, or nothing at all
    };
    const Case cases[] = {
        {{"program", "--port", "sim"}, "", ""},
        {{"program", "--port", "sim:usb=ftdi"}, "", "this run takes up to about 1:17 (m:ss) on sim:usb=ftdi"},
        {{"program", "--port", "sim:usb=cached"}, "SETTLE 3000", "each bit read waits 3 ms (its driver answers"},
        {{"program", "--port", "sim:usb=cached,serial=T1"}, "SETTLE 2000", "(trovik-cli probe measured it"},
        {{"program", "--port", "sim:usb=cached,serial=T2"}, "SETTLE 3000", "up to about"},
        {{"program", "--port", "sim:usb=cached", "--settle", "1.5"}, "SETTLE 1500", "(it was asked for)"},
        {{"read", "--port", "sim:usb=cached,serial=T1"}, "SETTLE 2000", "this run takes about "},
        {{"verify", "--port", "sim:usb=ftdi,image=OUTPUT.HEX", "--settle", "0.25"}, "SETTLE 250", ""},  // 0:25
        {{"program", "--port", "sim:usb=bitbang"}, "", ""},
    };
    ASSERT_EQ(f.Run({"export"}).exitCode, 0);
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--trace", "t.txt"});
        if (args[0] == "program") args.push_back("--no-backup");
        r = f.Run(args);
        const std::string name = c.args[2] + (c.args.size() > 3 ? " " + c.args[4] : "");
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
        const std::string trace = f.Read("t.txt");
        if (c.settle.empty())
            EXPECT_EQ(Count(trace, "SETTLE"), 0u) << name;
        else
            EXPECT_EQ(Count(trace, c.settle + "\n"), Count(trace, "\nCTS ")) << name;
        if (c.says.empty())
            EXPECT_EQ(testing::WithoutProgress(r.err), std::string(args[0] == "program" ? testing::kDefaultTxDelayNote : ""))
                << name;
        else
            EXPECT_NE(r.err.find(c.says), std::string::npos) << name << ": " << r.err;
    }
    // A line of the file a hand broke is passed over, with a word, and
    // never reaches the arithmetic of the run.
    f.Write("config/trovik/adapters.txt",
            f.Read("config/trovik/adapters.txt") + "2000 99999999999999999999 1000 simulated T1\n");
    r = f.Run({"read", "--port", "sim:usb=cached,serial=T1", "--output", "r.hex"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("note: " + f.Path("config") + "/trovik/adapters.txt, line 5: it does not read as three "
                         "numbers of microseconds and an adapter; that line is passed over."),
              std::string::npos)
        << r.err;
}

TEST(ProgramCli, TheFastModesTransfersDecodeToTheProtocol) {
    CliFolder f;
    f.CopySampleTemplate();
    ASSERT_EQ(f.Run({"export"}).exitCode, 0);
    const WordTable expected = BuildWordTable(*HexImageFromText(f.Read("OUTPUT.HEX"), "OUTPUT.HEX").image);
    auto r = f.Run({"program", "--port", "sim:usb=bitbang", "--trace", "run.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string trace = f.Read("run.txt");
    EXPECT_NE(trace.find("\nSETTINGS FT232R synchronous bit-bang"), std::string::npos);
    EXPECT_EQ(CommandsOf(trace), ExpectedCommands(expected, true));
    // Program mode in two transfers; the first pass 32 words a transfer,
    // the device ID and configuration word one each; program mode left and
    // entered again in three; for each word that differs its write and its
    // read back one each, the increments going with the next transfer; the
    // configuration word, its read back and leaving program mode one each.
    const auto programmed = static_cast<std::size_t>(std::count_if(
        expected.begin(), expected.end(), [](std::uint16_t w) { return w != 0x3FFF; }));
    EXPECT_EQ(Count(trace, "# transfer: "), 2 + 32 + 2 + 3 + 2 * programmed + 3);
    // Reading back through it gives the image.
    r = f.Run({"verify", "--port", "sim:usb=bitbang,image=OUTPUT.HEX"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(ProgramCli, SignalsThatEndTheProgramLeaveTheLinesSafeFirst) {
    struct Case {
        const char* signal;
        int exitCode;
    };
    for (const Case& c : {Case{"TERM", 143}, Case{"HUP", 129}, Case{"INT", 130}}) {
        CliFolder f;
        f.CopySampleTemplate();
        // A real-time run lasts about 13 s; the signal comes once the run
        // says it is a tenth through (a loaded machine may take long to
        // start the program at all).
        const std::string command = "{ '" TROVIK_CLI "' program --port sim:realtime --trace t.txt --no-backup "
                                    ">out.txt 2>err.txt & pid=$!; n=0; until grep -q 'word ' err.txt || [ $n -ge 300 ]; "
                                    "do sleep 0.1; n=$((n+1)); done; kill -" + std::string(c.signal) +
                                    " $pid; wait $pid; echo $? >code.txt; }";
        ASSERT_EQ(f.Shell(command), 0);
        EXPECT_EQ(std::stoi(f.Read("code.txt")), c.exitCode) << c.signal << ": " << f.Read("err.txt");
        const std::string trace = f.Read("t.txt");
        EXPECT_TRUE(trace.ends_with("BREAK OFF\nCLOSE\n")) << c.signal;
        CommandsOf(trace);  // replays, and the lines end low
        EXPECT_NE(f.Read("err.txt").find("interrupted"), std::string::npos) << f.Read("err.txt");
    }
}

// Probes at once each keep their adapter, and the user's own lines stay.
TEST(ProgramCli, ProbesAtOnceKeepEveryAdapterAndTheUsersLines) {
    CliFolder f;
    ConfigFolder config(f.Path("config"));
    std::filesystem::create_directories(f.Folder() / "config" / "trovik");
    const std::string mine = "# my own notes\nsomething Trovik does not read\n";
    f.Write("config/trovik/adapters.txt", mine);
    std::string command = "{ ";
    for (const char* serial : {"P1", "P2", "P3"})
        command += "'" TROVIK_CLI "' probe --port sim:usb=cached,serial=" + std::string(serial) + " >/dev/null & ";
    command += "wait; }";
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(f.Shell(command), 0);
        const std::string kept = f.Read("config/trovik/adapters.txt");
        EXPECT_TRUE(kept.starts_with(mine)) << kept;
        for (const char* serial : {"P1", "P2", "P3"})
            EXPECT_EQ(Count(kept, std::string(" simulated ") + serial + "\n"), 1u) << kept;
    }
}

// A signal that comes while the command is at anything else than the chip
// (reading settings, writing a file, saying what happened) ends it all the
// same with 128 + its number and a word, never halfway.
TEST(ProgramCli, ASignalOutsideARunEndsTheCommandWithItsCode) {
    std::ostringstream out, err;
    SystemFileAccess files;
    cli::CliContext context{out, err, files, false};
    {
        const cli::InterruptGuard command(cli::InterruptGuard::Scope::Command);
        std::raise(SIGTERM);  // the handler notes it; the process goes on
        EXPECT_TRUE(cli::InterruptGuard::Interrupted());
        EXPECT_EQ(cli::FinishAfterSignal(0, context), 143);
        // A command that answered the stop itself keeps its own word.
        EXPECT_EQ(cli::FinishAfterSignal(143, context), 143);
    }
    EXPECT_EQ(err.str(), "trovik-cli: stopped by SIGTERM as the command ended; what is said above was done, and no "
                         "more.\n");
    // The next command starts with no stop asked for.
    const cli::InterruptGuard next(cli::InterruptGuard::Scope::Command);
    EXPECT_FALSE(cli::InterruptGuard::Interrupted());
}

// A standard output that nobody reads any more is a failure like a full
// disk: said, exit 3, never a silent death by SIGPIPE.
TEST(ProgramCli, AClosedStandardOutputIsAFailureWithItsReason) {
    CliFolder f;
    f.CopySampleTemplate();
    const std::string command = "{ sleep 0.5; '" TROVIK_CLI "' program --port sim 2>err.txt; echo $? >code.txt; } | true";
    ASSERT_EQ(f.Shell(command), 0);
    EXPECT_EQ(std::stoi(f.Read("code.txt")), 3) << f.Read("err.txt");
    EXPECT_NE(f.Read("err.txt").find("could not be written to standard output: Broken pipe"), std::string::npos)
        << f.Read("err.txt");
}
#else

// trovik-cli's hidden window that hears of sign-out and shutdown, once a
// run of process `pid` has made it.
HWND SessionEndWindow(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (owner != s->pid || std::wstring(name) != cli::kSessionEndWindowClass) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL WINAPI IgnoreConsoleEvent(DWORD) { return TRUE; }

// Windows' ways to ask a program to end during a real-time run (about
// 13 s): a console's Ctrl+C, twice, the second during the safe exit or
// while the trace is written, which it must not cut short; and signing
// out, which the hidden window holds until the chip is out of program mode
// and the trace is written. (Wine generates no Ctrl+Break, which takes the
// same way as Ctrl+C.)
TEST(ProgramCli, WindowsWaysToEndTheProgramLeaveTheLinesSafeFirst) {
    enum class Way { CtrlCTwice, SignOut };
    struct Case {
        Way way;
        int exitCode;
    };
    for (const Case& c : {Case{Way::CtrlCTwice, 130}, Case{Way::SignOut, 143}}) {
        SCOPED_TRACE(static_cast<int>(c.way));
        CliFolder f;
        f.CopySampleTemplate();
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE out = ::CreateFileW((f.Folder() / "out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                         CREATE_ALWAYS, 0, nullptr);
        const HANDLE err = ::CreateFileW((f.Folder() / "err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                         CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::wstring command = testing::QuoteArgument(testing::Widen(TROVIK_CLI)) +
                               L" program --port sim:realtime --trace t.txt --no-backup";
        PROCESS_INFORMATION process{};
        // A console of its own, without a window, as a Command Prompt's.
        ASSERT_TRUE(testing::StartProcess(testing::Widen(TROVIK_CLI), command, TRUE, CREATE_NO_WINDOW, f.Folder(),
                                          startup, process));
        ::CloseHandle(out);
        ::CloseHandle(err);
        HWND window = nullptr;
        for (int waited = 0; waited < 300 && (window = SessionEndWindow(process.dwProcessId)) == nullptr; ++waited)
            ::Sleep(50);
        ASSERT_NE(window, nullptr) << "no run started: " << f.Read("err.txt");
        ::Sleep(1000);  // program mode is entered by now

        if (c.way == Way::SignOut) {
            DWORD_PTR answer = 0;
            ASSERT_TRUE(::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                                              &answer));
            EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
            // Returns once the program has ended, or lets the session end
            // once it is safe to.
            ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000, &answer);
            const std::string trace = f.Read("t.txt");
            EXPECT_TRUE(trace.ends_with("BREAK OFF\nCLOSE\n")) << "the session was let end first";
        } else {
            // Into the program's console, where the keys would be pressed.
            ::FreeConsole();
            ASSERT_TRUE(::AttachConsole(process.dwProcessId)) << ::GetLastError();
            ::SetConsoleCtrlHandler(&IgnoreConsoleEvent, TRUE);  // this process stays
            EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
            ::Sleep(20);
            EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
            ::Sleep(100);
            ::FreeConsole();
            ::SetConsoleCtrlHandler(&IgnoreConsoleEvent, FALSE);
        }
        const bool ended = ::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
        if (!ended) ::TerminateProcess(process.hProcess, 99);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        ASSERT_TRUE(ended);
        EXPECT_EQ(static_cast<int>(code), c.exitCode) << f.Read("err.txt");
        const std::string trace = f.Read("t.txt");
        EXPECT_TRUE(trace.ends_with("BREAK OFF\nCLOSE\n"));
        CommandsOf(trace);  // replays, and the lines end low
        EXPECT_NE(f.Read("err.txt").find("interrupted"), std::string::npos) << f.Read("err.txt");
    }
}

#endif

}  // namespace
}  // namespace trovik
