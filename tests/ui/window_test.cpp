// The window as a user meets it, on either backend (window_driver.h): the
// program runs in a folder with the template, and the tests type into it,
// press its keys and buttons and answer its boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "image/hex_image.h"
#include "image/image_words.h"
#include "platform/file_access.h"
#include "resources/resource.h"
#include "resources/resource_data.h"
#include "resources/setting_controls.h"
#include "settings/settings_fields.h"
#include "support/refused_values.h"
#include "support/run_program.h"
#include "ui/window_driver.h"

namespace trovik::testing {

int RunCli(const fs::path& folder, const std::vector<std::string>& args) {
    return RunProgram(TROVIK_CLI, args, folder, folder / "cli-out.txt", folder / "cli-err.txt");
}

namespace {

namespace rs = trovik::resources;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// What the window adds to its messages for the default settings.
const std::string kDefaultTxDelayNote =
    "The Auto TXDelay (autoTxDelayMs) of 300 ms is held as 295 ms: the tracker counts it in steps of about 6.7 ms "
    "(44 here).";
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The program words of an image file; empty when it cannot be read.
WordTable WordsOf(const fs::path& path) {
    SystemFileAccess files;
    const HexImageRead read = ReadHexImage(files, path.string(), ImageRole::Image);
    return read.image ? BuildWordTable(*read.image) : WordTable{};
}

std::vector<fs::path> FilesStartingWith(const fs::path& folder, const std::string& start) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (StartsWith(entry.path().filename().string(), start)) found.push_back(entry.path());
    return found;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override { window = MakeWindowDriver(); }

    // Starts the program on the simulated chip `port`, in the folder.
    void Start(const std::string& port = "sim") { ASSERT_TRUE(window->Start(folder.Path(), port)) << "no window came"; }
    // The next message's text, answered.
    std::string Message() {
        const std::optional<MessageBox> box = window->AnswerMessage();
        return box ? box->text : "(no message)";
    }
    // Shows the configuration a control belongs to, and types into it.
    void TypeIntoSetting(int id, const std::string& text) {
        const SettingsField* field = FieldOfControl(id);
        if (field != nullptr && field->profile >= 0)
            ShowConfiguration(field->profile);
        window->TypeInto(id, text);
    }
    void ShowConfiguration(int profile) {
        window->Click(profile == 0 ? IDC_CONFIGURATION1 : IDC_CONFIGURATION2);
        const int shown = profile == 0 ? IDC_CALLSIGN1 : IDC_CALLSIGN2;
        ASSERT_TRUE(WaitFor([&] { return window->Shown(shown); }));
    }

    Folder folder;
    std::unique_ptr<WindowDriver> window;
};

// Both configurations filled in with the defaults, the first shown, the
// focus on the first tab stop, Tab through the tab stops; F1 shows the
// help once; Escape ends the program.
TEST_F(Window, OpensWithTheDefaultsHelpsOnF1AndEndsOnEscape) {
    Start();
    EXPECT_EQ(window->Title(), "Trovik  APRS Configuration");
    const struct {
        int shown, hidden;
        const char *text1, *text2;
    } boxes[] = {
        {IDC_CALLSIGN1, IDC_CALLSIGN2, "MYCALL", "MYCALL"},
        {IDC_SSID1, IDC_SSID2, "0", "1"},
        {IDC_PATH1, IDC_PATH2, "RELAY,WIDE,WIDE", "RELAY,WIDE,WIDE"},
        {IDC_AUTO_INTERVAL1, IDC_AUTO_INTERVAL2, "180", "150"},
        {IDC_BEACON_TEXT1, IDC_BEACON_TEXT2, "Configuration 1 Beacon Text", "Configuration 2 Beacon Text"},
        {IDC_ICON_CODE1, IDC_ICON_CODE2, "3E", "3E"},
        {IDC_MESSAGE_BITS1, IDC_MESSAGE_BITS2, "Off Duty", "Off Duty"},
    };
    for (const auto& box : boxes) {
        EXPECT_TRUE(window->Shown(box.shown)) << box.shown;
        EXPECT_FALSE(window->Shown(box.hidden)) << box.hidden;
        EXPECT_EQ(window->Text(box.shown), box.text1) << box.shown;
        EXPECT_EQ(window->Text(box.hidden), box.text2) << box.hidden;
    }
    EXPECT_EQ(window->Text(IDC_AUTO_TXDELAY), "300");
    EXPECT_TRUE(window->Checked(IDC_CONFIGURATION1));
    EXPECT_FALSE(window->Checked(IDC_CONFIGURATION2));
    EXPECT_FALSE(window->Checked(IDC_ALT_ICON_TABLE1));
    EXPECT_EQ(window->Text(IDC_COM_PORT), "COM1");
    const std::vector<std::string> ports = window->Entries(IDC_COM_PORT);
    ASSERT_GE(ports.size(), 8u);
    for (int i = 0; i < kComPortCount; ++i) EXPECT_EQ(ports[static_cast<std::size_t>(i)], ComPortName(i));
    EXPECT_TRUE(Contains(window->Tip(IDC_COM_PORT), "simulated chip")) << window->Tip(IDC_COM_PORT);

    // The focus on the first tab stop, its text selected; Tab walks the
    // shown tab stops in the template's order (on Windows the checked radio
    // button too), and round again.
    std::vector<int> tabStops;
    for (const rs::DialogControl& control : rs::FindDialogTemplate(IDD_TROVIK_DIALOG)->controls)
        if (((control.style & rs::kTabStop) && (control.style & rs::kVisible)) ||
            (control.id == IDC_CONFIGURATION1 && window->TabStopsAtCheckedRadioButton()))
            tabStops.push_back(control.id);
    ASSERT_EQ(tabStops.size(), window->TabStopsAtCheckedRadioButton() ? 19u : 18u);
    EXPECT_EQ(window->Focus(), IDC_ICON_CODE1);
    EXPECT_EQ(window->SelectedText(IDC_ICON_CODE1), "3E");
    for (std::size_t i = 1; i <= tabStops.size(); ++i) {
        window->Press(Key::Tab);
        const int expected = tabStops[i % tabStops.size()];
        EXPECT_TRUE(WaitFor([&] { return window->Focus() == expected; }, 5000))
            << "expected " << expected << ", the focus is on " << window->Focus();
    }

    window->Press(Key::F1);
    const std::optional<std::string> help = window->CloseHelp();
    ASSERT_TRUE(help.has_value());
    EXPECT_TRUE(Contains(*help, "TROVIK.HEX in " + folder.Path().string())) << *help;
    EXPECT_TRUE(Contains(*help, "OUTPUT.HEX"));
    EXPECT_TRUE(Contains(*help, std::string(FieldDescription(FieldId::Ssid))));
    EXPECT_FALSE(window->CloseHelp(1500).has_value()) << "F1 opened the help twice";

    window->Press(Key::Escape);
    ASSERT_TRUE(window->WaitUntilEnded());
    EXPECT_EQ(window->ExitCode(), 0);
}

// Digits only in a number box, capitals where the settings want them, no
// more characters than the settings take.
TEST_F(Window, BoxesTakeWhatTheSettingsTake) {
    Start();
    const struct {
        int id;
        std::string typed;
        std::string shown;
    } rows[] = {
        {IDC_SSID1, "1a-2 ", "12"},
        {IDC_AUTO_TXDELAY, "x300", "300"},
        {IDC_PATH1, "wide1-1,\xC3\xA9" "a", "WIDE1-1,\xC3\x89" "A"},
        {IDC_CALLSIGN1, "abcdefgh", "ABCDEF"},
        {IDC_PATH1, std::string(30, 'w'), std::string(27, 'W')},
        {IDC_BEACON_TEXT1, std::string(55, 'b'), std::string(50, 'b')},
        {IDC_ICON_CODE1, "5fx", "5f"},
    };
    for (const auto& row : rows) {
        window->TypeInto(row.id, row.typed);
        EXPECT_TRUE(WaitFor([&] { return window->Text(row.id) == row.shown; }, 5000))
            << row.typed << ": " << window->Text(row.id);
    }
}

// The radio buttons show one configuration or the other; what was typed
// in either stays.
TEST_F(Window, SwitchingConfigurationsKeepsWhatWasTyped) {
    Start();
    window->TypeInto(IDC_CALLSIGN1, "AB1CD");
    ShowConfiguration(1);
    EXPECT_TRUE(window->Checked(IDC_CONFIGURATION2));
    EXPECT_FALSE(window->Shown(IDC_CALLSIGN1));
    EXPECT_TRUE(window->Shown(IDC_MESSAGE_BITS2));
    EXPECT_FALSE(window->Shown(IDC_MESSAGE_BITS1));
    window->TypeInto(IDC_CALLSIGN2, "XY2Z");
    window->TypeInto(IDC_SSID2, "7");
    ShowConfiguration(0);
    ShowConfiguration(0);  // the checked one again changes nothing
    EXPECT_FALSE(window->Shown(IDC_CALLSIGN2));
    EXPECT_EQ(window->Text(IDC_CALLSIGN1), "AB1CD");
    EXPECT_EQ(window->Text(IDC_CALLSIGN2), "XY2Z");
    EXPECT_EQ(window->Text(IDC_SSID2), "7");
    EXPECT_FALSE(window->AnswerMessage(500).has_value());

    // By the keyboard alone: Tab reaches the checked button, Down checks
    // the other.
    for (int presses = 0; presses < 25 && window->Focus() != IDC_CONFIGURATION1; ++presses) {
        window->Press(Key::Tab);
        WaitFor([&] { return window->Focus() == IDC_CONFIGURATION1; }, 200);
    }
    ASSERT_EQ(window->Focus(), IDC_CONFIGURATION1);
    window->Press(Key::Down);
    EXPECT_TRUE(WaitFor([&] { return window->Checked(IDC_CONFIGURATION2) && window->Shown(IDC_CALLSIGN2); }, 5000));
    EXPECT_EQ(window->Focus(), IDC_CONFIGURATION2);
}

// A wrong value: its message in a box of the program's own over the
// window, then the focus on its box with the text selected; one in the
// hidden configuration takes the focus as soon as that is shown.
TEST_F(Window, AWrongValueGivesItsMessageAndTheFocus) {
    Start();
    window->TypeInto(IDC_QUIET_TIME1, "256");
    window->TypeInto(IDC_CALLSIGN1, "N0CALL");
    window->Press(Key::Enter);  // Program PIC
    const std::optional<MessageBox> box = window->AnswerMessage();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Please enter an integer between 0 and 255.");
    EXPECT_EQ(box->title, window->ProgramName());
    EXPECT_EQ(box->buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(box->overMainWindow);
    ASSERT_TRUE(WaitFor([&] { return window->Focus() == IDC_QUIET_TIME1; }));
    EXPECT_EQ(window->SelectedText(IDC_QUIET_TIME1), "256");

    window->TypeInto(IDC_QUIET_TIME1, "5");
    TypeIntoSetting(IDC_SSID2, "16");
    ShowConfiguration(0);
    window->Click(IDC_CREATE_HEX_FILE);
    EXPECT_EQ(Message(), "Please enter an integer between 0 and 15.");
    EXPECT_NE(window->Focus(), IDC_SSID2);
    ShowConfiguration(1);
    ASSERT_TRUE(WaitFor([&] { return window->Focus() == IDC_SSID2; }));
    EXPECT_EQ(window->SelectedText(IDC_SSID2), "16");
    EXPECT_FALSE(fs::exists(folder / "OUTPUT.HEX"));
}

// Checked in reading order, one message at a time.
TEST_F(Window, OnlyTheFirstWrongValueIsReported) {
    Start();
    window->TypeInto(IDC_SSID1, "16");
    TypeIntoSetting(IDC_SSID2, "300");
    ShowConfiguration(0);
    window->TypeInto(IDC_AUTO_TXDELAY, "34");
    const struct {
        const char* message;
        int focus;
        const char* fix;
    } rounds[] = {
        {"Please enter an integer between 35 and 1700.", IDC_AUTO_TXDELAY, "35"},
        {"Please enter an integer between 0 and 15.", IDC_SSID1, "15"},
        {"Please enter an integer between 0 and 255.", IDC_SSID2, "0"},
    };
    for (const auto& round : rounds) {
        window->Click(IDC_CREATE_HEX_FILE);
        EXPECT_EQ(Message(), round.message);
        if (round.focus == IDC_SSID2) ShowConfiguration(1);
        EXPECT_TRUE(WaitFor([&] { return window->Focus() == round.focus; })) << round.focus;
        window->TypeInto(round.focus, round.fix);
    }
    window->Click(IDC_CREATE_HEX_FILE);
    EXPECT_EQ(Message(), "Hex file saved as OUTPUT.HEX.");  // 35 ms is a step of its own: nothing to note
}

// What the tracker cannot carry is refused as the command line refuses it,
// with the focus on the box.
TEST_F(Window, ValuesTheTrackerCannotCarryAreRefused) {
    Start();
    for (const RefusedValue& c : kRefusedValues) {
        const int id = ControlOf(*FindFieldByKey(c.key));
        const std::string before = window->Text(id);
        TypeIntoSetting(id, std::string(c.text));
        window->Click(IDC_CREATE_HEX_FILE);
        EXPECT_EQ(Message(), c.message) << c.key;
        EXPECT_TRUE(WaitFor([&] { return window->Focus() == id; })) << c.key;
        TypeIntoSetting(id, before);
    }
    EXPECT_FALSE(fs::exists(folder / "OUTPUT.HEX"));
}

// Create Hex File writes what trovik-cli export writes for the same values.
TEST_F(Window, CreateHexFileWritesWhatTheCommandLineWrites) {
    Start();
    const struct {
        int id;
        const char* key;
        const char* value;
    } typed[] = {
        {IDC_CALLSIGN1, "configuration1.callsign", "n0call"},
        {IDC_SSID1, "configuration1.ssid", "5"},
        {IDC_PATH1, "configuration1.path", "wide1-1,wide2-2"},
        {IDC_BEACON_TEXT1, "configuration1.beaconText", "Hello from the window"},
        {IDC_QUIET_TIME1, "configuration1.quietTimeSecs", "0"},
        {IDC_AUTO_TXDELAY, "autoTxDelayMs", "450"},
        {IDC_CALLSIGN2, "configuration2.callsign", "ab9xyz"},
        {IDC_AUTO_INTERVAL2, "configuration2.autoIntervalSecs", "2550"},
        {IDC_ICON_CODE2, "configuration2.iconCode", "2f"},
    };
    std::vector<std::string> arguments{"export"};
    for (const auto& row : typed) {
        TypeIntoSetting(row.id, row.value);
        arguments.insert(arguments.end(), {"--set", std::string(row.key) + "=" + row.value});
    }
    window->Click(IDC_ALT_ICON_TABLE2);
    ASSERT_TRUE(WaitFor([&] { return window->Checked(IDC_ALT_ICON_TABLE2); }));
    arguments.insert(arguments.end(), {"--set", "configuration2.useAltIconTable=true"});
    // Two steps down the message list, by the keyboard.
    window->TypeInto(IDC_MESSAGE_BITS2, "");
    window->Press(Key::Down);
    window->Press(Key::Down);
    EXPECT_TRUE(WaitFor([&] { return window->Text(IDC_MESSAGE_BITS2) == "In Service"; }));
    arguments.insert(arguments.end(), {"--set", "configuration2.messageCode=In Service"});

    window->Click(IDC_CREATE_HEX_FILE);
    // The Auto TXDelay typed, 450 ms, is held as 449: the message says so.
    const std::string saved = Message();
    EXPECT_TRUE(StartsWith(saved, "Hex file saved as OUTPUT.HEX.\n\nThe Auto TXDelay (autoTxDelayMs) of 450 ms "
                                  "is held as "))
        << saved;
    const std::string fromWindow = ReadFile(folder / "OUTPUT.HEX");
    ASSERT_EQ(fromWindow.size(), 5801u);
    fs::create_directories(folder / "cli");
    fs::copy_file(folder / "TROVIK.HEX", folder / "cli" / "TROVIK.HEX");
    ASSERT_EQ(RunCli(folder / "cli", arguments), 0);
    EXPECT_EQ(fromWindow, ReadFile(folder / "cli" / "OUTPUT.HEX"));
    EXPECT_NE(fromWindow, ReadFile(folder / "TROVIK.HEX").substr(0, 5801));
}

// No template, or an OUTPUT.HEX that may not be written: the message, and
// nothing written.
TEST_F(Window, CreateHexFileSaysWhyItWroteNothing) {
    fs::rename(folder / "TROVIK.HEX", folder / "template.hex");
    Start();
    window->Click(IDC_CREATE_HEX_FILE);
    EXPECT_TRUE(Contains(Message(), "TROVIK.HEX"));
    EXPECT_FALSE(fs::exists(folder / "OUTPUT.HEX"));

    fs::rename(folder / "template.hex", folder / "TROVIK.HEX");
    std::ofstream(folder / "OUTPUT.HEX") << "old contents";
    fs::permissions(folder / "OUTPUT.HEX", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    window->Click(IDC_CREATE_HEX_FILE);
    const std::string message = Message();
    EXPECT_TRUE(Contains(message, "OUTPUT.HEX")) << message;
    EXPECT_NE(message, "Hex file saved as OUTPUT.HEX.");
    fs::permissions(folder / "OUTPUT.HEX", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadFile(folder / "OUTPUT.HEX"), "old contents");
}

// Enter is Program PIC; its message comes when the run has ended, and the
// window stays, with what it showed.
class ProgramPic : public Window, public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(ProgramPic, EnterProgramsTheChipAndSaysHowItWent) {
    const auto& [port, start] = GetParam();
    Start(port);
    window->TypeInto(IDC_CALLSIGN1, "n0call");
    window->Press(Key::Enter);
    const std::string message = Message();
    EXPECT_TRUE(StartsWith(message, start)) << message;
    EXPECT_TRUE(WaitFor([&] { return window->Enabled(); }));
    EXPECT_EQ(window->Text(IDC_CALLSIGN1), "N0CALL");
}

std::string OutcomeName(const ::testing::TestParamInfo<ProgramPic::ParamType>& outcome) {
    const char* names[] = {"Programmed", "VerifyFailed", "NoChip"};
    return names[outcome.index];
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ProgramPic,
                         ::testing::Values(ProgramPic::ParamType{"sim", "Pic Programmed Successfully"},
                                           ProgramPic::ParamType{"sim:fail-at=40", "Verify Failed"},
                                           ProgramPic::ParamType{"sim:absent", "No chip answered on COM1"}),
                         OutcomeName);

// What the chip held is kept beside the template before anything is
// written over it, and the message says where.
TEST_F(Window, ProgramPicKeepsABackupOfWhatTheChipHeld) {
    ASSERT_EQ(RunCli(folder.Path(), {"export", "--set", "configuration1.callsign=OLD1", "--output", "OLD.HEX"}), 0);
    Start("sim:image=OLD.HEX");
    window->Press(Key::Enter);
    const std::string message = Message();
    EXPECT_TRUE(StartsWith(message, "Pic Programmed Successfully\n\n" + kDefaultTxDelayNote +
                                        "\n\nWhat the chip held before is saved as "))
        << message;
    const std::vector<fs::path> backups = FilesStartingWith(folder.Path(), "TROVIK-BACKUP-");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(Contains(message, backups[0].filename().string()));
    EXPECT_EQ(WordsOf(backups[0]), WordsOf(folder / "OLD.HEX"));
}

// Escape in the progress box stops a run safely; closing the window during
// a run stops it first, and then the program ends.
TEST_F(Window, StopAndClosingDuringARunStopItSafely) {
    Start("sim:realtime");
    window->Press(Key::Enter);
    ASSERT_FALSE(window->WaitForProgress("word").empty());
    EXPECT_FALSE(window->Enabled());  // the run has the window
    window->StopProgress();
    EXPECT_TRUE(StartsWith(Message(), "Programming was interrupted"));
    ASSERT_TRUE(WaitFor([&] { return window->Enabled(); }));

    window->Press(Key::Enter);
    ASSERT_FALSE(window->WaitForProgress("word").empty());
    window->CloseWindow();
    EXPECT_TRUE(StartsWith(Message(), "Programming was interrupted"));
    ASSERT_TRUE(window->WaitUntilEnded());
    EXPECT_EQ(window->ExitCode(), 0);
}

// On a slow USB adapter the progress box says how far the run has come and
// about how long is left.
TEST_F(Window, TheProgressBoxSaysWhatIsLeft) {
    Start("sim:usb=cached,realtime");
    window->Press(Key::Enter);
    const std::string line = window->WaitForProgress("left.");
    EXPECT_TRUE(StartsWith(line, "Reading word ") || StartsWith(line, "Programming word ")) << line;
    EXPECT_TRUE(Contains(line, " of 1024")) << line;
    window->StopProgress();
    EXPECT_TRUE(StartsWith(Message(), "Programming was interrupted"));
}

// The system ends the program during a run: the run stops, what the chip
// held is saved before the program lets it end, and no box waits for a
// user who is gone.
TEST_F(Window, TheSystemEndingTheProgramStopsTheRunFirst) {
    ASSERT_EQ(RunCli(folder.Path(), {"export", "--set", "configuration1.callsign=OLD", "--output", "CHIP.HEX"}), 0);
    // An adapter slow enough for the box to show the writing before it ends.
    Start("sim:usb=ftdi,op-us=60,read-us=60,realtime,image=CHIP.HEX");
    window->Press(Key::Enter);
    ASSERT_FALSE(window->WaitForProgress("Programming word").empty());  // the chip's words are saved by now
    window->EndSession();
    const std::vector<fs::path> saved = FilesStartingWith(folder.Path(), "TROVIK-BACKUP-");
    ASSERT_EQ(saved.size(), 1u) << "the program let the session end before the run had ended";
    EXPECT_EQ(WordsOf(saved[0]), WordsOf(folder / "CHIP.HEX"));
    EXPECT_FALSE(window->AnswerMessage(1000).has_value());
    ASSERT_TRUE(window->WaitUntilEnded());
    EXPECT_EQ(window->ExitCode(), window->SessionEndExitCode());
}

TEST_F(Window, TheSystemEndsAnIdleProgramAtOnce) {
    Start();
    window->EndSession();
    ASSERT_TRUE(window->WaitUntilEnded(5000));
    EXPECT_EQ(window->ExitCode(), window->SessionEndExitCode());
}

// Read PIC reads the tracker into the window and keeps the image beside the
// template; nothing is written to the chip.
TEST_F(Window, ReadPicShowsWhatTheTrackerHolds) {
    ASSERT_EQ(RunCli(folder.Path(), {"export", "--set", "configuration1.callsign=read1", "--set",
                                     "configuration2.path=WIDE1-1", "--set", "autoTxDelayMs=500", "--output",
                                     "CHIP.HEX"}),
              0);
    Start("sim:image=CHIP.HEX");
    window->TypeInto(IDC_SSID1, "99");  // a wrong box does not keep the chip from being read
    window->Command(IDM_READPIC);
    const std::string message = Message();
    EXPECT_TRUE(Contains(message, "Nothing was written to the chip.")) << message;
    EXPECT_EQ(window->Text(IDC_CALLSIGN1), "READ1");
    EXPECT_EQ(window->Text(IDC_SSID1), "0");
    EXPECT_EQ(window->Text(IDC_PATH2), "WIDE1-1");
    EXPECT_EQ(window->Text(IDC_AUTO_TXDELAY), "496");  // the smallest of 500 ms's units
    const std::vector<fs::path> kept = FilesStartingWith(folder.Path(), "TROVIK-READ-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(Contains(message, kept[0].filename().string()));
    EXPECT_EQ(WordsOf(kept[0]), WordsOf(folder / "CHIP.HEX"));
}

// An erased chip holds no settings: one line says so, and the window keeps
// what it showed.
TEST_F(Window, ReadPicOfABlankChipSaysSoInALine) {
    Start("sim");
    window->TypeInto(IDC_CALLSIGN1, "MINE");
    window->Command(IDM_READPIC);
    const std::string message = Message();
    EXPECT_TRUE(StartsWith(message, "The chip is blank: every word reads 3FFF.\n\n")) << message;
    EXPECT_FALSE(Contains(message, "Note")) << message;
    EXPECT_EQ(window->Text(IDC_CALLSIGN1), "MINE");
}

// Save Settings writes the command line's settings file; Open reads it, or
// an image, back into the window; a file the window would refuse changes
// nothing.
TEST_F(Window, OpenAndSaveGoThroughTheCommandLinesFiles) {
    Start();
    window->TypeInto(IDC_CALLSIGN1, "n0call");
    TypeIntoSetting(IDC_BEACON_TEXT2, "Saved from the window");
    window->Press(Key::CtrlS);
    ASSERT_TRUE(window->AnswerFileDialog((folder / "mine").string()));  // the extension comes by itself
    const std::string saved = Message();
    EXPECT_TRUE(StartsWith(saved, "Settings saved as ") && Contains(saved, "mine.toml")) << saved;
    window->Click(IDC_CREATE_HEX_FILE);
    EXPECT_EQ(Message(), "Hex file saved as OUTPUT.HEX.\n\n" + kDefaultTxDelayNote);
    ASSERT_EQ(RunCli(folder.Path(), {"export", "--settings", "mine.toml", "--output", "cli.hex"}), 0);
    EXPECT_EQ(ReadFile(folder / "cli.hex"), ReadFile(folder / "OUTPUT.HEX"));

    for (const char* file : {"mine.toml", "OUTPUT.HEX"}) {
        window->TypeInto(IDC_CALLSIGN1, "OTHER");
        window->Command(IDM_OPEN);
        ASSERT_TRUE(window->AnswerFileDialog((folder / file).string()));
        EXPECT_TRUE(WaitFor([&] { return window->Text(IDC_CALLSIGN1) == "N0CALL"; })) << file;
        EXPECT_EQ(window->Text(IDC_BEACON_TEXT2), "Saved from the window");
    }
    // An image may serve as the template; this one does not.
    const std::optional<MessageBox> asked = window->AnswerMessageWith("No");
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(Contains(asked->text, "template")) << asked->text;

    std::ofstream(folder / "bad.toml") << "[configuration1]\ncallsign = \"NEW1\"\nssid = 16\n";
    window->Command(IDM_OPEN);
    ASSERT_TRUE(window->AnswerFileDialog((folder / "bad.toml").string()));
    EXPECT_EQ(Message(), "configuration1.ssid: Please enter an integer between 0 and 15.");
    EXPECT_EQ(window->Text(IDC_CALLSIGN1), "N0CALL");

    window->Command(IDM_OPEN);
    ASSERT_TRUE(window->AnswerFileDialog(std::nullopt));  // cancelled: nothing changes
    EXPECT_FALSE(window->AnswerMessage(500).has_value());
}

// Without TROVIK.HEX in the start folder the message says where Trovik
// looked and what to do; an image chosen with Open... serves instead.
TEST_F(Window, AnImageOpenedCanServeAsTheTemplate) {
    fs::rename(folder / "TROVIK.HEX", folder / "firmware.hex");
    Start();
    window->Click(IDC_CREATE_HEX_FILE);
    const std::string missing = Message();
    for (const std::string& part : std::vector<std::string>{(folder / "TROVIK.HEX").string() + " cannot be read",
                                    "in the folder it was started in, " + folder.Path().string(), "Open...",
                                    "Read PIC"})
        EXPECT_TRUE(Contains(missing, part)) << part << "\n" << missing;
    EXPECT_FALSE(fs::exists(folder / "OUTPUT.HEX"));

    window->Command(IDM_OPEN);
    ASSERT_TRUE(window->AnswerFileDialog((folder / "firmware.hex").string()));
    ASSERT_TRUE(window->AnswerMessageWith("Yes").has_value());
    window->Click(IDC_CREATE_HEX_FILE);
    const std::string made = Message();
    EXPECT_TRUE(StartsWith(made, "Hex file saved as OUTPUT.HEX.")) << made;
    EXPECT_TRUE(Contains(made, "The template was " + (folder / "firmware.hex").string() + ".")) << made;
    EXPECT_EQ(WordsOf(folder / "OUTPUT.HEX"), WordsOf(folder / "firmware.hex"));
    window->Press(Key::F1);
    const std::optional<std::string> help = window->CloseHelp();
    ASSERT_TRUE(help.has_value());
    EXPECT_TRUE(Contains(*help, "Template: " + (folder / "firmware.hex").string())) << *help;
}

// A tracker without a hex file can be read, edited and programmed back:
// its own firmware, read twice alike, serves as the template.
TEST_F(Window, WithoutATemplateTheTrackersOwnFirmwareServes) {
    ASSERT_EQ(RunCli(folder.Path(), {"export", "--set", "configuration1.callsign=OWN", "--output", "CHIP.HEX"}), 0);
    fs::remove(folder / "TROVIK.HEX");
    Start("sim:image=CHIP.HEX,keep=KEPT.HEX");
    window->Command(IDM_READPIC);
    const std::string read = Message();
    EXPECT_TRUE(Contains(read, "the tracker's own firmware, as their template")) << read;
    EXPECT_EQ(window->Text(IDC_CALLSIGN1), "OWN");

    window->TypeInto(IDC_CALLSIGN1, "NEW");
    window->Click(IDOK);
    const std::string programmed = Message();
    EXPECT_TRUE(StartsWith(programmed, "Pic Programmed Successfully")) << programmed;
    EXPECT_TRUE(Contains(programmed, "The template was the tracker's own firmware, read from the chip into " +
                                         (folder / "TROVIK-READ-").string()))
        << programmed;
    ASSERT_EQ(RunCli(folder.Path(), {"export", "--template", "CHIP.HEX", "--set", "configuration1.callsign=NEW",
                                     "--output", "EXPECTED.HEX"}),
              0);
    EXPECT_EQ(WordsOf(folder / "KEPT.HEX"), WordsOf(folder / "EXPECTED.HEX"));
}

// Quit, Alt+F4 and the close box end the program, as Escape does; what was
// typed is not kept.
class Closing : public Window, public ::testing::WithParamInterface<const char*> {};

TEST_P(Closing, EndsTheProgram) {
    Start();
    window->TypeInto(IDC_CALLSIGN1, "Q");
    const std::string how = GetParam();
    if (how == "Quit") window->Click(IDCANCEL);
    if (how == "Alt+F4") window->Press(Key::AltF4);
    if (how == "close box") window->CloseWindow();
    ASSERT_TRUE(window->WaitUntilEnded());
    EXPECT_EQ(window->ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, ::testing::Values("Quit", "Alt+F4", "close box"),
                         [](const ::testing::TestParamInfo<const char*>& way) {
                             std::string name = way.param;
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return c == ' ' || c == '+'; }),
                                        name.end());
                             return name;
                         });

// The window's menu opens from the keyboard and from the dialog's
// background; its last item shows the About box, which holds the window
// until it closes and leaves it as it was.
TEST_F(Window, TheMenuOpensTheAboutBox) {
    Start();
    window->TypeInto(IDC_CALLSIGN1, "KEEPME");
    for (const bool byKeyboard : {true, false}) {
        window->ChooseAboutFromMenu(byKeyboard);
        EXPECT_TRUE(WaitFor([&] { return !window->Enabled(); }));  // the box holds the window
        const std::optional<std::vector<std::string>> about = window->CloseAbout();
        ASSERT_TRUE(about.has_value()) << byKeyboard;
        EXPECT_EQ(*about, (std::vector<std::string>{"Trovik ver 1.0", "Copyright (C) the Trovik developers",
                                                     "Licence: GPL-3.0-or-later"}));
        EXPECT_TRUE(WaitFor([&] { return window->Enabled(); }));
    }
    EXPECT_EQ(window->Text(IDC_CALLSIGN1), "KEEPME");
}

}  // namespace
}  // namespace trovik::testing
