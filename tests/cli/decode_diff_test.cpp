/*
 * Checks that settings read back from an image by decode export to the same bytes, and that diff
 * compares settings files and images. Two property tests draw settings with RandomSettings, patch
 * them into the sample template, decode the image, write and reload the result as a settings file
 * with ThroughSettingsFile, and compare the re-patched image byte for byte. The other tests run
 * the built trovik-cli in a CliFolder of their own and check the exact output, error text and exit
 * code: 0 for success or no differences, 1 for differences, 2 for usage or value errors, 3 for
 * file problems.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings_file/settings_file.h"
#include "cli_runner.h"
#include "image/settings_decode.h"
#include "image/image_words.h"
#include "image/sample_template.h"

namespace trovik {
namespace {

using testing::CliFolder;

// Settings of the class that must survive decode and export unchanged:
// callsigns and path names of A-Z and 0-9, SSIDs 0 to 15, printable ASCII
// beacon texts, every number in its accepted range.
class RandomSettings {
public:
    // A fixed seed draws the same settings on every run, so a failing round fails again at the
    // same number.
    explicit RandomSettings(unsigned seed) : random_(seed) {}

    // Starts from default TrackerSettings and redraws every profile field plus both TX delays; the
    // other shared settings, such as the port, keep their defaults.
    TrackerSettings Next() {
        TrackerSettings s;
        for (auto& p : s.profiles) {
            p.callsign = Name(1, 6);
            p.ssid = static_cast<std::uint8_t>(Pick(0, 15));
            p.path = Path();
            p.autoIntervalSecs = Pick(10, 2550);
            p.manualIntervalSecs = Pick(10, 2550);
            p.beaconEvery = Pick(1, 255);
            p.quietTimeSecs = Pick(0, 255);
            p.slowSpeedFactor = Pick(1, 255);
            // Each of the two icon digits comes from its own Index call over this 22-character
            // set.
            const std::string hex = "0123456789abcdefABCDEF";
            p.iconCode = {hex[Index(hex)], hex[Index(hex)]};
            p.useAltIconTable = Pick(0, 1);
            p.messageCode = Pick(0, 7);
            p.beaconText.clear();
            // The length is drawn from 0 to 50, so empty texts are covered too.
            for (int i = Pick(0, 50); i > 0; --i) p.beaconText += static_cast<char>(Pick(0x20, 0x7E));
        }
        // Both delays span 35 to 1700, the same limits export's refusal message names.
        s.autoTxDelayMs = Pick(35, 1700);
        s.manualTxDelayMs = Pick(35, 1700);
        return s;
    }

private:
    std::mt19937 random_;

    // Both ends are included; a fresh distribution on each call still draws from the one engine.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    // Gives 0 to size-1; callers pass only the non-empty constants in this class.
    std::size_t Index(const std::string& s) { return static_cast<std::size_t>(Pick(0, static_cast<int>(s.size()) - 1)); }
    std::string Name(int shortest, int longest) {
        static const std::string alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string n;
        // The length is drawn first, then each character from A-Z and 0-9.
        for (int i = Pick(shortest, longest); i > 0; --i) n += alnum[Index(alnum)];
        return n;
    }
    // Up to three elements, each with an optional SSID, within the box's
    // 27 characters.
    std::string Path() {
        // Redraws until the text fits: three six-character names, each with "-15", plus two commas
        // make 3 × 9 + 2 = 29 characters, so some draws are over 27 and are thrown away.
        for (;;) {
            std::string p;
            // Zero elements may be drawn, which gives an empty path.
            for (int i = Pick(0, 3), k = 0; k < i; ++k) {
                if (k > 0) p += ',';
                p += Name(1, 6);
                if (Pick(0, 1)) p += "-" + std::to_string(Pick(0, 15));
            }
            if (p.size() <= 27) return p;
        }
    }
};

// What `decode` writes and `export --settings` reads, without the processes.
TrackerSettings ThroughSettingsFile(const HexImage& image) {
    const DecodedSettings decoded = DecodeSettingsBlock(image);
    std::vector<SettingsFileNote> notes;
    // Each decode note is tied to its field (id and profile) through FindField, so the file
    // written carries it as a settings-file note.
    for (const auto& note : decoded.notes) notes.push_back({&FindField(note.field, note.profile), note.text});
    // The false asks for a file without explanatory comments.
    const std::string text = WriteSettingsFile(decoded.settings, false, notes);
    // No --set overrides are given; "decoded.toml" is only the name that error messages use.
    const SettingsLoadResult loaded = LoadSettings(text, "decoded.toml", {});
    // On a load failure the error and the whole text are shown, and default settings come back so
    // that the caller's comparison fails instead of dereferencing nothing.
    EXPECT_TRUE(loaded.settings) << loaded.error << "\n" << text;
    return loaded.settings.value_or(TrackerSettings());
}

TEST(DecodeRoundTrip, RandomSettingsExportBackToTheSameBytes) {
    const HexImage sample = testing::SampleTemplate();
    RandomSettings random(20261211);
    // Each round must give back the very image, and every note decode makes on settings of this
    // class must be a remark, not a report of something lost.
    for (int round = 0; round < 2000; ++round) {
        const TrackerSettings settings = random.Next();
        const HexImage image = BuildPatchedImage(sample, settings);
        ASSERT_EQ(BuildPatchedImage(sample, ThroughSettingsFile(image)), image)
            << "paths \"" << settings.profiles[0].path << "\" and \"" << settings.profiles[1].path << "\"";
        for (const auto& note : DecodeSettingsBlock(image).notes) ASSERT_TRUE(note.remark) << note.text;
    }
}

// A beacon text with a NUL in it (only a settings file can give one) is
// carried back up to the NUL; the rest is noted, never dropped in silence.
TEST(DecodeRoundTrip, TextsWithANulComeBackExactlyOrNoted) {
    const HexImage sample = testing::SampleTemplate();
    RandomSettings random(20261212);
    // A second generator chooses the NULs, so the settings drawn from the seed stay the same
    // whether or not a NUL is placed.
    std::mt19937 pick(7);
    for (int round = 0; round < 500; ++round) {
        TrackerSettings settings = random.Next();
        // About one non-empty text in three (pick() % 3 == 0) gets one NUL at a random position,
        // which may be the first.
        for (auto& profile : settings.profiles)
            if (!profile.beaconText.empty() && pick() % 3 == 0)
                profile.beaconText[pick() % profile.beaconText.size()] = '\0';
        const HexImage image = BuildPatchedImage(sample, settings);
        const DecodedSettings decoded = DecodeSettingsBlock(image);
        for (int p = 0; p < 2; ++p) {
            const std::string& text = settings.profiles[static_cast<std::size_t>(p)].beaconText;
            // The text up to the first NUL, e.g. "AB\0C" gives "AB".
            const std::string shown = text.substr(0, text.find('\0'));
            EXPECT_EQ(decoded.settings.profiles[static_cast<std::size_t>(p)].beaconText, shown);
            // True when a non-NUL byte follows the first NUL: "AB\0C" is noted, "AB\0" and
            // "AB\0\0" are not, as only NULs follow.
            const bool restAfterNul = text.find_first_not_of('\0', shown.size()) != std::string::npos;
            bool noted = false;
            for (const auto& note : decoded.notes)
                noted |= note.field == FieldId::BeaconText && note.profile == p && !note.remark;
            EXPECT_EQ(noted, restAfterNul) << round;
        }
        // Where nothing is noted, export gives back the very image.
        bool anyNote = false;
        for (const auto& note : decoded.notes) anyNote |= !note.remark;
        // A round with a real note may not export to the same bytes, so the round trip is checked
        // only without one.
        if (!anyNote) {
            ASSERT_EQ(BuildPatchedImage(sample, ThroughSettingsFile(image)), image) << round;
        }
    }
}

TEST(DecodeCli, DecodedDefaultsExportToTheSameImage) {
    // Export writes OUTPUT.HEX, decode --output writes the settings to back.toml, decode without
    // --output must print the same text, and exporting back.toml must give OUTPUT.HEX again byte
    // for byte.
    CliFolder f;
    f.CopySampleTemplate();
    ASSERT_EQ(f.Run({"export"}).exitCode, 0);
    auto r = f.Run({"decode", "OUTPUT.HEX", "--output", "back.toml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Settings saved as back.toml.\n");
    EXPECT_EQ(r.err, "");
    const std::string toml = f.Read("back.toml");
    EXPECT_NE(toml.find("callsign = \"MYCALL\""), std::string::npos);
    EXPECT_NE(toml.find("manualTxDelayMs = 35"), std::string::npos);
    EXPECT_NE(toml.find("beaconText = \"Configuration 2 Beacon Text\""), std::string::npos);
    EXPECT_EQ(f.Run({"decode", "OUTPUT.HEX"}).out, toml);

    ASSERT_EQ(f.Run({"export", "--settings", "back.toml", "--output", "again.hex"}).exitCode, 0);
    EXPECT_EQ(f.Read("again.hex"), f.Read("OUTPUT.HEX"));
}

TEST(DecodeCli, SaysWhatCannotBeCarriedBack) {
    CliFolder f;
    f.CopySampleTemplate();
    // Ä is stored as ff, as any character of code 0x80 or above is.
    ASSERT_EQ(f.Run({"export", "--set", "configuration2.callsign=NÄ"}).exitCode, 0);
    // Decode still exits with 0; the stored byte appears as "¿", a "# Note:" line says so, and
    // standard error counts the settings not read back exactly.
    const auto r = f.Run({"decode", "OUTPUT.HEX"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("# Note: Character 2 was stored as ff"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("callsign = \"N¿\""), std::string::npos);
    EXPECT_EQ(r.err, "trovik-cli: note: 1 setting is not read back exactly; see the '# Note:' lines.\n");
}

TEST(DecodeCli, FileProblemsExitWithThree) {
    CliFolder f;
    auto r = f.Run({"decode", "missing.hex"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "trovik-cli: cannot read missing.hex: No such file or directory.\n");
    // One unfinished record: the file is read but is refused as not having the template's
    // geometry, again with 3.
    f.Write("short.hex", ":10000000");
    r = f.Run({"decode", "short.hex"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("short.hex is not an image in the template's geometry"), std::string::npos);
    // A missing file name is a usage error, 2.
    EXPECT_EQ(f.Run({"decode"}).exitCode, 2);
}

TEST(DiffCli, TwoSettingsFilesFieldByFieldAndConfigurationByConfiguration) {
    CliFolder f;
    f.Write("a.toml", "autoTxDelayMs = 300\n[configuration2]\nssid = 4\n");
    f.Write("b.toml", "autoTxDelayMs = 500\ncomPortIndex = 2\n[configuration1]\npath = \"WIDE2-2\"\n");
    // Keys missing from a file take the defaults, so a.toml's unset path shows as
    // "RELAY,WIDE,WIDE" and b.toml's unset SSID as 1; differences are grouped as shared, then by
    // configuration, and any difference exits with 1.
    auto r = f.Run({"diff", "a.toml", "b.toml"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out,
              "A: a.toml (settings file)\n"
              "B: b.toml (settings file)\n"
              "Shared settings:\n"
              "  autoTxDelayMs: A 300, B 500\n"
              "  comPortIndex: A 0, B 2\n"
              "Configuration 1:\n"
              "  path: A \"RELAY,WIDE,WIDE\", B \"WIDE2-2\"\n"
              "Configuration 2:\n"
              "  ssid: A 4, B 1\n");
    // A file against itself exits with 0 and says only "No differences.".
    r = f.Run({"diff", "a.toml", "a.toml"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "A: a.toml (settings file)\nB: a.toml (settings file)\nNo differences.\n");
    // The port by name is a setting too.
    f.Write("c.toml", "autoTxDelayMs = 300\nport = \"/dev/ttyUSB0\"\n[configuration2]\nssid = 4\n");
    r = f.Run({"diff", "a.toml", "c.toml"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "A: a.toml (settings file)\nB: c.toml (settings file)\nShared settings:\n"
                     "  port: A none, B \"/dev/ttyUSB0\"\n");
}

TEST(DiffCli, ImagesAgainstSettingsAndEachOther) {
    CliFolder f;
    f.CopySampleTemplate();
    ASSERT_EQ(f.Run({"export"}).exitCode, 0);
    // 300 ms and 295 ms are the same 44 units; the port is not in an image.
    f.Write("same.toml", "autoTxDelayMs = 295\ncomPortIndex = 5\n");
    // 295 ms matches the stored value, and comPortIndex is left out since an image holds no port,
    // so this exits with 0.
    auto r = f.Run({"diff", "OUTPUT.HEX", "same.toml"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("No differences."), std::string::npos);
    // As typed they differ, and diff says that it is only the rounding.
    f.Write("typed.toml", "autoTxDelayMs = 300\n");
    r = f.Run({"diff", "OUTPUT.HEX", "typed.toml"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "A: OUTPUT.HEX (image)\nB: typed.toml (settings file)\n"
                     "The same once stored (the tracker holds them alike):\n  autoTxDelayMs: A 295, B 300\n"
                     "No differences.\n");

    // The sample template holds the defaults with empty beacon texts.
    r = f.Run({"diff", "TROVIK.HEX", "OUTPUT.HEX"});
    // The two images differ only in their beacon texts, so 1 is returned and every one of the 849
    // program words outside the block matches.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "A: TROVIK.HEX (image)\n"
              "B: OUTPUT.HEX (image)\n"
              "Configuration 1:\n"
              "  beaconText: A \"\", B \"Configuration 1 Beacon Text\"\n"
              "Configuration 2:\n"
              "  beaconText: A \"\", B \"Configuration 2 Beacon Text\"\n"
              "Program words outside the configuration block that differ: 0 of 849 (the same firmware).\n");

    // Another firmware: a word outside the block, and a high byte inside it.
    WordTable words = BuildWordTable(*HexImageFromText(f.Read("OUTPUT.HEX"), "x").image);
    words[800] ^= 1;
    words[16] ^= 0x100;
    f.Write("other.hex", std::string(ImageFromWords(words, 0x3FF2).View()));
    r = f.Run({"diff", "OUTPUT.HEX", "other.hex"});
    EXPECT_EQ(r.exitCode, 1);
    // Diff reports the changed block word as changing no setting and the changed program word as
    // another firmware, and exits with 1.
    EXPECT_EQ(r.out,
              "A: OUTPUT.HEX (image)\n"
              "B: other.hex (image)\n"
              "1 word of the configuration block differs without changing a setting (high bytes, word 133, "
              "bytes after a beacon text's end or unused addresses).\n"
              "Program words outside the configuration block that differ: 1 of 849 (another firmware).\n");
}

TEST(DiffCli, ProblemsExitWithTwoOrThree) {
    CliFolder f;
    f.Write("a.toml", "");
    f.Write("bad.toml", "[configuration1]\nssid = 99\n");
    // An SSID of 99 in a file exits with 2 and the field's own message.
    auto r = f.Run({"diff", "a.toml", "bad.toml"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "trovik-cli: configuration1.ssid: Please enter an integer between 0 and 15.\n");
    f.Write("bad.hex", ":1000000000");
    // A malformed image, a missing file and a single argument exit with 3, 3 and 2.
    EXPECT_EQ(f.Run({"diff", "bad.hex", "a.toml"}).exitCode, 3);
    EXPECT_EQ(f.Run({"diff", "a.toml", "missing"}).exitCode, 3);
    EXPECT_EQ(f.Run({"diff", "a.toml"}).exitCode, 2);
}

}  // namespace
}  // namespace trovik
