#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/hex_image.h"
#include "image/settings_block.h"
#include "settings/tracker_settings.h"

namespace trovik {

// Something an image holds that its decoded settings do not carry back
// exactly, said for the user; the settings hold the nearest reading.
struct DecodeNote {
    FieldId field;
    int profile;       // 0 or 1, or -1 for a shared setting
    std::string text;  // a sentence in UTF-8
    // A remark only: the settings give the image's bytes back, but the
    // user should know how they were read (a path's fourth element, say,
    // is never stored).
    bool remark = false;
};

struct DecodedSettings {
    // The tool's own settings (shownProfile, comPortIndex) are not stored
    // in an image and keep their defaults.
    TrackerSettings settings;
    std::vector<DecodeNote> notes;  // in layout order
};

// Reads both profiles and the shared settings back out of an image's
// settings block, walking the same layout table that writes it. Values the
// window would refuse (an interval of 0 s, say) are kept as the image holds
// them, with a note, rather than changed.
DecodedSettings DecodeSettingsBlock(const HexImage& image);

}  // namespace trovik
