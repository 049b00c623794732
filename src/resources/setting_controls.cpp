/*
 * Links each setting field, named by its id and profile, to the number of the main dialog control
 * that shows it, through one constant table that both lookups scan from the start. ControlOf
 * matches id and profile together; FieldOfControl matches a control number and returns what
 * FindField gives for that entry's pair.
 */
#include "resources/setting_controls.h"

#include <array>

#include "resources/control_ids.h"

namespace trovik {
namespace {

// profile is 0 for a Configuration 1 control, 1 for a Configuration 2 one, and -1 for a setting
// both share.
struct SettingControl {
    FieldId field;
    int profile;
    int controlId;
};

// Each (field, profile) pair and each control number appears once, so a lookup finds at most one
// entry; IDC_CONFIGURATION2 is not listed, so FieldOfControl returns null for it.
constexpr std::array<SettingControl, kSettingsFieldCount> kSettingControls = {{
    {FieldId::AutoIntervalSecs, 0, IDC_AUTO_INTERVAL1},
    {FieldId::AutoIntervalSecs, 1, IDC_AUTO_INTERVAL2},
    {FieldId::AutoTxDelayMs, -1, IDC_AUTO_TXDELAY},
    {FieldId::ManualTxDelayMs, -1, IDC_MANUAL_TXDELAY},
    {FieldId::Callsign, 0, IDC_CALLSIGN1},
    {FieldId::Callsign, 1, IDC_CALLSIGN2},
    {FieldId::Path, 0, IDC_PATH1},
    {FieldId::Path, 1, IDC_PATH2},
    {FieldId::BeaconEvery, 0, IDC_BEACON_EVERY1},
    {FieldId::BeaconEvery, 1, IDC_BEACON_EVERY2},
    {FieldId::BeaconText, 0, IDC_BEACON_TEXT1},
    {FieldId::BeaconText, 1, IDC_BEACON_TEXT2},
    {FieldId::IconCode, 0, IDC_ICON_CODE1},
    {FieldId::IconCode, 1, IDC_ICON_CODE2},
    {FieldId::UseAltIconTable, 0, IDC_ALT_ICON_TABLE1},
    {FieldId::UseAltIconTable, 1, IDC_ALT_ICON_TABLE2},
    {FieldId::ManualIntervalSecs, 0, IDC_MANUAL_INTERVAL1},
    {FieldId::ManualIntervalSecs, 1, IDC_MANUAL_INTERVAL2},
    {FieldId::QuietTimeSecs, 0, IDC_QUIET_TIME1},
    {FieldId::QuietTimeSecs, 1, IDC_QUIET_TIME2},
    {FieldId::SlowSpeedFactor, 0, IDC_SLOW_SPEED1},
    {FieldId::SlowSpeedFactor, 1, IDC_SLOW_SPEED2},
    {FieldId::Ssid, 0, IDC_SSID1},
    {FieldId::Ssid, 1, IDC_SSID2},
    {FieldId::ShownProfile, -1, IDC_CONFIGURATION1},
    {FieldId::MessageCode, 0, IDC_MESSAGE_BITS1},
    {FieldId::MessageCode, 1, IDC_MESSAGE_BITS2},
    {FieldId::ComPortIndex, -1, IDC_COM_PORT},
}};

}  // namespace

// The profile must match exactly: a shared field with profile 0 gets -1.
int ControlOf(const SettingsField& field) {
    for (const SettingControl& c : kSettingControls)
        if (c.field == field.id && c.profile == field.profile) return c.controlId;
    return -1;
}

// For example IDC_SSID2 (1023) gives FindField(FieldId::Ssid, 1).
const SettingsField* FieldOfControl(int controlId) {
    for (const SettingControl& c : kSettingControls)
        if (c.controlId == controlId) return &FindField(c.field, c.profile);
    return nullptr;
}

}  // namespace trovik
