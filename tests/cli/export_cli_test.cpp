/*
 * Runs trovik-cli export, defaults, program and verify through CliFolder and calls LoadSettings
 * directly, checking written bytes, messages and exit codes. The default export must match a
 * stored golden image; other tests read single bytes from the written Intel HEX text through a
 * small offset formula. Each refused value or malformed file must exit with 2 and leave any
 * earlier OUTPUT.HEX untouched, while unreadable templates and unwritable outputs exit with 3.
 * Names and texts beyond ASCII are checked in file paths and in the image, where texts land as
 * Latin-1.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "settings_file/settings_file.h"
#include "cli_runner.h"
#include "support/refused_values.h"

namespace trovik {
namespace {

using testing::CliFolder;
using testing::PathFromUtf8;

const std::string kGolden = TROVIK_TEST_DATA "/default_output.hex";

std::string Golden() {
    // The folder is used only for Read: kGolden is a whole path, so dir_ / kGolden yields kGolden
    // itself.
    CliFolder f;
    return f.Read(kGolden);
}

TEST(ExportCli, DefaultsGiveTheGoldenImageThatObjcopyAndSrecCatAccept) {
    CliFolder f;
    f.CopySampleTemplate();
    const auto r = f.Run({"export"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Hex file saved as OUTPUT.HEX.\n");
    // The defaults' 300 ms TX delay is the only thing noted.
    EXPECT_EQ(r.err, testing::kDefaultTxDelayNote);
    EXPECT_EQ(f.Read("OUTPUT.HEX"), Golden());
    // A TX delay the tracker holds as typed is not noted.
    EXPECT_EQ(f.Run({"export", "--set", "autoTxDelayMs=295", "--output", "exact.hex"}).err, "");
    // Both the new image and the sample template must pass the tools; on Windows this checks
    // nothing.
    f.ExpectHexToolsAccept("OUTPUT.HEX");
    f.ExpectHexToolsAccept("TROVIK.HEX");
}

// What the tracker cannot carry is refused with the window's message, and
// nothing is written.
TEST(ExportCli, RefusesWhatTheTrackerCannotCarry) {
    CliFolder f;
    f.CopySampleTemplate();
    // No run here may succeed, so OUTPUT.HEX must still be absent after each refused value, and
    // each message is "trovik-cli: ", the key, and the value's own message.
    for (const testing::RefusedValue& c : testing::kRefusedValues) {
        const auto r = f.Run({"export", "--set", std::string(c.key) + "=" + std::string(c.text)});
        EXPECT_EQ(r.exitCode, 2) << c.key << ": " << r.err;
        EXPECT_EQ(r.err, "trovik-cli: " + std::string(c.key) + ": " + std::string(c.message) + "\n");
        EXPECT_FALSE(f.Exists("OUTPUT.HEX"));
    }
}

TEST(ExportCli, SettingsFileAndOverrides) {
    CliFolder f;
    f.CopySampleTemplate("fw.hex");
    // The delay is a quoted number with spaces and a leading zero, the callsign and path are in
    // lowercase, the message code is a name, and the beacon text is UTF-8.
    f.Write("s.toml",
            "autoTxDelayMs = \" 00670 \"\n"
            "[configuration1]\ncallsign = \"n0call\"\npath = \"wide1-1,wide2-12\"\nmessageCode = \"Emergency\"\n"
            "useAltIconTable = true\nbeaconText = \"caf\xC3\xA9 \xC2\xB0\"\n"
            "[configuration2]\nssid = 9\n");
    auto r = f.Run({"export", "--settings", "s.toml", "--set", "configuration2.iconCode=4a", "--template",
                    "fw.hex", "--output", "my.hex"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Hex file saved as my.hex.\n");
    const std::string image = f.Read("my.hex");
    // The output has the template's size of 5801 bytes.
    ASSERT_EQ(image.size(), 5801u);
    // Each line holds eight words, 45 characters a line, data beginning 9 characters in and four
    // hex digits a word, low byte first; word 9 is at 45 × 1 + 9 + 4 × 1 = 58.
    auto low = [&](std::size_t word) { return image.substr(45 * (word / 8) + 9 + 4 * (word % 8), 2); };
    EXPECT_EQ(low(9) + low(10), "9c60");    // N0
    EXPECT_EQ(low(22), "62");               // WIDE1-1
    EXPECT_EQ(low(29), "79");               // WIDE2-12, last: 0x78 + 1
    EXPECT_EQ(low(43), "72");               // SSID 9
    EXPECT_EQ(low(65), "63");               // 670 ms
    // Character 463 is 45 × 10 + 9 + 4 × 1, the first digit of word 81's low byte.
    EXPECT_EQ(image.substr(463, 1), "0");   // Emergency
    EXPECT_EQ(low(78), "5C");
    EXPECT_EQ(low(79), "4a");
    EXPECT_EQ(low(83) + low(86) + low(87) + low(88), "63e920b0");  // "café °", in Latin-1
    f.ExpectHexToolsAccept("my.hex");

    // Unchanged settings, unchanged bytes.
    r = f.Run({"export", "--settings", "s.toml", "--set", "configuration2.iconCode=4a", "--template",
               "fw.hex", "--output", "again.hex"});
    // The same inputs must give the same bytes a second time.
    EXPECT_EQ(f.Read("again.hex"), image);
}

// args go after "export --settings s.toml", toml is that file's text, and error is the message
// expected after "trovik-cli: ".
struct Rejection {
    std::vector<std::string> args;
    std::string toml;
    std::string error;
};

// Lets gtest show a case by its expected error rather than as raw bytes.
void PrintTo(const Rejection& r, std::ostream* os) { *os << r.error; }

class ExportRejectionTest : public ::testing::TestWithParam<Rejection> {};

TEST_P(ExportRejectionTest, ReportsAndLeavesTheOutputAlone) {
    CliFolder f;
    f.CopySampleTemplate();
    // An earlier output must survive a refused export unchanged.
    f.Write("OUTPUT.HEX", "earlier output");
    f.Write("s.toml", GetParam().toml);
    std::vector<std::string> args = {"export", "--settings", "s.toml"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const auto r = f.Run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trovik-cli: " + GetParam().error + "\n");
    EXPECT_EQ(f.Read("OUTPUT.HEX"), "earlier output");
}

// When several --set values are wrong, only one message is given, autoTxDelayMs's here. Range
// errors name the key alone, while errors in the file's type or structure begin with "s.toml:".
// The same key gets different limits by source: an SSID in a file is read against 0 to 255, one
// given with --set against 0 to 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRejectionTest,
    ::testing::Values(
        Rejection{{"--set", "configuration2.ssid=16"}, "", "configuration2.ssid: Please enter an integer between 0 and 15."},
        Rejection{{"--set", "configuration1.ssid=300", "--set", "configuration2.ssid=x", "--set", "autoTxDelayMs=20"}, "",
                  "autoTxDelayMs: Please enter an integer between 35 and 1700."},
        Rejection{{}, "[configuration1]\nbeaconEvery = \"4x\"\n", "configuration1.beaconEvery: Please enter an integer."},
        Rejection{{}, "[configuration2]\nssid = -1\n", "configuration2.ssid: Please enter an integer between 0 and 255."},
        Rejection{{}, "[configuration1]\nquietTimeSecs = 99999999999\n",
                  "configuration1.quietTimeSecs: Please enter an integer between 0 and 255."},
        Rejection{{}, "[configuration1]\ncallsign = \"TOOLONG\"\n", "configuration1.callsign: Please enter no more than 6 characters."},
        Rejection{{}, "[configuration2]\niconCode = \"3\"\n",
                  "configuration2.iconCode: Please enter the icon number as two hexadecimal digits."},
        Rejection{{}, "[configuration1]\nfoo = 1\n", "s.toml: unknown key 'configuration1.foo'"},
        Rejection{{}, "callsign = \"X\"\n", "s.toml: unknown key 'callsign'"},
        Rejection{{}, "[extra]\n", "s.toml: unknown table [extra]"},
        Rejection{{}, "[configuration1]\nssid = 1.5\n",
                  "s.toml: configuration1.ssid: expected an integer or a string, not a floating-point number"},
        Rejection{{}, "[configuration1]\ncallsign = 5\n", "s.toml: configuration1.callsign: expected a string, not an integer"},
        Rejection{{}, "[configuration1]\nuseAltIconTable = 2\n", "s.toml: configuration1.useAltIconTable: expected true, false, 0 or 1"},
        Rejection{{}, "[configuration1]\nmessageCode = \"Lunch\"\n",
                  "s.toml: configuration1.messageCode: expected 0 to 7 or one of \"Off Duty\", \"En Route\", \"In Service\", "
                  "\"Returning\", \"Committed\", \"Special\", \"Priorty\" (or \"Priority\"), \"Emergency\""},
        // The port's index is a number like any other, up to the list's end.
        Rejection{{"--set", "comPortIndex=8"}, "", "--set comPortIndex: Please enter an integer between 0 and 7."},
        Rejection{{}, "comPortIndex = 4294967296\n", "s.toml: comPortIndex: Please enter an integer between 0 and 7."},
        Rejection{{}, "comPortIndex = \"3x\"\n", "s.toml: comPortIndex: Please enter an integer between 0 and 7."},
        Rejection{{"--set", "comPortIndex=x"}, "", "--set comPortIndex: Please enter an integer between 0 and 7."},
        // A number given with --set is told the setting's own limits, not
        // the box's: a settings file is read as the window reads its boxes.
        Rejection{{"--set", "configuration1.ssid=abc"}, "", "configuration1.ssid: Please enter an integer between 0 and 15."},
        Rejection{{"--set", "configuration2.ssid=300"}, "", "configuration2.ssid: Please enter an integer between 0 and 15."},
        Rejection{{"--set", "configuration1.beaconEvery=4x"}, "",
                  "configuration1.beaconEvery: Please enter an integer between 1 and 255."},
        Rejection{{}, "[configuration2]\nssid = \"abc\"\n", "configuration2.ssid: Please enter an integer between 0 and 255."},
        Rejection{{}, "ssid = \n", "s.toml:1:8: Error while parsing key-value pair: expected value, saw '\\n'"},
        Rejection{{"--set", "nope=1"}, "", "--set: unknown key 'nope'; 'trovik-cli defaults' lists the keys"},
        Rejection{{"--set", "callsign=X"}, "",
                  "--set: unknown key 'callsign'; did you mean configuration1.callsign or configuration2.callsign?"},
        Rejection{{"--set", "configuration2.calsign=X"}, "",
                  "--set: unknown key 'configuration2.calsign'; did you mean configuration2.callsign?"},
        Rejection{{"--set", "autoTxDelay=40"}, "", "--set: unknown key 'autoTxDelay'; did you mean autoTxDelayMs?"},
        Rejection{{"--set", "configuration1.ssid"}, "", "--set configuration1.ssid: expected KEY=VALUE"}));

TEST(SettingsFile, ToolChoicesAreReadAsBoxNumbersAndPriorityMeansTheListsEntry) {
    // Leading or trailing blanks and a plus sign are accepted; each text gives 3.
    for (const char* text : {" 3", "3 ", "+3", "\t3"}) {
        const auto loaded = LoadSettings("", "s.toml", {std::string("comPortIndex=") + text});
        ASSERT_TRUE(loaded.settings) << loaded.error;
        EXPECT_EQ(loaded.settings->comPortIndex, 3) << text;
    }
    const auto loaded = LoadSettings("[configuration1]\nmessageCode = \"Priority\"\nshownProfile = 1\n", "s.toml",
                                          {"configuration2.messageCode=priority"});
    // shownProfile belongs to no configuration.
    EXPECT_FALSE(loaded.settings);
    // The same at the top level, given as the string "1", is accepted.
    const auto priority = LoadSettings("shownProfile = \"1\"\n[configuration1]\nmessageCode = \"Priority\"\n",
                                            "s.toml", {"configuration2.messageCode=priority"});
    ASSERT_TRUE(priority.settings) << priority.error;
    // "Priority" is the seventh name in the list, after 0 to 5, so it is 6; --set matches it in
    // lowercase too.
    EXPECT_EQ(priority.settings->profiles[0].messageCode, 6);
    EXPECT_EQ(priority.settings->profiles[1].messageCode, 6);
    EXPECT_EQ(priority.settings->shownProfile, 1);
}

// An image made earlier as the template: its longer beacon text's rest
// would follow a shorter new one, and export says so.
TEST(ExportCli, SaysWhenAnEarlierTextsRestFollowsTheBeaconText) {
    CliFolder f;
    f.CopySampleTemplate();
    // old.hex holds "Hello world"; using it as the template for "Hi" leaves its rest, "llo world",
    // after the new text.
    ASSERT_EQ(f.Run({"export", "--set", "configuration2.beaconText=Hello world", "--output", "old.hex"}).exitCode, 0);
    auto r = f.Run({"export", "--template", "old.hex", "--set", "configuration2.beaconText=Hi"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Hex file saved as OUTPUT.HEX.\n");
    // The run still succeeds; the note comes first, then the usual TX delay note.
    EXPECT_EQ(r.err, std::string("trovik-cli: note: Configuration 2's beacon text is followed in the image by \"llo world\", which "
                     "the template held there: the tracker sends it after the text. Use a template whose beacon texts "
                     "are empty, such as the tracker's own firmware, to leave it out.\n") +
                         testing::kDefaultTxDelayNote);
    // The sample template's texts are empty: nothing to say.
    r = f.Run({"export", "--set", "configuration2.beaconText=Hi"});
    EXPECT_EQ(r.err, testing::kDefaultTxDelayNote);
}

// A port by name goes through a settings file and back, and program and
// verify use it when --port does not name another.
TEST(SettingsFile, APortByNameIsKeptAndUsed) {
    TrackerSettings settings;
    // A name with slashes and quotes must survive being written and read back, with and without
    // comments.
    settings.port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5\"0\"-if00-port0";
    for (bool comments : {true, false}) {
        const auto loaded = LoadSettings(WriteSettingsFile(settings, comments), "s.toml", {});
        ASSERT_TRUE(loaded.settings) << loaded.error;
        EXPECT_EQ(loaded.settings->port, settings.port);
    }
    // The default port is empty.
    EXPECT_EQ(LoadSettings(WriteSettingsFile(TrackerSettings(), true), "s.toml", {}).settings->port, "");
    EXPECT_EQ(LoadSettings("port = 5\n", "s.toml", {}).error, "s.toml: port: expected a string, not an integer");
    // ChosenPort takes the port from the settings when one is set there.
    EXPECT_EQ(ChosenPort(*LoadSettings("", "s", {"port=COM12"}).settings).name, "COM12");
    // A name a settings file could not hold is refused rather than written
    // into a file that no longer loads.
    for (const char* name : {"port=/dev/tty\xffUSB0", "port=\xc0\xaf", "port=\xed\xa0\x80", "port=A\xe2\x82"})
        EXPECT_EQ(LoadSettings("", "s", {name}).error, "--set port: expected UTF-8 text (--port takes any name)") << name;
    // Valid UTF-8 is kept byte for byte.
    EXPECT_EQ(LoadSettings("", "s", {"port=/dev/serial/by-id/usb-\xc3\xa9t\xc3\xa9"}).settings->port,
              "/dev/serial/by-id/usb-\xc3\xa9t\xc3\xa9");
    // Nor does any other value turn into question marks unsaid.
    EXPECT_EQ(LoadSettings("", "s", {"configuration1.beaconText=Caf\xe9"}).error,
              "--set configuration1.beaconText: expected UTF-8 text (is the terminal set to another encoding?)");

    CliFolder f;
    f.CopySampleTemplate();
    f.Write("s.toml", "comPortIndex = 3\nport = \"sim:absent\"\n");
    // The port comes from the settings file; no chip answers there, so program exits with 4.
    const auto r = f.Run({"program", "--settings", "s.toml"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("No chip answered on sim:absent"), std::string::npos) << r.err;
    // With --port naming another port, verify also exits with 4.
    EXPECT_EQ(f.Run({"verify", "--settings", "s.toml", "--port", "sim:image=TROVIK.HEX"}).exitCode, 4);
}

TEST(ExportCli, TemplateAndOutputProblems) {
    CliFolder f;
    auto r = f.Run({"export"});
    // A missing template exits with 3 and writes nothing.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "trovik-cli: The template TROVIK.HEX cannot be read: No such file or directory. Nothing was written.\n");
    EXPECT_FALSE(f.Exists("OUTPUT.HEX"));

    // Only the first 3000 bytes of the sample are kept, and the message gives both sizes.
    f.Write("TROVIK.HEX", f.Read(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX").substr(0, 3000));
    r = f.Run({"export"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "trovik-cli: The template TROVIK.HEX is not usable: it holds 3000 bytes, but a template holds 5801. "
                     "Nothing was written.\n");

    f.CopySampleTemplate();
    f.Write("OUTPUT.HEX", "read-only output");
    // The output cannot be written over: exit 3, a hint for the system, the earlier file unchanged
    // and nothing on standard output.
    f.MakeReadOnly("OUTPUT.HEX");
    r = f.Run({"export"});
    EXPECT_EQ(r.exitCode, 3);
#ifdef _WIN32
    const std::string whatToDo = "clear Read-only in its Properties, or: attrib -r \"OUTPUT.HEX\"";
#else
    const std::string whatToDo = "make it writable, e.g. chmod u+w OUTPUT.HEX";
#endif
    EXPECT_EQ(r.err, "trovik-cli: The hex file OUTPUT.HEX could not be saved: the file is read-only (" + whatToDo +
                         "). Any earlier OUTPUT.HEX is unchanged.\n");
    EXPECT_EQ(f.Read("OUTPUT.HEX"), "read-only output");
    EXPECT_EQ(r.out, "");
}

// Folder and file names in any script, given relative to the folder the
// program runs in and as whole paths; and texts in them reach the image.
TEST(ExportCli, NamesWithLettersBeyondAscii) {
    const std::string folderName = "Tr\xC3\xB6vik \xE6\x97\xA5\xE6\x9C\xAC \xCE\xB1\xCE\xB2";  // Trövik 日本 αβ
    CliFolder f(PathFromUtf8(folderName));
    // The folder's name only contains the name given, as CliFolder adds a process tag and a serial
    // number.
    ASSERT_NE(CliFolder::Utf8(f.Folder()).find(folderName), std::string::npos);
    const std::string templateName = "mod\xC3\xA8le.hex";          // modèle.hex
    const std::string settingsName = "r\xC3\xA9glages \xD0\xB6.toml";  // réglages ж.toml
    const std::string outputName = "sortie-\xC3\xBC.hex";           // sortie-ü.hex
    f.CopySampleTemplate(PathFromUtf8(templateName));
    f.Write(PathFromUtf8(settingsName), "[configuration1]\nbeaconText = \"Gr\xC3\xBC\xC3\x9F\xC3\xA9\"\n");

    // Names are passed relative to the folder the program runs in.
    auto r = f.Run({"export", "--settings", settingsName, "--template", templateName, "--output", outputName});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Hex file saved as " + outputName + ".\n");
    const std::string image = f.Read(PathFromUtf8(outputName));
    ASSERT_EQ(image.size(), 5801u);
    auto low = [&](std::size_t word) { return image.substr(45 * (word / 8) + 9 + 4 * (word % 8), 2); };
    EXPECT_EQ(low(83) + low(84) + low(85) + low(86) + low(87), "4772fcdfe9");  // "Grüßé" in Latin-1

    // Whole paths give the same bytes, and the message repeats the path as given.
    const std::string outputPath = f.Path(outputName);
    r = f.Run({"export", "--settings", f.Path(settingsName), "--template", f.Path(templateName), "--output",
               outputPath});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Hex file saved as " + outputPath + ".\n");
    EXPECT_EQ(f.Read(PathFromUtf8(outputName)), image);

    // A missing template named beyond ASCII is reported with its name in UTF-8.
    r = f.Run({"export", "--template", "n\xC3\xB6ne.hex"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "trovik-cli: The template n\xC3\xB6ne.hex cannot be read: No such file or directory. "
                     "Nothing was written.\n");
}

TEST(ExportCli, DefaultsPrintsAFileThatExportTakesBack) {
    CliFolder f;
    f.CopySampleTemplate();
    // The printed defaults, saved and exported, must give the golden image.
    const auto r = f.Run({"defaults"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("# Station callsign"), std::string::npos);
    f.Write("d.toml", r.out);
    EXPECT_EQ(f.Run({"export", "--settings", "d.toml"}).exitCode, 0);
    EXPECT_EQ(f.Read("OUTPUT.HEX"), Golden());
}

TEST(ExportCli, UsageErrorsExitWithTwo) {
    CliFolder f;
    // No arguments, an unknown option and a missing settings file all exit with 2, where a missing
    // template exits with 3; --help exits with 0 and lists the exit codes.
    EXPECT_EQ(f.Run({}).exitCode, 2);
    EXPECT_EQ(f.Run({"export", "--bogus"}).exitCode, 2);
    EXPECT_EQ(f.Run({"export", "--settings", "missing.toml"}).exitCode, 2);
    const auto help = f.Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
}

}  // namespace
}  // namespace trovik
