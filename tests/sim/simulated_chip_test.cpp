/*
 * Tests the simulated chip, driven through a ProgrammingLink over a SimulatedPort with time kept
 * on a VirtualClock, so each wait is exact and instant. It also covers the parsing of "sim" port
 * names, the SimPortFactory that holds one chip per name, and the recording of a run's line trace.
 * Replaying that trace into a fresh chip must give the same words, and a changed trace must fail.
 * The tests read the chip's memory directly to see what the link's commands did.
 */
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "image/hex_export.h"
#include "image/sample_template.h"
#include "programmer/programming_link.h"
#include "programmer/programming_run.h"
#include "image/image_words.h"
#include "programmer/line_trace.h"
#include "sim/trace_replay.h"
#include "sim/sim_ports.h"

namespace trovik {
namespace {

using testing::MemoryFiles;

// The members are built in declaration order: chip and clock come before the port and the link
// that take them.
struct Bench {
    std::shared_ptr<SimulatedChip> chip = std::make_shared<SimulatedChip>();
    VirtualClock clock;
    SimulatedPort port{chip, &clock};
    ProgrammingLink link{port, clock};
};

TEST(SimulatedChip, BeginProgrammingNeedsTenMillisecondsBeforeTheNextCommand) {
    // Only the wait between Begin Programming and the next command decides the write. At 0 or 9 ms
    // the word stays 0x3FFF and is counted as lost; at 10 ms it holds 0x1234.
    for (int waitMs : {0, 9, 10}) {
        Bench b;
        b.link.EnterProgrammingMode();
        b.link.SendCommand(ChipCommand::LoadData);
        b.link.ShortDelay();
        b.link.SendDataFrame(0x1234);
        b.link.SendCommand(ChipCommand::BeginProgramming);
        b.clock.SleepMs(waitMs);
        b.link.IncrementAddress();
        const bool written = waitMs >= 10;
        EXPECT_EQ(b.chip->ProgramWord(0), written ? 0x1234 : 0x3FFF) << waitMs;
        EXPECT_EQ(b.chip->WritesLost(), written ? 0u : 1u);
        EXPECT_EQ(b.link.ReadWord(), 0x3FFF);  // now at address 1
    }
}

TEST(SimulatedChip, NothingAnswersOutsideProgramMode) {
    {
        // Without entering program mode, a write has no effect and every read returns 0x0000.
        Bench b;  // no break at all
        b.chip->SetProgramWord(0, 0x0ABC);
        b.link.ProgramWord(0x1234);
        EXPECT_EQ(b.link.ReadWord(), 0x0000);
        EXPECT_EQ(b.chip->ProgramWord(0), 0x0ABC);
    }
    {
        // A break that comes while RTS is raised does not start program mode.
        Bench b;  // break while the clock is high
        b.port.SetLine(ModemLine::Rts, true);
        b.port.SetBreak(true);
        b.port.SetLine(ModemLine::Rts, false);
        EXPECT_FALSE(b.chip->InProgramMode());
        EXPECT_EQ(b.link.ReadWord(), 0x0000);
    }
    {
        // The increment left the address at 1; after leaving and entering again, the read comes
        // from address 0.
        Bench b;  // program mode left: the address starts over at 0 next time
        b.chip->SetProgramWord(0, 0x0ABC);
        b.link.EnterProgrammingMode();
        b.link.IncrementAddress();
        b.link.LeaveProgrammingMode();
        b.link.EnterProgrammingMode();
        EXPECT_EQ(b.link.ReadWord(), 0x0ABC);
    }
}

// After LoadConfiguration the address is 0x2000; six increments reach the device ID at 0x2006 and
// one more reaches the configuration word, still 0x3FFF.
TEST(SimulatedChip, LoadConfigurationReachesTheDeviceIdAndTheConfigurationWord) {
    Bench b;
    b.link.EnterProgrammingMode();
    b.link.LoadConfiguration(0x3FFF);
    EXPECT_EQ(b.chip->Address(), 0x2000);
    for (int i = 0; i < 6; ++i) b.link.IncrementAddress();
    EXPECT_EQ(b.link.ReadWord(), SimulatedChip::kDeviceId);
    b.link.IncrementAddress();
    EXPECT_EQ(b.link.ReadWord(), 0x3FFF);
    b.link.LeaveProgrammingMode();

    b.link.EnterProgrammingMode();
    // Only the configuration word changes; the device ID and program word 0 stay as they were.
    b.link.ProgramConfigurationWord(0x3FF2);
    b.link.LeaveProgrammingMode();
    EXPECT_EQ(b.chip->ConfigurationWord(), 0x3FF2);
    EXPECT_EQ(b.chip->Read(SimulatedChip::kDeviceIdAddress), 0x0560);
    EXPECT_EQ(b.chip->ProgramWord(0), 0x3FFF);
}

// Options follow "sim:" separated by commas; a bare "sim" turns all of them off.
TEST(SimPortNames, OptionsCombineWithCommas) {
    auto parsed = ParseSimPortName("sim:image=OUTPUT.HEX,fail-at=40,absent,realtime");
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->imageFile, "OUTPUT.HEX");
    EXPECT_EQ(parsed.options->chip.failAt, 40u);
    EXPECT_TRUE(parsed.options->chip.absent);
    EXPECT_TRUE(parsed.options->realtime);

    parsed = ParseSimPortName("sim");
    ASSERT_TRUE(parsed.options);
    EXPECT_FALSE(parsed.options->chip.failAt || parsed.options->chip.absent || parsed.options->realtime);

    struct Bad {
        const char* name;
        const char* says;
    };
    // Each error names its own fault and also lists the options that are accepted. An empty image=
    // is refused as an unknown option.
    for (const Bad& bad : {Bad{"sim:", "empty option"}, Bad{"sim:absent,", "empty option"},
                           Bad{"sim:fast", "unknown option 'fast'"}, Bad{"sim:fail-at=", "bad word number"},
                           Bad{"sim:fail-at=1024", "bad word number"}, Bad{"sim:fail-at=4x", "bad word number"},
                           Bad{"sim:image=", "unknown option"}}) {
        parsed = ParseSimPortName(bad.name);
        EXPECT_FALSE(parsed.options) << bad.name;
        EXPECT_NE(parsed.error.find(bad.says), std::string::npos) << parsed.error;
        EXPECT_NE(parsed.error.find("absent, fail-at=N"), std::string::npos) << parsed.error;
    }
    // The name must be "sim" or start with "sim:"; "simulator" does not count.
    EXPECT_FALSE(IsSimPortName("simulator"));
    EXPECT_FALSE(IsSimPortName("COM1"));
}

// Serves as the real port factory: it records the name asked for and always fails with "no " and
// that name.
class FixedPort : public PortFactory {
public:
    std::string asked;
    PortOpenResult Open(const std::string& name) override {
        asked = name;
        return {nullptr, "no " + name, {}};
    }
};

// The image is built from the sample template. short.hex keeps only its first 100 characters, so
// it cannot hold a full image.
TEST(SimPortFactory, ImagesNamesAndSleepers) {
    MemoryFiles files;
    TrackerSettings settings;
    files.files["TROVIK.HEX"] = testing::SampleTemplateText();
    const HexImage image = *BuildImageFromTemplate(files, settings).image;
    files.files["OUTPUT.HEX"] = std::string(image.View());
    files.files["short.hex"] = files.files["OUTPUT.HEX"].substr(0, 100);
    FixedPort real;
    SimPortFactory ports(real, files);

    // The chip starts holding the image's words, and keeps what runs write.
    PortOpenResult opened = ports.Open("sim:image=OUTPUT.HEX");
    ASSERT_TRUE(opened.port) << opened.error;
    EXPECT_EQ(opened.settings, "9600 baud, 8 data bits, no parity, 1 stop bit (simulated)");
    auto chip = ports.Chip("sim:image=OUTPUT.HEX");
    const WordTable words = BuildWordTable(image);
    // The chip opens holding every word of the image's table and its configuration word.
    for (std::size_t i = 0; i < words.size(); ++i) ASSERT_EQ(chip->ProgramWord(i), words[i]);
    EXPECT_EQ(chip->ConfigurationWord(), 0x3FF2);
    // Writes to the chip outlive closing the port: opening the same name again returns the same
    // chip, still changed.
    chip->SetProgramWord(5, 0);
    opened.port.reset();
    EXPECT_TRUE(chip->PortWasClosed());
    opened = ports.Open("sim:image=OUTPUT.HEX");
    EXPECT_EQ(ports.Chip("sim:image=OUTPUT.HEX"), chip);
    EXPECT_EQ(chip->ProgramWord(5), 0);

    // A missing file, a short image or an unknown option gives no port, an error, and no chip kept
    // under that name.
    for (const char* bad : {"sim:image=missing.hex", "sim:image=short.hex", "sim:nonsense"}) {
        opened = ports.Open(bad);
        EXPECT_FALSE(opened.port) << bad;
        EXPECT_FALSE(opened.error.empty());
        EXPECT_FALSE(ports.Chip(bad));
    }
    EXPECT_NE(ports.Open("sim:image=missing.hex").error.find("missing.hex"), std::string::npos);

    // Other names go to the real ports; only real time suits them.
    EXPECT_EQ(ports.Open("COM3").error, "no COM3");
    EXPECT_EQ(real.asked, "COM3");
    VirtualClock realSleeper;
    // Sim names sleep on the factory's virtual clock unless realtime is set; other names always
    // use the sleeper passed in.
    EXPECT_EQ(&ports.SleeperFor("sim:absent", realSleeper), &ports.Clock());
    EXPECT_EQ(&ports.SleeperFor("sim:absent,realtime", realSleeper), &realSleeper);
    EXPECT_EQ(&ports.SleeperFor("COM1", realSleeper), &realSleeper);
    // A factory built without real ports refuses every name that is not a sim name.
    SimPortFactory simOnly(files);
    EXPECT_FALSE(simOnly.Open("/dev/ttyUSB0").port);
}

// The tracing factory and sleeper write each port operation and sleep as a line of text while a
// full programming run goes through them.
TEST(LineTrace, ARunsTraceReplaysIntoAFreshChipAndATamperedOneDoesNot) {
    MemoryFiles files;
    files.files["TROVIK.HEX"] = testing::SampleTemplateText();
    SimPortFactory ports(files);
    std::ostringstream text;
    LineTrace trace(text);
    TracingPortFactory tracingPorts(ports, trace);
    TracingSleeper tracingSleeper(ports.Clock(), trace);
    SessionObserver observer;
    const ChipWords words{BuildWordTable(testing::SampleTemplate()), kConfigurationWord};
    ASSERT_EQ(RunProgramming(words, "sim", tracingPorts, tracingSleeper, observer).status,
              ProgrammingStatus::Programmed);
    const std::string recorded = text.str();
    // Before the first line change, the trace holds only the port's opening and its settings line.
    EXPECT_EQ(recorded.substr(0, recorded.find("CLRDTR")),
              "OPEN sim\nSETTINGS 9600 baud, 8 data bits, no parity, 1 stop bit (simulated)\n");
    // The configuration word's Begin Programming, its read back, then out.
    EXPECT_NE(recorded.rfind("SLEEP 10\n"), std::string::npos);
    EXPECT_TRUE(recorded.ends_with("CLRRTS\nBREAK OFF\nCLOSE\n"));

    SimulatedChip replayed;
    const ReplayResult result = ReplayLineTrace(recorded, replayed);
    EXPECT_TRUE(result.ok) << result.error;
    for (std::size_t i = 0; i < SimulatedChip::kProgramWords; ++i)
        ASSERT_EQ(replayed.ProgramWord(i), ports.Chip("sim")->ProgramWord(i)) << i;
    EXPECT_EQ(replayed.ConfigurationWord(), 0x3FF2);

    std::string tampered = recorded;
    // Changing the first CTS reply makes the replayed chip's answer disagree with the recording,
    // so the replay fails.
    tampered.replace(tampered.find("CTS 1"), 5, "CTS 0");
    SimulatedChip other;
    EXPECT_FALSE(ReplayLineTrace(tampered, other).ok);
    SimulatedChip third;
    // An unknown command is reported with its line number and its text.
    EXPECT_NE(ReplayLineTrace("BREAK ON\nWIGGLE\n", third).error.find("line 2 (WIGGLE)"), std::string::npos);
}

}  // namespace
}  // namespace trovik
