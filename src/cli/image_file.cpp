/*
 * An image is told by a leading ':', and empty input never counts as one.
 */
#include "cli/image_file.h"

namespace trovik::cli {

bool LooksLikeImage(std::string_view bytes) { return !bytes.empty() && bytes.front() == ':'; }

}  // namespace trovik::cli
