#pragma once

#include <cstddef>
#include <cstdint>

namespace trovik::fuzz {

// Mutates an input of the image fuzz targets. Most inputs made from an
// image stay one: a data digit is changed, mostly in the settings block,
// and the checksums of the records that still have the geometry are made
// to add up again. Without this nearly every mutation breaks a checksum
// and only the template check would ever be exercised. Now and then the
// generic mutations run instead and checksums are left as they come, so
// the rejecting paths stay covered.
std::size_t MutateHexImage(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed);

}  // namespace trovik::fuzz
