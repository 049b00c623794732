/*
 * Runs ProgramJob end to end against a simulated chip on a simulated port, with the job's files
 * held in memory. The fixture builds a word table from the sample template with a changed callsign
 * and beacon text and loads it, with a fixed configuration word, into each chip, so what the chip
 * held before a run is known. Tests stop runs at chosen progress reports, make a word or the
 * configuration word fail, remove the chip, give another device ID or fill the disk. They then
 * check the status, whether the chip was touched, and that any saved backup programs the chip back
 * to exactly what it held. A last test follows the projected end through progress reports on a
 * slow simulated adapter.
 */
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/program_job.h"
#include "image/hex_export.h"
#include "image/image_words.h"
#include "image/sample_template.h"
#include "sim/sim_ports.h"

namespace trovik {
namespace {

using testing::MemoryFiles;

// Stops after so many progress reports.
class StoppingObserver : public JobObserver {
public:
    // SIZE_MAX stands for never stopping, since no run reports that often.
    std::size_t stopAfter = SIZE_MAX;
    std::size_t reports = 0;
    void OnProgress(const JobProgress&) override { ++reports; }
    // Turns true once reports reaches stopAfter: with stopAfter 3, the first two reports leave it
    // false and it stays true from the third on.
    bool StopRequested() override { return reports >= stopAfter; }
};

// Files whose new files cannot be made, as on a full disk, though the
// folder takes them when asked beforehand.
class FullDisk : public MemoryFiles {
public:
    // Every new file fails with the disk's message and the second field false, whatever its path
    // or contents; reads and other calls stay MemoryFiles' own.
    NewFileResult CreateNewFile(const std::string& path, std::string_view, bool) override {
        return {path, {"No space left on device", false, {}}};
    }
};

// A tracker that holds firmware of its own (the sample with other
// settings) and a configuration word of its own.
class ProgramJobTest : public ::testing::Test {
protected:
    // The tracker's image comes from the same template with other settings, so its words differ
    // from what a default run writes and a restore shows up as a real change.
    ProgramJobTest() {
        files.files["TROVIK.HEX"] = testing::SampleTemplateText();
        TrackerSettings old;
        old.profiles[0].callsign = "OLD1";
        old.profiles[1].beaconText = "the tracker's own text";
        original = BuildWordTable(*BuildImageFromTemplate(files, old).image);
    }

    // Opening a port makes its chip, so the chip is looked up again after the open; a port already
    // opened keeps its chip and contents.
    std::shared_ptr<SimulatedChip> Chip(SimPortFactory& sim, const std::string& port) {
        if (!sim.Chip(port)) sim.Open(port);
        return sim.Chip(port);
    }

    // Writes the table word by word from address 0, then the configuration word, so every case
    // starts from the same known chip.
    void HoldOriginal(SimulatedChip& chip) {
        for (std::size_t i = 0; i < original.size(); ++i) chip.SetProgramWord(i, original[i]);
        chip.SetConfigurationWord(kOriginalConfiguration);
    }

    // Check runs first; a refused job returns its report without Run, so a refusal such as a taken
    // backup name comes back before the port is opened. The port reaches the job through the
    // image's settings.
    ProgramReport Program(FileAccess& on, SimPortFactory& sim, const std::string& port, ImageChoice image,
                          StoppingObserver& observer, BackupRequest backup = {}) {
        PortEnvironment environment(on);
        JobPlace place{on, environment, {&sim, &sim.Clock()}};
        image.settings.port = port;
        ProgramJob job(place, {image, {}, backup});
        if (!job.Check()) return job.Report();
        return job.Run(observer);
    }

    // Reads back as many words as the original table has, so the result compares directly with it.
    std::vector<std::uint16_t> Words(const SimulatedChip& chip) const {
        std::vector<std::uint16_t> words;
        for (std::size_t i = 0; i < original.size(); ++i) words.push_back(chip.ProgramWord(i));
        return words;
    }

    // The configuration word the chip holds before each run; the backup and the restore are both
    // checked against it.
    static constexpr std::uint16_t kOriginalConfiguration = 0x3F71;
    MemoryFiles files;
    WordTable original{};
};

// Each case gets fresh files and a fresh chip holding the original. Wherever a backup was saved,
// it is loaded back as an image and programmed onto the chip as the run left it. The chip must
// then hold the original words and configuration word again.
TEST_F(ProgramJobTest, EveryEndingLeavesABackupThatPutsBackWhatTheChipHeld) {
    struct Case {
        std::string name;
        std::string options;          // of the simulated port
        std::size_t stopAfter;        // progress reports, SIZE_MAX for none
        bool fullDisk;
        ProgrammingStatus status;
        bool wroteNothing;            // ended before the second pass
    };
    // The stop counts put the reading pass's reports first: stops at 3 and 1020 come before
    // anything is written, stops at 1024 + 2 and 1024 + 900 after writing has begun.
    const Case cases[] = {
        {"stopped while reading, early", "", 3, false, ProgrammingStatus::Interrupted, true},
        {"stopped while reading, late", "", 1020, false, ProgrammingStatus::Interrupted, true},
        {"stopped while writing, early", "", 1024 + 2, false, ProgrammingStatus::Interrupted, false},
        {"stopped while writing, late", "", 1024 + 900, false, ProgrammingStatus::Interrupted, false},
        {"a word that does not take", ",fail-at=12", SIZE_MAX, false, ProgrammingStatus::VerifyFailed, false},
        {"a configuration word that does not take", ",fail-at=config", SIZE_MAX, false,
         ProgrammingStatus::VerifyFailed, false},
        {"no chip", ",absent", SIZE_MAX, false, ProgrammingStatus::NoChip, true},
        {"another chip", ",device-id=0x1234", SIZE_MAX, false, ProgrammingStatus::WrongDevice, true},
        {"a full disk", "", SIZE_MAX, true, ProgrammingStatus::NotKept, true},
        {"a good run", "", SIZE_MAX, false, ProgrammingStatus::Programmed, false},
    };
    // Both file sets are copies of the fixture's files, so backups from one case never show up in
    // the next.
    for (const Case& c : cases) {
        FullDisk fullDisk;
        fullDisk.files = files.files;
        MemoryFiles healthy;
        healthy.files = files.files;
        // The job writes through on, and the simulator keeps its chip file in kept; both refer to
        // the same object, either the full disk or the healthy files.
        FileAccess& on = c.fullDisk ? static_cast<FileAccess&>(fullDisk) : healthy;
        MemoryFiles& kept = c.fullDisk ? fullDisk : healthy;
        SimPortFactory sim(kept);
        const std::string port = "sim:keep=chip.hex" + c.options;
        const auto chip = Chip(sim, port);
        // An absent chip is left empty, and its case checks only the status.
        if (c.options != ",absent") HoldOriginal(*chip);

        StoppingObserver observer;
        observer.stopAfter = c.stopAfter;
        const ProgramReport report = Program(on, sim, port, ImageChoice{}, observer);
        EXPECT_EQ(report.run.status, c.status) << c.name << ": " << report.problem;
        if (c.options == ",absent") continue;
        // A run that ended before its second pass must have written no program or configuration
        // word, and the chip still reads as the original.
        if (c.wroteNothing) {
            EXPECT_EQ(chip->WordsWritten() + chip->ConfigurationWrites(), 0u) << c.name;
            EXPECT_EQ(Words(*chip), std::vector<std::uint16_t>(original.begin(), original.end())) << c.name;
        }
        // A backup that cannot be saved ends the job before the chip is written; the problem text
        // carries both the disk's error and that the chip was not written.
        if (c.status == ProgrammingStatus::NotKept) {
            EXPECT_NE(report.problem.find("No space left on device"), std::string::npos) << report.problem;
            EXPECT_NE(report.problem.find("Nothing was written to the chip"), std::string::npos) << report.problem;
            continue;
        }
        // A saved backup and a record of what the chip held go together; either without the other
        // fails the case.
        const bool backupMade = report.backup && report.backup->kind == BackupOutcome::Kind::Saved;
        EXPECT_EQ(backupMade, report.run.held.has_value()) << c.name;
        if (!backupMade) continue;

        // The backup is the whole chip as it was, and puts it back.
        const std::string backupText = kept.files.at(report.backupPath);
        // The backup has exactly the template image's size and decodes to the original words, the
        // original configuration word and the simulator's device ID.
        ASSERT_EQ(backupText.size(), kTemplateImageSize) << c.name;
        const HexImage backup = *HexImageFromText(backupText, report.backupPath).image;
        EXPECT_EQ(BuildWordTable(backup), original) << c.name;
        EXPECT_EQ(ImageConfigurationWord(backup), kOriginalConfiguration) << c.name;
        EXPECT_EQ(ImageDeviceId(backup), SimulatedChip::kDeviceId) << c.name;

        SimPortFactory restoring(kept);  // the chip as the run left it, from its file
        // A new factory over the same files, so only the chip file links the restore to the run.
        const std::string keptPort = "sim:keep=chip.hex";
        StoppingObserver quiet;
        ImageChoice fromBackup;
        fromBackup.imagePath = report.backupPath;
        const ProgramReport restore =
            Program(kept, restoring, keptPort, fromBackup, quiet, {BackupRequest::Kind::None, {}, "."});
        EXPECT_EQ(restore.run.status, ProgrammingStatus::Programmed) << c.name << ": " << restore.problem;
        const auto restored = restoring.Chip(keptPort);
        EXPECT_EQ(Words(*restored), std::vector<std::uint16_t>(original.begin(), original.end())) << c.name;
        EXPECT_EQ(restored->ConfigurationWord(), kOriginalConfiguration) << c.name;
    }
}

// Two runs on one chip must leave backups at two different paths, each holding the original. A
// backup path given that already exists refuses the job before any word is written and keeps that
// file's contents.
TEST_F(ProgramJobTest, RunsAtOnceNeverShareABackupAndAGivenNameIsNeverReplaced) {
    SimPortFactory sim(files);
    const auto chip = Chip(sim, "sim");
    std::vector<std::string> paths;
    for (int run = 0; run < 2; ++run) {
        HoldOriginal(*chip);
        StoppingObserver observer;
        const ProgramReport report = Program(files, sim, "sim", ImageChoice{}, observer);
        ASSERT_EQ(report.run.status, ProgrammingStatus::Programmed) << report.problem;
        paths.push_back(report.backupPath);
    }
    // Both runs see the same template and the same chip contents, so only the naming can keep the
    // two backups apart.
    EXPECT_NE(paths[0], paths[1]);
    for (const std::string& path : paths)
        EXPECT_EQ(BuildWordTable(*HexImageFromText(files.files.at(path), path).image), original) << path;

    // A name given that is taken: refused before the port opens; the file
    // stays, nothing is written.
    files.files["keep.hex"] = "mine";
    HoldOriginal(*chip);
    const std::size_t writes = chip->WordsWritten();
    StoppingObserver observer;
    const ProgramReport refused =
        Program(files, sim, "sim", ImageChoice{}, observer, {BackupRequest::Kind::AtPath, "keep.hex", "."});
    // The refusal comes from Check, so Run never starts and the chip's write count stays where it
    // was.
    EXPECT_EQ(refused.refusal, ProgramReport::Refusal::BackupPlace);
    EXPECT_EQ(files.files["keep.hex"], "mine");
    EXPECT_EQ(chip->WordsWritten(), writes);
}

// On a slow adapter the time left says from the start about how long the
// run takes, and never grows by more than a few percent as it goes.
TEST_F(ProgramJobTest, TheTimeLeftHoldsOnASlowAdapter) {
    // Turns each report into a projected end: the simulated clock's now plus the time left.
    // Reports without a time left add nothing.
    class ClockedObserver : public JobObserver {
    public:
        explicit ClockedObserver(const Sleeper& clock) : clock_(clock) {}
        std::vector<double> projectedEnds;  // seconds: the time now and the time left
        void OnProgress(const JobProgress& progress) override {
            if (progress.left)
                projectedEnds.push_back(std::chrono::duration<double>(clock_.Now() + *progress.left).count());
        }

    private:
        const Sleeper& clock_;
    };
    // Runs on a blank chip and on one holding the original; each must keep to its first estimate.
    for (const bool blank : {true, false}) {
        const std::string port = "sim:usb=cached";
        PortEnvironment environment(files);
        // Opening the port first makes the chip, so it can be filled before the job opens the same
        // port.
        environment.Ports().Open(port);  // makes the chip, to fill it first
        if (!blank) HoldOriginal(*environment.Chip(port));
        ClockedObserver observer(environment.Clock());
        JobPlace place{files, environment};
        ImageChoice image;
        image.settings.port = port;
        // The second part of the request names the port with a 2000 µs duration; the estimate has
        // to hold under it from the first report.
        ProgramJob job(place, {image, {port, {}, {}, std::chrono::microseconds(2000)}, {}});
        ASSERT_TRUE(job.Check()) << job.Report().problem;
        ASSERT_EQ(job.Run(observer).run.status, ProgrammingStatus::Programmed) << job.Report().problem;
        ASSERT_FALSE(observer.projectedEnds.empty());
        // No later projection may pass the first by more than 3%: with a first projection of 400
        // s, none may go past 412 s.
        const double first = observer.projectedEnds.front();
        double latest = first;
        for (const double end : observer.projectedEnds) latest = std::max(latest, end);
        EXPECT_LE(latest, first * 1.03) << (blank ? "blank" : "reconfigured");
        // The clock's reading at the end is on the same scale as the projections, so the run must
        // also finish by the first estimate plus 3%.
        const double took = std::chrono::duration<double>(environment.Clock().Now()).count();
        EXPECT_LE(took, first * 1.03) << (blank ? "blank" : "reconfigured");
    }
}

}  // namespace
}  // namespace trovik
