/*
 * Runs whole programming sessions against simulated chips and checks what each ending leaves: the
 * chip's words and configuration word, the backup handed to keep, the observer's progress, the
 * sleep totals, and a port left with break off, both lines low and closed. The fixture builds a
 * word table from a sample template. Run passes that table to RunProgramming with a keep callback
 * that records what the chip held and how many writes had happened by then. Port factories that
 * open nothing or fail the n-th operation drive the error paths. A final test checks how a word
 * table is built from hex records.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/hex_export.h"
#include "image/image_words.h"
#include "image/sample_template.h"
#include "programmer/programming_run.h"
#include "image/image_words.h"
#include "sim/sim_ports.h"

namespace trovik {
namespace {

using testing::MemoryFiles;

// Remembers what the run reported.
class RecordingObserver : public SessionObserver {
public:
    // StopRequested turns true once progress holds this many reports, counting reading and writing
    // reports alike; SIZE_MAX means never.
    std::size_t stopAfter = SIZE_MAX;  // progress reports before StopRequested turns true
    // OnProgress throws once progress reaches this many reports, which tests how the run cleans up
    // after an exception from the observer.
    std::size_t throwAfter = SIZE_MAX;

    // The first argument of each report, in order; after the last word of a pass it is 1024, so it
    // counts words done.
    std::vector<std::size_t> progress;
    std::size_t lastProgrammed = 0;
    // Stays empty when the run never reaches writing.
    std::optional<std::size_t> writingAfter;  // progress reports before the writing began

    void OnProgress(std::size_t word, std::size_t programmed) override {
        progress.push_back(word);
        lastProgrammed = programmed;
        // The report is kept before the check, so throwAfter = 5 throws on the fifth report.
        if (progress.size() >= throwAfter) throw std::runtime_error("observer gave up");
    }
    void OnWriting() override { writingAfter = progress.size(); }
    // The count includes the reading reports, so a stop during writing needs 1024 plus the words
    // wanted, as the stop test below uses.
    bool StopRequested() override { return progress.size() >= stopAfter; }
};

// A port factory that records the names asked of it and opens nothing.
class NoPorts : public PortFactory {
public:
    std::vector<std::string> asked;
    // Each name asked for is kept and no port comes back, so tests can check that the run asked
    // exactly once and went no further.
    PortOpenResult Open(const std::string& name) override {
        asked.push_back(name);
        // This message becomes the run's message unchanged, as NothingHappensWithoutAPort expects.
        return {nullptr, "The port " + name + " does not exist.", {}};
    }
};

// Ports whose n-th operation (counted over the factory's life) fails.
class FailingPorts : public PortFactory {
public:
    // failAt counts operations over every port this factory opens; -1 never matches, so such a
    // factory only counts.
    FailingPorts(PortFactory& inner, long failAt) : inner_(inner), failAt_(failAt) {}
    // Counts every operation tried, the failing one included, so after a clean run it holds the
    // run's full operation count.
    long operations = 0;

    PortOpenResult Open(const std::string& name) override {
        PortOpenResult opened = inner_.Open(name);
        opened.port = std::make_unique<Port>(std::move(opened.port), *this);
        return opened;
    }

private:
    class Port : public SerialPort {
    public:
        Port(std::unique_ptr<SerialPort> inner, FailingPorts& owner) : inner_(std::move(inner)), owner_(owner) {}
        // Next runs first, so a failing operation never reaches the inner port, yet the counter
        // still advances.
        bool SetLine(ModemLine line, bool raised) override { return Next() && inner_->SetLine(line, raised); }
        bool ReadCts(bool& raised) override { return Next() && inner_->ReadCts(raised); }
        bool SetBreak(bool on) override { return Next() && inner_->SetBreak(on); }
        std::string LastError() const override { return "Input/output error"; }

    private:
        // The post-increment compares the count from before this operation, so failAt = 0 fails
        // the very first one.
        bool Next() { return owner_.operations++ != owner_.failAt_; }
        std::unique_ptr<SerialPort> inner_;
        FailingPorts& owner_;
    };

    PortFactory& inner_;
    long failAt_;
};

// Options that skip reading the chip first, so no backup is made and keep is never called.
ProgrammingOptions NoReadingFirst() {
    ProgrammingOptions options;
    options.readFirst = false;
    return options;
}

class ProgrammingRunTest : public ::testing::Test {
protected:
    // The template sits in files, which the sim port factory shares; only the program words are
    // set here.
    ProgrammingRunTest() {
        files.files["TROVIK.HEX"] = testing::SampleTemplateText();
        words.program = BuildWordTable(*BuildImageFromTemplate(files, TrackerSettings()).image);
    }

    // A run that keeps what the chip held as `kept`, noting how many words
    // the chip had taken by then.
    ProgrammingOutcome Run(const std::string& port, ProgrammingOptions options = {}) {
        // Cleared each run so progress counts and writingAfter start fresh.
        observer = {};
        // A recording keep callback is added only when the run reads first and the caller gave
        // none, so a caller's own callback is left as it is.
        if (options.readFirst && !options.keep)
            options.keep = [this, port](const ChipContents& held) {
                kept = held;
                const auto chipNow = ports.Chip(port);
                // The write count at the moment of keeping; 0 shows the backup was taken before
                // the chip was touched.
                writesWhenKept = chipNow->WordsWritten() + chipNow->ConfigurationWrites();
                // Empty lets the run go on to write; text such as disk full ends it as NotKept.
                return keepProblem;
            };
        ProgrammingOutcome outcome = RunProgramming(words, port, ports, ports.Clock(), observer, options);
        // The chip is fetched after the run so checks see its final state and whether its port was
        // closed.
        chip = ports.Chip(port);
        return outcome;
    }

    std::size_t DifferingFromBlank() const {
        // Counts table words other than 0x3FFF, the value each word of a fresh simulated chip
        // holds, which gives the number of writes a blank chip needs.
        return static_cast<std::size_t>(std::count_if(table.begin(), table.end(), [](auto w) { return w != 0x3FFF; }));
    }

    // Break off, both lines low, port closed.
    void ExpectLinesSafe() const {
        ASSERT_TRUE(chip);
        EXPECT_TRUE(chip->PortWasClosed());
        EXPECT_FALSE(chip->BreakOn());
        EXPECT_FALSE(chip->Dtr());
        EXPECT_FALSE(chip->Rts());
    }

    std::size_t ReadCommands() const {
        // Counts 0x04 entries in the chip's command log; tests compare this count before and after
        // a run.
        return static_cast<std::size_t>(std::count(chip->Commands().begin(), chip->Commands().end(), 0x04));
    }

    MemoryFiles files;
    SimPortFactory ports{files};
    RecordingObserver observer;
    std::shared_ptr<SimulatedChip> chip;
    ChipWords words;
    // A reference into words, so later edits to words.program show through table.
    const WordTable& table = words.program;
    std::optional<ChipContents> kept;
    // SIZE_MAX until a keep callback runs.
    std::size_t writesWhenKept = SIZE_MAX;
    std::string keepProblem;
};

TEST_F(ProgrammingRunTest, ReadsTheWholeChipAndKeepsItBeforeWritingAnything) {
    const ProgrammingOutcome outcome = Run("sim");
    EXPECT_EQ(outcome.status, ProgrammingStatus::Programmed);
    EXPECT_EQ(outcome.message, "Pic Programmed Successfully");
    for (std::size_t i = 0; i < table.size(); ++i) ASSERT_EQ(chip->ProgramWord(i), table[i]) << i;
    EXPECT_EQ(chip->ConfigurationWord(), 0x3FF2);
    // On a blank chip, only words that differ from 0x3FFF need a write.
    EXPECT_EQ(outcome.wordsProgrammed, DifferingFromBlank());
    EXPECT_EQ(chip->WritesLost(), 0u);
    // What the chip held was kept whole before the first write.
    ASSERT_TRUE(kept);
    EXPECT_EQ(writesWhenKept, 0u);
    EXPECT_EQ(kept->deviceId, SimulatedChip::kDeviceId);
    EXPECT_EQ(kept->configurationWord, 0x3FFF);
    for (std::uint16_t w : kept->words) ASSERT_EQ(w, 0x3FFF);
    EXPECT_EQ(outcome.held->words, kept->words);
    // Progress: the reading, then the writing, each word by word.
    EXPECT_EQ(observer.writingAfter, std::optional<std::size_t>(1024));
    EXPECT_EQ(observer.progress.size(), 2048u);
    EXPECT_EQ(observer.progress.back(), 1024u);
    EXPECT_EQ(observer.lastProgrammed, outcome.wordsProgrammed);
    // Program mode twice, the programming waits; no pause between words.
    EXPECT_EQ(ports.Clock().SleptMs(), 2 * (1 + 1000) + 10 * static_cast<long long>(outcome.wordsProgrammed + 1));
    ExpectLinesSafe();
    EXPECT_TRUE(outcome.ChangedTheChip());
}

TEST_F(ProgrammingRunTest, OnlyTheWordsThatDifferAreWrittenAndReadAgain) {
    ASSERT_EQ(Run("sim").status, ProgrammingStatus::Programmed);
    const WordTable first = words.program;
    const std::uint16_t firstConfiguration = chip->ConfigurationWord();
    // The XOR changes one word, and the new configuration value must be written too.
    words.program[100] ^= 0x0101;
    words.configuration = 0x3F72;
    const std::size_t readsBefore = ReadCommands();
    const ProgrammingOutcome outcome = Run("sim");
    ASSERT_EQ(outcome.status, ProgrammingStatus::Programmed);
    EXPECT_EQ(outcome.wordsProgrammed, 1u);
    EXPECT_EQ(kept->words, first);
    EXPECT_EQ(kept->configurationWord, firstConfiguration);
    EXPECT_EQ(chip->ConfigurationWord(), 0x3F72);
    // Every word read once, the device ID and configuration word, the one
    // word written, and the configuration word after programming it.
    EXPECT_EQ(ReadCommands() - readsBefore, 1024u + 2 + 1 + 1);

    // Without a backup the run keeps the protocol's loop: every word read,
    // programmed where it differs, read again, with a pause after it.
    words.program[100] ^= 0x0101;
    const std::size_t leanReadsBefore = ReadCommands();
    const long long sleptBefore = ports.Clock().SleptMs();
    const ProgrammingOutcome lean = Run("sim", NoReadingFirst());
    EXPECT_EQ(lean.status, ProgrammingStatus::Programmed);
    EXPECT_FALSE(lean.held);
    EXPECT_EQ(lean.wordsProgrammed, 1u);
    // 2 for the device ID and configuration word, 2048 for reading each word twice, and 1 after
    // the configuration word is programmed.
    EXPECT_EQ(ReadCommands() - leanReadsBefore, 2 + 2048u + 1);
    // 2002 for program mode twice, 1 ms after each of the 1024 words, and 10 ms each for the one
    // word and the configuration word.
    EXPECT_EQ(ports.Clock().SleptMs() - sleptBefore, 2 * (1 + 1000) + 1024 + 10 * 2);
}

TEST_F(ProgrammingRunTest, AWordThatDoesNotVerifyEndsTheRunThereWithoutTheConfigurationWord) {
    std::size_t lastUsed = table.size() - 1;
    while (table[lastUsed] == 0x3FFF) --lastUsed;
    for (const bool readFirst : {true, false}) {
        for (std::size_t k : {std::size_t{0}, std::size_t{40}, lastUsed}) {
            ASSERT_NE(table[k], 0x3FFF);
            // The fail-at option picks the word the simulated chip will not take; a fresh factory
            // gives each case a blank chip.
            const std::string port = "sim:fail-at=" + std::to_string(k);
            SimPortFactory fresh{files};
            ProgrammingOptions options;
            options.readFirst = readFirst;
            const ProgrammingOutcome outcome = RunProgramming(words, port, fresh, fresh.Clock(), observer, options);
            chip = fresh.Chip(port);
            EXPECT_EQ(outcome.status, ProgrammingStatus::VerifyFailed) << k;
            EXPECT_EQ(outcome.message, "Verify Failed\n" + DescribeVerifyFailure(outcome));
            EXPECT_FALSE(outcome.configurationFailed);
            EXPECT_EQ(outcome.failedAddress, k);
            EXPECT_EQ(outcome.expected, table[k]);
            // The word never took, so it reads back as blank.
            EXPECT_EQ(outcome.read, 0x3FFF);
            for (std::size_t i = 0; i < k; ++i) ASSERT_EQ(chip->ProgramWord(i), table[i]);
            // Words from k on stay blank because the run stops at the failed word.
            for (std::size_t i = k; i < 1024; ++i) ASSERT_EQ(chip->ProgramWord(i), 0x3FFF) << i;
            EXPECT_EQ(chip->ConfigurationWrites(), 0u);
            ExpectLinesSafe();
            // A backup exists only when reading first was asked for, whether or not the run
            // failed.
            EXPECT_EQ(outcome.held.has_value(), readFirst);
        }
    }
}

TEST_F(ProgrammingRunTest, TheConfigurationWordIsReadBackAfterItIsProgrammed) {
    // Here every program word verifies, but the configuration word does not take; it is written
    // once and read back.
    const ProgrammingOutcome outcome = Run("sim:fail-at=config");
    EXPECT_EQ(outcome.status, ProgrammingStatus::VerifyFailed);
    EXPECT_TRUE(outcome.configurationFailed);
    EXPECT_EQ(outcome.message, "Verify Failed\nthe configuration word: expected 0x3ff2, read 0x3fff");
    EXPECT_EQ(chip->ConfigurationWrites(), 1u);
    ExpectLinesSafe();

    // A chip whose words need no change still has its configuration word
    // checked; an image without one leaves the chip's alone.
    words.configuration.reset();
    const ProgrammingOutcome left = Run("sim:fail-at=config");
    // The chip already holds the program, so nothing is written and the write count stays at the
    // single write from before.
    EXPECT_EQ(left.status, ProgrammingStatus::Programmed);
    EXPECT_EQ(chip->ConfigurationWrites(), 1u);
    EXPECT_FALSE(left.ChangedTheChip());
}

// Endings before the writing: each leaves the chip exactly as it was.
TEST_F(ProgrammingRunTest, NothingIsWrittenToAChipThatIsNotKnownOrNotKept) {
    struct Case {
        std::string port;
        bool anyChip;
        std::string problem;
        ProgrammingStatus status;
        std::string message;
    };
    // Each case must end before any write: no chip answering, an unexpected device ID, or a keep
    // callback that reports a problem.
    const Case cases[] = {
        {"sim:absent", false, "", ProgrammingStatus::NoChip,
         "No chip answered on sim:absent: every bit read 0. Check that the tracker's chip sits in the adapter "
         "and the adapter is connected. Nothing was written."},
        {"sim:device-id=0x0ac0", false, "", ProgrammingStatus::WrongDevice, "answers 0x0ac0 as its device ID"},
        {"sim:device-id=0x3fff", false, "", ProgrammingStatus::WrongDevice, "--any-chip"},
        {"sim:device-id=0x1234", false, "", ProgrammingStatus::WrongDevice, "Nothing was written."},
        {"sim:device-id=0x057f", false, "disk full", ProgrammingStatus::NotKept, "disk full"},
    };
    for (const Case& c : cases) {
        for (const bool readFirst : {true, false}) {
            // NotKept needs the keep callback, which only a run that reads first calls, so that
            // case runs once.
            if (c.status == ProgrammingStatus::NotKept && !readFirst) continue;
            keepProblem = c.problem;
            ProgrammingOptions options;
            options.readFirst = readFirst;
            options.anyChip = c.anyChip;
            // Replaces Run's default callback, returning the case's problem without recording
            // anything.
            if (readFirst) options.keep = [&](const ChipContents&) { return keepProblem; };
            SimPortFactory fresh{files};
            const ProgrammingOutcome outcome = RunProgramming(words, c.port, fresh, fresh.Clock(), observer, options);
            chip = fresh.Chip(c.port);
            EXPECT_EQ(outcome.status, c.status) << c.port << " " << outcome.message;
            EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
            // Neither program words nor the configuration word may have been written.
            EXPECT_EQ(chip->WordsWritten() + chip->ConfigurationWrites(), 0u) << c.port;
            EXPECT_FALSE(outcome.ChangedTheChip());
            ExpectLinesSafe();
        }
    }
    // Asked for, a chip without a PIC16F84A's device ID is written.
    keepProblem.clear();
    ProgrammingOptions any;
    any.anyChip = true;
    // With anyChip, the device ID refused above is programmed.
    EXPECT_EQ(Run("sim:device-id=0x3fff", any).status, ProgrammingStatus::Programmed);
}

// A first word of zero must not be taken for an absent chip: the run still programs it, backs up
// the zero, and rewrites only word 0.
TEST_F(ProgrammingRunTest, AChipWhoseFirstWordHoldsZeroStillAnswersAndIsProgrammed) {
    ASSERT_EQ(Run("sim").status, ProgrammingStatus::Programmed);
    chip->SetProgramWord(0, 0x0000);
    const ProgrammingOutcome outcome = Run("sim");
    EXPECT_EQ(outcome.status, ProgrammingStatus::Programmed) << outcome.message;
    EXPECT_EQ(chip->ProgramWord(0), table[0]);
    EXPECT_EQ(kept->words[0], 0x0000);
    EXPECT_EQ(outcome.wordsProgrammed, 1u);
}

TEST_F(ProgrammingRunTest, WordsBeyondFourteenBitsAreRefusedBeforeAnyPortOpens) {
    NoPorts none;
    // Word 17 is address 0x0011; a value with bits above the low fourteen is refused before any
    // port opens, as the empty asked list shows.
    words.program[17] = 0xFFFF;
    const ProgrammingOutcome outcome = RunProgramming(words, "COM1", none, ports.Clock(), observer);
    EXPECT_EQ(outcome.status, ProgrammingStatus::BadWords);
    EXPECT_NE(outcome.message.find("word 17 (address 0x0011) is 0xffff"), std::string::npos) << outcome.message;
    EXPECT_TRUE(none.asked.empty());
}

TEST_F(ProgrammingRunTest, NothingHappensWithoutAPort) {
    NoPorts none;
    const ProgrammingOutcome outcome = RunProgramming(words, "COM1", none, ports.Clock(), observer);
    EXPECT_EQ(outcome.status, ProgrammingStatus::PortError);
    EXPECT_EQ(outcome.message, "The port COM1 does not exist.");
    EXPECT_EQ(none.asked, std::vector<std::string>{"COM1"});
    // No sleep and no progress: the run ended at the failed open.
    EXPECT_EQ(ports.Clock().Sleeps(), 0u);
    EXPECT_TRUE(observer.progress.empty());
}

TEST_F(ProgrammingRunTest, AFailedPortOperationStopsTheRunWithTheLinesSafe) {
    long total = 0;  // operations of a whole run on a blank chip
    {
        SimPortFactory fresh{files};
        FailingPorts counting(fresh, -1);
        // With failAt -1, the factory only counts, so total is the operation count of a full run
        // on a blank chip and the late cases can be placed from its end.
        ASSERT_EQ(RunProgramming(words, "sim", counting, fresh.Clock(), observer).status, ProgrammingStatus::Programmed);
        total = counting.operations;
    }
    // Program mode takes operations 0 to 2; the first read starts at 3 with
    // a 19-operation command and the start clock, then SETRTS, CTS, CLRRTS
    // per data clock. The run ends with the configuration word's Begin
    // Programming (19 operations), its read back (65) and BREAK OFF.
    struct Case {
        long failAt;
        const char* where;
        bool configurationWritten;
    };
    const Case cases[] = {
        {2, "while entering program mode: the port could not switch the break on", false},
        {3 + 19 + 2 + 1, "while reading word 0 (address 0x0000): the port could not read CTS", false},
        {total - 1 - 65 - 10, "while programming the configuration word: the port could not", false},
        {total - 1 - 10, "while programming the configuration word: the port could not", true},
        {total - 1, "while leaving program mode: the port could not switch the break off", true},
    };
    for (const Case& c : cases) {
        SimPortFactory fresh{files};
        FailingPorts failing(fresh, c.failAt);
        const ProgrammingOutcome outcome = RunProgramming(words, "sim", failing, fresh.Clock(), observer);
        chip = fresh.Chip("sim");
        EXPECT_EQ(outcome.status, ProgrammingStatus::PortError) << c.where;
        EXPECT_NE(outcome.message.find(std::string("Programming on sim stopped ") + c.where), std::string::npos)
            << outcome.message;
        EXPECT_NE(outcome.message.find("Input/output error"), std::string::npos);
        // The configuration word holds its image value only when the failure came after Begin
        // Programming finished.
        EXPECT_EQ(chip->ConfigurationWord() == 0x3FF2, c.configurationWritten) << c.where;
        ExpectLinesSafe();
    }
}

TEST_F(ProgrammingRunTest, AnExceptionLeavesTheLinesSafeAndGoesOn) {
    // An exception from the observer on its fifth report must come out of RunProgramming, yet the
    // lines end safe and the configuration word stays untouched.
    observer.throwAfter = 5;
    ProgrammingOptions options;
    EXPECT_THROW(RunProgramming(words, "sim", ports, ports.Clock(), observer, options), std::runtime_error);
    chip = ports.Chip("sim");
    ExpectLinesSafe();
    EXPECT_EQ(chip->ConfigurationWord(), 0x3FFF);
}

TEST_F(ProgrammingRunTest, AStopRequestEndsTheRunAfterTheCurrentWord) {
    // While reading first: nothing was written.
    ProgrammingOptions options;
    // Three reading reports means the stop comes while reading, before any write.
    observer.stopAfter = 3;
    ProgrammingOutcome outcome = RunProgramming(words, "sim", ports, ports.Clock(), observer, options);
    chip = ports.Chip("sim");
    EXPECT_EQ(outcome.status, ProgrammingStatus::Interrupted);
    EXPECT_NE(outcome.message.find("while the chip was read before writing (3 of 1024 words read)"),
              std::string::npos)
        << outcome.message;
    EXPECT_NE(outcome.message.find("nothing was written to it"), std::string::npos) << outcome.message;
    EXPECT_EQ(chip->WordsWritten(), 0u);
    ExpectLinesSafe();

    // While writing: the chip holds part of the image, and the run says so.
    observer = {};
    // 1024 reading reports plus 3 writing ones, so words 0 to 2 are verified and word 3 is still
    // blank.
    observer.stopAfter = 1024 + 3;
    outcome = RunProgramming(words, "sim", ports, ports.Clock(), observer, options);
    EXPECT_EQ(outcome.status, ProgrammingStatus::Interrupted);
    EXPECT_EQ(outcome.wordsVerified, 3u);
    EXPECT_NE(outcome.message.find("after 3 of 1024 words"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find("only part of the image"), std::string::npos) << outcome.message;
    // The run stopped before reaching the configuration word, so it is still blank.
    EXPECT_EQ(chip->ConfigurationWord(), 0x3FFF);
    EXPECT_EQ(chip->ProgramWord(3), 0x3FFF);
    ExpectLinesSafe();
}

// Each record's data gives words low byte first, and record n holds words 8n to 8n + 7, as the
// edits below show.
TEST(WordTable, RecordsGiveWordsLowByteFirstInFileOrder) {
    HexImage image = testing::SampleTemplate();
    const WordTable before = BuildWordTable(image);
    // Record 0 and record 127 fill the ends of the table.
    EXPECT_EQ(before[0], 0x28B8);     // ":10000000B828..."
    EXPECT_EQ(before[7], 0x0000);
    // Records sit 45 characters apart, and data starts 9 characters into each; writing 8312 there
    // gives word 8 the value 0x1283, with low byte 83 first.
    std::copy_n("8312", 4, image.text.begin() + 45 + 9);  // word 0 of record 1
    // 28 characters further on is the last word of record 127, so aBcD gives 0xCDAB, which shows
    // mixed-case hex is read.
    std::copy_n("aBcD", 4, image.text.begin() + 127 * 45 + 9 + 28);
    const WordTable after = BuildWordTable(image);
    EXPECT_EQ(after[8], 0x1283);
    EXPECT_EQ(after[1023], 0xCDAB);
    // Every other word is unchanged, so each edit reached exactly one word.
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i != 8 && i != 1023) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
}

}  // namespace
}  // namespace trovik
