#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_fields.h"
#include "settings/tracker_settings.h"
#include "text/hex_text.h"

namespace trovik {

// How each setting becomes octets in the image, and how those octets read
// back. Each encoding's two directions stand side by side here, on the same
// named constants: to change how a setting is stored, change this file.

// --- Address characters (callsign and path): AX.25 shifts each character
// left one bit.

inline constexpr std::uint8_t kShiftedBlank = 0x40;
// Every character of code 0x80 or above is stored as this, which no
// shifted character gives.
inline constexpr std::uint8_t kHighCharacterOctet = 0xFF;
// Bit 0 of an address's SSID octet: set on the last address of the list.
inline constexpr std::uint8_t kEndOfAddress = 0x01;

std::uint8_t ShiftedChar(std::uint8_t code);

// An address octet read back.
struct AddressChar {
    enum class Kind { Character, High, NoCharacter };
    Kind kind;
    char character;  // for Character
};
AddressChar AddressCharFromOctet(std::uint8_t octet);

// --- Callsign: six address characters, blank-padded.

inline constexpr std::size_t kCallsignLength = 6;
// Fills a callsign with blanks to six characters.
void PadCallsign(std::string& callsign);
// The octets of a callsign's six places.
std::array<std::uint8_t, kCallsignLength> CallsignOctets(const std::string& paddedCallsign);
// Stands for a character of code 0x80 or above when a callsign is read
// back: any of them gives the same image.
inline constexpr char kHighCharacter = '\xBF';

// --- SSID octet: 0x60 + 2 x SSID, plus the end-of-address bit when the
// station is the last address.

inline constexpr std::uint8_t kSsidBase = 0x30;  // shifted, 0x60: SSID 0
inline constexpr int kHighestSsid = 15;
std::uint8_t SsidOctet(std::uint8_t ssid, bool pathEmpty);

struct SsidReading {
    std::uint8_t ssid;
    bool lastAddress;  // the end-of-address bit was set
    bool exact;        // the octet is one that some SSID gives
};
SsidReading SsidFromOctet(std::uint8_t octet);

// --- Digipeater path: up to three addresses of six characters and an SSID
// octet, shared between the two profiles' working addresses.

// Six shifted address characters, then the SSID octet.
using DigipeaterAddress = std::array<std::uint8_t, 7>;
// The three working addresses of one action: seven blanks at its start,
// filled for Configuration 1 and then Configuration 2 without a reset.
using WorkingAddresses = std::array<DigipeaterAddress, 3>;
inline constexpr std::size_t kPathOctets = 3 * 7;
WorkingAddresses BlankWorkingAddresses();

// Rewrites two-digit SSIDs 10 to 15 ("-12,") as one character ("-<,") so
// that every SSID in the path is a single character. The path must already
// end with ','.
void ConvertPathSsids(std::string& path);
// Appends the separator to both configurations' paths and rewrites them.
void PreparePaths(TrackerSettings& settings);
// Reads up to three elements of a prepared path into the working
// addresses, shortening the path as it goes.
void ParsePath(std::string& preparedPath, WorkingAddresses& addresses);

// A path that, entered as it stands, would give the stored addresses.
struct PathReading {
    std::string path;
    std::size_t elements = 0;
    std::vector<std::string> problems;  // characters no path can give back
    bool shortSsids = false;            // SSIDs 10 to 15 written as "-:" to "-?"
    bool givesBack = false;             // the path gives exactly these addresses
};
// Reads the addresses a profile's path left, given what the profile before
// left (`before`) and whether the station's SSID octet said it was the last
// address. The best reading gives the addresses back, fits `limit`
// characters, needs no placeholder and has only elements the settings take.
PathReading ReadPath(const WorkingAddresses& stored, const WorkingAddresses& before, bool stationIsLast,
                     std::size_t limit);

// --- TX delay: units of 6.7 ms (kTxDelayStepTenthsOfMs), truncated.

std::uint8_t TxDelayUnits(int milliseconds);
// The smallest number of milliseconds, from `lowest` on, whose TX delay is
// `units` units; when none from `lowest` on is, the smallest of all.
int TxDelayMsForUnits(std::uint8_t units, int lowest = 0);

// --- Intervals: tens of seconds (kSecondsPerIntervalUnit); a remainder of 6
// to 9 rounds up.

std::uint8_t IntervalUnits(int seconds);
int IntervalSecondsForUnits(std::uint8_t units);

// --- Symbol table: the APRS table identifier as two hex digits.

inline constexpr std::uint8_t kPrimarySymbolTable = 0x2F;    // '/'
inline constexpr std::uint8_t kAlternateSymbolTable = 0x5C;  // '\'
// "2F" primary, "5C" alternate, in capitals, unlike every other octet.
std::array<char, 2> SymbolTableCode(int useAltIconTable);

struct SymbolTableReading {
    int useAltIconTable;
    bool exact;      // the two characters are "2F" or "5C" as written
    bool sameByte;   // the byte is one of the two, in other letters
};
SymbolTableReading SymbolTableFromCode(std::array<char, 2> code);

// --- Message bits: one hex digit, 7 - messageCode.

char MessageDigit(int messageCode);

struct MessageReading {
    int messageCode;
    bool exact;  // the digit is 0 to 7
};
MessageReading MessageCodeFromDigit(char digit);

// --- Beacon text: one octet per character present; the places after a
// shorter text keep what the template had there, and the tracker sends up
// to the first NUL.

inline constexpr std::size_t kBeaconTextLength = 50;

struct BeaconTextReading {
    std::string text;  // up to the first NUL
    std::string tail;  // what stands after that NUL up to the next: the rest of an earlier text
};
BeaconTextReading BeaconTextFromOctets(const std::uint8_t* octets, std::size_t count);

}  // namespace trovik
