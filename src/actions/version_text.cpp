/*
 * Builds the --version text from TROVIK_VERSION and the template geometry constants. The #error
 * stops any build that does not define the version.
 */
#include "actions/version_text.h"

#include "image/hex_image.h"

#ifndef TROVIK_VERSION
#error "the build gives the project's version as TROVIK_VERSION"
#endif

namespace trovik {

std::string VersionText(std::string_view program) {
    // Each word is two bytes, so a record of N words is reported as 2N bytes.
    return std::string(program) + " (Trovik) " + TROVIK_VERSION +
           "\nLicence: GPL-3.0-or-later. This is free software: you may change and share it."
           "\nThere is NO WARRANTY, to the extent permitted by law."
           "\nTemplate: " + std::to_string(kTemplateImageSize) + " characters, " + std::to_string(kRecordCount) +
           " Intel HEX data records of " + std::to_string(kWordsPerRecord * 2) + " bytes (" + kTemplateFileName +
           ").";
}

}  // namespace trovik
