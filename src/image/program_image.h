#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/file_access.h"
#include "image/hex_image.h"

namespace trovik {

// An image to program or compare as it is (a backup, a read-back, an
// OUTPUT.HEX made earlier), checked as the Intel HEX file it is: records 0
// to 127 are 16-byte data records for byte addresses 0, 16, 32 ... in
// order; after them come at most the configuration word's record (2 bytes
// at byte address 0x400E) with a correct checksum, then the end-of-file
// record, then nothing but line ends (and the device ID's comment line).
struct ProgramImageRead {
    std::optional<HexImage> image;
    std::optional<std::uint16_t> configurationWord;  // none: the image does not say
    std::string error;  // the first problem, with its line, naming the file
};
ProgramImageRead ReadProgramImage(FileAccess& files, const std::string& path);

}  // namespace trovik
