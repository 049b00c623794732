#pragma once

#include <string>

#include "files/file_access.h"
#include "image/hex_image.h"
#include "settings/tracker_settings.h"

namespace trovik {

inline constexpr const char* kOutputFileName = "OUTPUT.HEX";

// Reads the template and patches the settings into it: what both actions
// start from. The settings must have passed their reading.
HexImageRead BuildImageFromTemplate(FileAccess& files, const TrackerSettings& settings,
                                   const std::string& templatePath = kTemplateFileName);

}  // namespace trovik
