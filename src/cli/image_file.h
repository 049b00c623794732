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


}  // namespace trovik::cli
