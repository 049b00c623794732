/*
 * Tests the settings field table and the reading of typed text into tracker settings.
 * FindFieldByKey finds a field by its qualified key, and SetFieldFromText checks one text against
 * that field, giving an optional message where none means accepted. FillSettings reads a whole
 * SettingsForm in the window's reading order and reports only the first failing field, with its
 * message. Flag and Index fields are taken without checks, so only number and text boxes can fail.
 * FieldText writes a field's text from settings, so a form filled from defaults reads back as the
 * defaults.
 */
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_fields.h"
#include "support/refused_values.h"
#include "text/single_byte_text.h"

namespace trovik {
namespace {

// A box's unit and range come from the table: every box that takes a
// number or a text has them, check boxes and lists none.
TEST(FieldUnitAndRange, SaysWhatEachBoxTakes) {
    // Each entry pairs a qualified key with the exact unit-and-range text; the empty text for
    // messageCode marks it as a list, as the loop below checks.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"configuration1.autoIntervalSecs", "seconds, 10 to 2550, rounded to the nearest 10"},
        {"configuration2.quietTimeSecs", "seconds, 0 to 255"},
        {"configuration1.beaconEvery", "transmissions, 1 to 255"},
        {"configuration1.ssid", "0 to 15"},
        {"manualTxDelayMs", "milliseconds, 35 to 1700, stored in steps of about 6.7 ms"},
        {"configuration1.path", "up to 3 names separated by commas, 27 characters at most"},
        {"configuration2.iconCode", "2 hexadecimal digits"},
        {"configuration1.messageCode", ""},
    };
    // Every key here must name a field, because the result of FindFieldByKey is dereferenced
    // without a check.
    for (const auto& [key, expected] : table) EXPECT_EQ(FieldUnitAndRange(*FindFieldByKey(key)), expected) << key;
    // The rule over the whole table: the text is empty exactly when the kind is Flag or Index.
    for (const auto& field : kSettingsFields)
        EXPECT_EQ(FieldUnitAndRange(field).empty(), field.kind == FieldKind::Flag || field.kind == FieldKind::Index)
            << QualifiedKey(field);
}

// Every box wrong at once: each reading reports the first wrong box in the
// window's reading order, and once that one is put right, the next.
TEST(FillSettings, ReportsEveryWrongBoxInTurnInReadingOrder) {
    // Each setting appears for configuration1 and then configuration2, and unprofiled delays sit
    // among them; no Flag or Index field appears, since those boxes are never made wrong.
    const std::vector<std::string> readingOrder = {
        "configuration1.autoIntervalSecs", "configuration2.autoIntervalSecs", "autoTxDelayMs", "manualTxDelayMs",
        "configuration1.callsign", "configuration2.callsign", "configuration1.path", "configuration2.path",
        "configuration1.beaconEvery", "configuration2.beaconEvery", "configuration1.beaconText",
        "configuration2.beaconText", "configuration1.iconCode", "configuration2.iconCode",
        "configuration1.manualIntervalSecs", "configuration2.manualIntervalSecs", "configuration1.quietTimeSecs",
        "configuration2.quietTimeSecs", "configuration1.slowSpeedFactor", "configuration2.slowSpeedFactor",
        "configuration1.ssid", "configuration2.ssid"};
    SettingsForm form;
    // Every number box gets "999x", which is not an integer. Every text box gets highest + 1 nines
    // and an x, so a 6-character limit gives "9999999x", 8 characters, too long.
    for (const auto& field : kSettingsFields)
        if (field.kind != FieldKind::Flag && field.kind != FieldKind::Index)
            form.SetText(field, std::string(static_cast<std::size_t>(field.kind == FieldKind::Text ? field.highest + 1 : 3), '9') + "x");
    std::vector<std::string> reported;
    TrackerSettings settings;
    // Each reported box is reset to the text of a default setting through FieldText, so the next
    // reading passes it and reaches the next wrong box.
    while (auto failure = FillSettings(form, settings)) {
        reported.push_back(QualifiedKey(*failure->field));
        form.SetText(*failure->field, FieldText(TrackerSettings(), *failure->field));
        // More reports than fields means a box was reported again after it was reset; the break
        // keeps the loop from running forever.
        if (reported.size() > kSettingsFields.size()) break;
    }
    EXPECT_EQ(reported, readingOrder);
    // The last reading succeeded on default texts and untouched flags and lists, so it must yield
    // exactly the default settings.
    EXPECT_EQ(settings, TrackerSettings());
    // Profile fields are found only by their qualified key; the bare name matches nothing.
    EXPECT_EQ(FindFieldByKey("ssid"), nullptr);
}

// Indexes 0 to 7 map to COM1 to COM8; outside them the name is empty and the error gives the
// allowed range.
TEST(TrackerSettings, ComPortIndexChoosesCom1ToCom8AndNothingOutside) {
    EXPECT_EQ(PortNameForIndex(0).name, "COM1");
    EXPECT_EQ(PortNameForIndex(7).name, "COM8");
    for (int outside : {-1, 8}) {
        const PortChoice choice = PortNameForIndex(outside);
        EXPECT_EQ(choice.name, "") << outside;
        EXPECT_NE(choice.error.find("0 to 7"), std::string::npos) << choice.error;
    }
}

// One field's text and the message its reading gives (empty: accepted).
struct FieldCase {
    std::string key;
    std::string text;
    std::string message;
};

// Googletest finds this PrintTo and uses it to name a failing case as key='text' rather than as
// raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.key << "='" << c.text << "'"; }

// Path elements: a name of 1 to 6 letters and digits, and an optional
// SSID 0 to 15 without a leading zero, one comma between elements.
TEST(PathElements, AreNamesWithAnSsidFromZeroToFifteen) {
    // The empty path, lower-case names and four elements all pass this check; the count is checked
    // apart from it.
    for (const char* accepted : {"", "RELAY,WIDE,WIDE", "WIDE2-2", "N0CALL-12,WIDE", "WIDE-15", "WIDE-0",
                                 "GATE,WIDE-10,WIDE", "RELAY,WIDE,WIDE,TRACE", "wide1-1"})
        EXPECT_TRUE(PathElementsAreAddresses(accepted)) << accepted;
    // Refused are names over 6 characters, an SSID over 15, an empty SSID or one with a leading
    // zero, a repeated dash, spaces, signs, and empty elements at the start, middle or end.
    for (const char* refused : {"ABCDEFG", "WIDE2-16", "WIDE-", "WIDE1-01", "-10,WIDE", "-1", "WIDE-1X", "A-1-2",
                                "RELAY,WIDE,WIDE,TOOLONG1", "WIDE--1", ",WIDE", "A,,B", "A,", "A b-1",
                                "WIDE1-1, WIDE2-1", "WIDE1-1,,WIDE2-1", "WIDE1-1,WIDE2-1,", ",", "W*DE"})
        EXPECT_FALSE(PathElementsAreAddresses(refused)) << refused;
    // The tracker keeps three addresses: a fourth element is refused, not dropped.
    EXPECT_EQ(PathElementCount(""), 0u);
    // A count of 4 is what leads to a fourth element being refused.
    EXPECT_EQ(PathElementCount("RELAY,WIDE,WIDE,TRACE"), 4u);
    // In the reading: right after the path's length check, with its message.
    TrackerSettings settings;
    // "WIDE2-16" is well within 27 characters, so the element check is what refuses it.
    EXPECT_EQ(SetFieldFromText(settings, *FindFieldByKey("configuration1.path"), "WIDE2-16").value_or(""),
              PathElementMessage());
}

class FieldReadingTest : public ::testing::TestWithParam<FieldCase> {};

// Each case reads one text into one field of default settings; value_or("") turns an accepted
// reading into the empty message.
TEST_P(FieldReadingTest, ChecksLikeTheWindow) {
    const auto& c = GetParam();
    TrackerSettings settings;
    const auto message = SetFieldFromText(settings, *FindFieldByKey(c.key), c.text);
    EXPECT_EQ(message.value_or(""), c.message) << c.key << " = '" << c.text << "'";
}

// The cases show that numbers allow spaces and leading zeros (" 007 " gives 7). An ssid is first
// checked against 0 to 255 and then against 0 to 15, so "255" and "300" get different messages. An
// empty beaconEvery says only "integer", and an icon's length is checked before its digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldReadingTest,
    ::testing::Values(
        FieldCase{"configuration1.autoIntervalSecs", "10", ""},
        FieldCase{"configuration1.autoIntervalSecs", "2550", ""},
        FieldCase{"configuration1.autoIntervalSecs", "9", "Please enter an integer between 10 and 2550."},
        FieldCase{"configuration2.manualIntervalSecs", "2551", "Please enter an integer between 10 and 2550."},
        FieldCase{"autoTxDelayMs", "35", ""}, FieldCase{"manualTxDelayMs", "1700", ""},
        FieldCase{"autoTxDelayMs", "34", "Please enter an integer between 35 and 1700."},
        FieldCase{"manualTxDelayMs", "1701", "Please enter an integer between 35 and 1700."},
        FieldCase{"configuration1.quietTimeSecs", "0", ""},
        FieldCase{"configuration1.slowSpeedFactor", "0", "Please enter an integer between 1 and 255."},
        FieldCase{"configuration2.beaconEvery", "256", "Please enter an integer between 1 and 255."},
        FieldCase{"configuration1.beaconEvery", "", "Please enter an integer."},
        FieldCase{"configuration1.beaconEvery", "-5", "Please enter an integer between 1 and 255."},
        FieldCase{"configuration1.beaconEvery", "99999999999", "Please enter an integer between 1 and 255."},
        FieldCase{"configuration1.ssid", "15", ""}, FieldCase{"configuration1.ssid", " 007 ", ""},
        FieldCase{"configuration1.ssid", "16", "Please enter an integer between 0 and 15."},
        FieldCase{"configuration1.ssid", "255", "Please enter an integer between 0 and 15."},
        FieldCase{"configuration1.ssid", "300", "Please enter an integer between 0 and 255."},
        FieldCase{"configuration2.ssid", "", "Please enter an integer between 0 and 255."},
        FieldCase{"configuration2.ssid", "-1", "Please enter an integer between 0 and 255."},
        FieldCase{"configuration2.ssid", "99999999999", "Please enter an integer between 0 and 255."},
        FieldCase{"configuration1.callsign", "N0CALL", ""},
        FieldCase{"configuration1.callsign", "N0CALLX", "Please enter no more than 6 characters."},
        FieldCase{"configuration2.path", "RELAY1,RELAY2,WIDE-1", ""},
        FieldCase{"configuration2.path", "RELAY1,RELAY2,RELAY3,WIDE-12", "Please enter no more than 27 characters."},
        FieldCase{"configuration1.beaconText", "caf\xE9 \xB0 10 km", ""},  // Latin-1 letters and signs are sent
        FieldCase{"configuration1.beaconText", std::string(51, 'x'), "Please enter no more than 50 characters."},
        FieldCase{"configuration1.iconCode", "3e", ""}, FieldCase{"configuration1.iconCode", "A0", ""},
        FieldCase{"configuration1.iconCode", "3EE", "Please enter no more than 2 characters."},
        FieldCase{"configuration1.iconCode", "", "Please enter the icon number as two hexadecimal digits."},
        FieldCase{"configuration1.iconCode", "3", "Please enter the icon number as two hexadecimal digits."},
        FieldCase{"configuration2.iconCode", "3G", "Please enter the icon number as two hexadecimal digits."}));

// What the tracker cannot carry is refused, as typed, with its message.
TEST(FillSettings, RefusesWhatTheTrackerCannotCarry) {
    // Each refused value is written as UTF-8 and turned into single-byte text first, since the
    // form holds Latin-1 text.
    for (const testing::RefusedValue& c : testing::kRefusedValues) {
        TrackerSettings settings;
        const SettingsField& field = *FindFieldByKey(c.key);
        EXPECT_EQ(SetFieldFromText(settings, field, Latin1FromUtf8(c.text)).value_or(""), c.message) << c.key;
    }
}

// The form is filled from default settings; reading it succeeds and overwrites every field of
// read, including the callsign set to OTHER.
TEST(FillSettings, DefaultsReadBackUnchanged) {
    TrackerSettings read;
    read.profiles[0].callsign = "OTHER";
    EXPECT_FALSE(FillSettings(SettingsForm(TrackerSettings()), read));
    EXPECT_EQ(read, TrackerSettings());
}

// Three boxes are wrong, but autoTxDelayMs comes before both ssids in reading order, so it alone
// is reported.
TEST(FillSettings, ReportsOnlyTheFirstFailingFieldInReadingOrder) {
    SettingsForm form;
    form.SetText(*FindFieldByKey("configuration1.ssid"), "16");
    form.SetText(*FindFieldByKey("configuration2.ssid"), "16");
    form.SetText(*FindFieldByKey("autoTxDelayMs"), "20");
    TrackerSettings settings;
    auto failure = FillSettings(form, settings);
    ASSERT_TRUE(failure);
    EXPECT_EQ(QualifiedKey(*failure->field), "autoTxDelayMs");
    EXPECT_EQ(failure->message, "Please enter an integer between 35 and 1700.");

    // Icon 1's hex check comes before icon 2's length check.
    SettingsForm icons;
    // Icon 2 is too long and icon 1 is not hexadecimal. Icon 1 comes first in reading order, so
    // its hex message wins even though length is checked before digits within a field.
    icons.SetText(*FindFieldByKey("configuration2.iconCode"), "123");
    icons.SetText(*FindFieldByKey("configuration1.iconCode"), "zz");
    failure = FillSettings(icons, settings);
    ASSERT_TRUE(failure);
    EXPECT_EQ(QualifiedKey(*failure->field), "configuration1.iconCode");
}

// No range check applies: the message code and the port index of 7 are stored just as set.
TEST(FillSettings, FlagsAndListsAreTakenAsGiven) {
    SettingsForm form;
    form.SetIndex(*FindFieldByKey("configuration2.useAltIconTable"), 1);
    form.SetIndex(*FindFieldByKey("configuration1.messageCode"), 7);
    form.SetIndex(*FindFieldByKey("comPortIndex"), 7);
    form.SetIndex(*FindFieldByKey("shownProfile"), 1);
    TrackerSettings settings;
    ASSERT_FALSE(FillSettings(form, settings));
    EXPECT_EQ(settings.profiles[1].useAltIconTable, 1);
    EXPECT_EQ(settings.profiles[0].messageCode, 7);
    EXPECT_EQ(settings.comPortIndex, 7);
    EXPECT_EQ(settings.shownProfile, 1);
}

}  // namespace
}  // namespace trovik
