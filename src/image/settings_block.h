#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "image/field_encoders.h"
#include "image/hex_image.h"
#include "settings/settings_fields.h"
#include "settings/tracker_settings.h"

namespace trovik {

// How a setting is written into the low bytes of its program words.
enum class BlockEncoding {
    Callsign,       // six words: the shifted characters of the padded callsign
    Ssid,           // one word: the station's SSID octet
    PathAddresses,  // 21 words: the three working addresses after the path
    TxDelay,        // one word: units of 6.7 ms
    Interval,       // one word: tens of seconds
    Octet,          // one word: the value itself
    IconCode,       // one word: the two characters as typed
    SymbolTable,    // one word: "2F" or "5C"
    MessageDigit,   // one character: the first digit of the word's low byte
    BeaconText,     // up to 50 words: one per character present
};

struct BlockEntry {
    FieldId field;
    int profile;  // 0 or 1, or -1 for the shared TX delays
    std::size_t firstWord;
    std::size_t wordCount;
    BlockEncoding encoding;
};

// The settings block: program words 9 to 183, one setting byte in the low
// byte of each word.
inline constexpr std::size_t kBlockFirstWord = 9;
inline constexpr std::size_t kBlockLastWord = 183;

// Where each setting lives in program words 9 to 183, in the order the
// block is written. The path entries come after their configuration's
// callsign and SSID because both configurations share the working
// addresses: Configuration 2's path starts from what Configuration 1's left.
inline constexpr std::array<BlockEntry, 26> kSettingsBlockLayout = {{
    {FieldId::Callsign, 0, 9, kCallsignLength, BlockEncoding::Callsign},
    {FieldId::Ssid, 0, 15, 1, BlockEncoding::Ssid},
    {FieldId::Path, 0, 16, kPathOctets, BlockEncoding::PathAddresses},
    {FieldId::Callsign, 1, 37, kCallsignLength, BlockEncoding::Callsign},
    {FieldId::Ssid, 1, 43, 1, BlockEncoding::Ssid},
    {FieldId::Path, 1, 44, kPathOctets, BlockEncoding::PathAddresses},
    {FieldId::AutoTxDelayMs, -1, 65, 1, BlockEncoding::TxDelay},
    {FieldId::ManualTxDelayMs, -1, 66, 1, BlockEncoding::TxDelay},
    {FieldId::ManualIntervalSecs, 0, 67, 1, BlockEncoding::Interval},
    {FieldId::AutoIntervalSecs, 0, 68, 1, BlockEncoding::Interval},
    {FieldId::ManualIntervalSecs, 1, 69, 1, BlockEncoding::Interval},
    {FieldId::AutoIntervalSecs, 1, 70, 1, BlockEncoding::Interval},
    {FieldId::BeaconEvery, 0, 71, 1, BlockEncoding::Octet},
    {FieldId::BeaconEvery, 1, 72, 1, BlockEncoding::Octet},
    {FieldId::QuietTimeSecs, 0, 73, 1, BlockEncoding::Octet},
    {FieldId::QuietTimeSecs, 1, 74, 1, BlockEncoding::Octet},
    {FieldId::SlowSpeedFactor, 0, 75, 1, BlockEncoding::Octet},
    {FieldId::SlowSpeedFactor, 1, 76, 1, BlockEncoding::Octet},
    {FieldId::IconCode, 0, 77, 1, BlockEncoding::IconCode},
    {FieldId::UseAltIconTable, 0, 78, 1, BlockEncoding::SymbolTable},
    {FieldId::IconCode, 1, 79, 1, BlockEncoding::IconCode},
    {FieldId::UseAltIconTable, 1, 80, 1, BlockEncoding::SymbolTable},
    {FieldId::MessageCode, 0, 81, 1, BlockEncoding::MessageDigit},
    {FieldId::MessageCode, 1, 82, 1, BlockEncoding::MessageDigit},
    {FieldId::BeaconText, 0, 83, kBeaconTextLength, BlockEncoding::BeaconText},
    // Program word 133 lies between the two texts and is never written.
    {FieldId::BeaconText, 1, 134, kBeaconTextLength, BlockEncoding::BeaconText},
}};

// Writes both profiles and the shared settings into the block. The
// settings must have passed their reading (FillSettings); they are not
// changed.
void PatchSettingsBlock(HexImage& image, const TrackerSettings& settings);

// The whole build of an image from a checked template: block and checksums.
HexImage BuildPatchedImage(const HexImage& templateImage, const TrackerSettings& settings);

// The value of program word n's low byte.
std::uint8_t LowByteValue(const HexImage& image, std::size_t word);

// The layout entry a program word belongs to; null outside the block and
// for word 133, which no setting uses.
const BlockEntry* FindBlockEntry(std::size_t word);

// What a program word holds, for saying why two words differ.
struct WordMeaning {
    enum class Kind {
        Firmware,      // outside the settings block
        Unused,        // word 133, between the beacon texts
        NotASetting,   // a block word whose setting bits are the same: its high byte, say
        Setting,       // a setting's bits differ
    };
    Kind kind = Kind::Firmware;
    const BlockEntry* entry = nullptr;  // for NotASetting and Setting
    bool otherBitsDiffer = false;       // bits that are no setting's differ too
};
// Sentences for each profile whose beacon text is shorter than the room
// for it while the patched image holds more after it: the template kept an
// earlier, longer text there, and the tracker would send its rest too.
std::vector<std::string> BeaconTextTails(const HexImage& patched, const TrackerSettings& settings);
// Sentences for each TX delay the image stores otherwise than typed: the
// tracker counts it in steps of about 6.7 ms, so 300 ms is held as 295.
std::vector<std::string> TxDelayRoundings(const TrackerSettings& settings);
// What the user should know of a patched image: both of the above.
std::vector<std::string> ImageNotes(const HexImage& patched, const TrackerSettings& settings);

// What differs between two values `a` and `b` of program word n.
WordMeaning DescribeWordDifference(std::size_t word, std::uint16_t a, std::uint16_t b);

}  // namespace trovik
