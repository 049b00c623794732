#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "image/file_access.h"
#include "image/hex_image.h"
#include "settings/tracker_settings.h"

namespace trovik::cli {

// Files the read-back commands take: an image in the template's geometry
// or a settings file, told apart by their content.
bool LooksLikeImage(std::string_view bytes);

// The largest file the commands read whole: settings files are small, and
// an image's first 5801 bytes are all that count.
inline constexpr std::size_t kMaxInputFileBytes = 1 << 20;

}  // namespace trovik::cli
