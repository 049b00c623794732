#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_fields.h"
#include "files/file_access.h"
#include "image/hex_image.h"
#include "image/settings_decode.h"
#include "settings/tracker_settings.h"

namespace trovik {

// A settings file is a few kilobytes; a longer one than this is refused
// whole rather than read in part.
inline constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;
// The message for a file longer than that, naming it and the limit.
std::string SettingsFileTooLarge(const std::string& path);

struct SettingsLoadResult {
    std::optional<TrackerSettings> settings;
    std::string error;  // the whole message, e.g. "configuration2.ssid: Please enter ..."
};

// Builds settings from a settings file's text (TOML; may be empty) and
// --set overrides, then reads them in the window's reading order with the
// window's checks. `fileName` names the file in messages.
SettingsLoadResult LoadSettings(const std::string& tomlText, const std::string& fileName,
                                const std::vector<std::string>& overrides);

// A remark (UTF-8) written as a comment right above a field's line.
struct SettingsFileNote {
    const SettingsField* field;
    std::string text;
};

// A settings file for the given settings; with comments, a file a user can
// edit. Texts that a settings file cannot carry back are noted by the
// caller: `notes` are written whether or not withComments is set.
std::string WriteSettingsFile(const TrackerSettings& settings, bool withComments,
                              const std::vector<SettingsFileNote>& notes = {});

// The fields in the order a settings file lists them: the shared settings,
// then each configuration's, in the order of the window's controls.
std::vector<const SettingsField*> SettingsFileOrder();
// A field's value as a settings file writes it ("MYCALL" quoted, true,
// "Off Duty").
std::string SettingsValueText(const TrackerSettings& settings, const SettingsField& field);

// Reads a settings file (at most kMaxSettingsFileBytes; a longer one is
// refused whole) and builds settings from it and the overrides, as
// LoadSettings does. An empty path means the defaults and the overrides.
SettingsLoadResult ReadSettingsFile(FileAccess& files, const std::string& path,
                                    const std::vector<std::string>& overrides = {});

// A file a user names that holds either settings or a whole image, told
// apart by its first character: the settings it gives, read or decoded.
struct SettingsOrImageRead {
    enum class Failure {
        None,
        Unreadable,   // the file cannot be read, or is a damaged image
        BadSettings,  // a settings file that is too long or holds a bad value
    };
    Failure failure = Failure::None;
    std::string error;              // the whole message when it failed
    std::optional<HexImage> image;  // when the file is an image
    TrackerSettings settings;
    std::vector<DecodeNote> notes;  // what an image holds that `settings` does not carry back exactly
};
SettingsOrImageRead ReadSettingsOrImage(FileAccess& files, const std::string& path);

}  // namespace trovik
