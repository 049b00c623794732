#pragma once

#include <array>
#include <string_view>

namespace trovik::testing {

// Values the tracker cannot carry, as a user types them (UTF-8), and the
// message the window and the command line both answer them with.
struct RefusedValue {
    std::string_view key;
    std::string_view text;
    std::string_view message;
};

inline constexpr std::string_view kPathElementMessage =
    "Please enter each path element as a name of up to 6 letters and digits, with an optional SSID from 0 to 15, "
    "and one comma between elements.";
inline constexpr std::string_view kCharacterMessage =
    "Please enter only characters the tracker can send: letters, digits, signs and the Latin-1 letters.";

inline constexpr std::array<RefusedValue, 8> kRefusedValues{{
    {"configuration1.callsign", "", "Please enter a callsign."},
    {"configuration2.path", "RELAY,WIDE1-1,WIDE2-1,TRACE", "Please enter no more than three path elements."},
    {"configuration1.path", "WIDE1-1, WIDE2-1", kPathElementMessage},
    {"configuration1.path", "WIDE1-1,,WIDE2-1", kPathElementMessage},
    {"configuration2.path", "WIDE1-1,", kPathElementMessage},
    {"configuration1.beaconText", "5 \xE2\x82\xAC a week", kCharacterMessage},  // the euro sign has no Latin-1 code
    {"configuration2.beaconText", "\xF0\x9F\x93\xA1 on air", kCharacterMessage},
    {"configuration2.callsign", "N\xE2\x80\x8B" "0CAL", kCharacterMessage},    // a zero-width space
}};

}  // namespace trovik::testing
