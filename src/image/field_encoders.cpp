#include "image/field_encoders.h"

#include <algorithm>
#include <string_view>

namespace trovik {
namespace {

// A working address that no path has reached: seven unshifted blanks.
constexpr std::uint8_t kUnreachedOctet = 0x20;
// The SSID octet of an element without SSID: SSID 0.
constexpr std::uint8_t kNoSsid = static_cast<std::uint8_t>(kSsidBase << 1);
constexpr std::uint8_t kSsid10 = static_cast<std::uint8_t>(kNoSsid + 2 * 10);
constexpr std::uint8_t kSsid15 = static_cast<std::uint8_t>(kNoSsid + 2 * kHighestSsid);

std::string Ordinal(std::size_t n) { return "character " + std::to_string(n + 1); }

}  // namespace

// --- Address characters

std::uint8_t ShiftedChar(std::uint8_t code) { return static_cast<std::uint8_t>(code << 1); }

AddressChar AddressCharFromOctet(std::uint8_t octet) {
    if (octet == kHighCharacterOctet) return {AddressChar::Kind::High, kHighCharacter};
    if ((octet & 1) != 0) return {AddressChar::Kind::NoCharacter, '?'};
    return {AddressChar::Kind::Character, static_cast<char>(octet >> 1)};
}

// --- Callsign

void PadCallsign(std::string& callsign) {
    if (callsign.size() < kCallsignLength) callsign.append(kCallsignLength - callsign.size(), ' ');
}

std::array<std::uint8_t, kCallsignLength> CallsignOctets(const std::string& paddedCallsign) {
    std::array<std::uint8_t, kCallsignLength> octets{};
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(paddedCallsign[i]);
        octets[i] = code >= 0x80 ? kHighCharacterOctet : ShiftedChar(code);
    }
    return octets;
}

// --- SSID octet

std::uint8_t SsidOctet(std::uint8_t ssid, bool pathEmpty) {
    const auto octet = ShiftedChar(static_cast<std::uint8_t>(ssid | kSsidBase));
    return static_cast<std::uint8_t>(octet + (pathEmpty ? kEndOfAddress : 0));
}

SsidReading SsidFromOctet(std::uint8_t octet) {
    const bool last = (octet & kEndOfAddress) != 0;
    const auto base = static_cast<std::uint8_t>(octet & ~kEndOfAddress);
    if (base >= kNoSsid && base <= kSsid15) return {static_cast<std::uint8_t>((base - kNoSsid) / 2), last, true};
    return {static_cast<std::uint8_t>((base >> 1) & 0x0F), last, false};
}

// --- Digipeater path

WorkingAddresses BlankWorkingAddresses() {
    WorkingAddresses addresses;
    for (auto& address : addresses) address.fill(kUnreachedOctet);
    return addresses;
}

void ConvertPathSsids(std::string& path) {
    static constexpr std::string_view kPatterns[] = {"-10,", "-11,", "-12,", "-13,", "-14,", "-15,"};
    for (std::size_t k = 0; k < std::size(kPatterns); ++k) {
        // The one character whose shifted code is the SSID octet.
        const char replacement[] = {'-', static_cast<char>(kSsidBase + 10 + k), ','};
        for (;;) {
            const auto at = path.find(kPatterns[k]);
            // An occurrence at the very start is left alone and ends the
            // search for that pattern.
            if (at == std::string::npos || at == 0) break;
            path.replace(at, 4, replacement, 3);
        }
    }
}

void PreparePaths(TrackerSettings& settings) {
    for (auto& profile : settings.profiles) profile.path += ',';
    for (auto& profile : settings.profiles) ConvertPathSsids(profile.path);
}

namespace {

// Reads one element at the start of the path into the address and returns
// the position of its separator.
std::size_t ReadElement(const std::string& path, DigipeaterAddress& address) {
    std::size_t i = 0;
    while (path[i] != ',' && path[i] != '-') {
        if (i < kCallsignLength) address[i] = ShiftedChar(static_cast<std::uint8_t>(path[i]));
        ++i;
    }
    for (std::size_t j = i; j < kCallsignLength; ++j) address[j] = kShiftedBlank;
    if (path[i] == '-') {
        address[6] = ShiftedChar(static_cast<std::uint8_t>(path[i + 1]));
        return i + 2;
    }
    address[6] = kNoSsid;
    return i;
}

// Drops the element whose separator is at `end`.
void RemoveElement(std::string& path, std::size_t end) {
    if (end + 1 >= path.size()) path.clear();
    else path.erase(0, end + 1);
}

}  // namespace

void ParsePath(std::string& path, WorkingAddresses& addresses) {
    // A prepared path always ends with ','; a path that does not (only a
    // caller's mistake could give one) is read as if it did.
    if (!path.empty() && path.back() != ',') path += ',';
    if (path.empty()) return;

    if (path.front() != ',') {
        RemoveElement(path, ReadElement(path, addresses[0]));
        if (path.empty()) {
            addresses[0][6] += kEndOfAddress;
            return;
        }
    }
    RemoveElement(path, ReadElement(path, addresses[1]));
    if (path.empty()) {
        addresses[1][6] += kEndOfAddress;
        return;
    }
    ReadElement(path, addresses[2]);
    addresses[2][6] += kEndOfAddress;
}

namespace {

// A path element read back from a working address.
struct Element {
    std::string text;
    std::vector<std::string> problems;
};

// The element's name and SSID. `shortSsid` writes SSIDs 10 to 15 as the
// one character they are stored as ("-:" for 10) instead of two digits.
Element ElementFromAddress(const DigipeaterAddress& address, bool shortSsid, bool first) {
    Element e;
    std::size_t length = kCallsignLength;
    while (length > 0 && address[length - 1] == kShiftedBlank) --length;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t octet = address[i];
        const char c = static_cast<char>(octet >> 1);
        if ((octet & 1) != 0) {
            e.text += '?';
            e.problems.push_back(Ordinal(i) + " of an address was stored as " + HexDigits(octet, 2) +
                                 ", which no character gives");
        } else if (c == ',' || c == '-') {
            e.text += '?';
            e.problems.push_back(Ordinal(i) + " of an address is '" + std::string(1, c) +
                                 "', which a path cannot hold inside a name");
        } else {
            e.text += c;
        }
    }
    const auto ssid = static_cast<std::uint8_t>(address[6] & ~kEndOfAddress);
    // An empty first element spelled "" would make the path begin with ','
    // and skip the first address.
    if (ssid == kNoSsid && !(first && e.text.empty())) return e;
    e.text += '-';
    if (ssid >= kNoSsid && ssid < kSsid10 && (ssid & 1) == 0) {
        e.text += static_cast<char>('0' + (ssid - kNoSsid) / 2);
    } else if (ssid >= kSsid10 && ssid <= kSsid15 && !shortSsid) {
        e.text += "1";
        e.text += static_cast<char>('0' + (ssid - kSsid10) / 2);
    } else {
        // Whatever character follows the '-' is stored shifted.
        e.text += static_cast<char>(ssid >> 1);
    }
    return e;
}

// Whether a path, entered as it stands, leaves the working addresses as
// the image holds them when it starts from `before`.
bool PathGives(const std::string& path, const WorkingAddresses& before, const WorkingAddresses& stored) {
    std::string prepared = path + ',';
    ConvertPathSsids(prepared);
    WorkingAddresses addresses = before;
    ParsePath(prepared, addresses);
    return addresses == stored;
}

// The path as the addresses before the one with the end-of-address bit
// spell it. A path that began with ',' never reached the first address;
// its ',' left an empty second one.
std::vector<PathReading> PathReadings(const WorkingAddresses& stored) {
    std::vector<PathReading> readings;
    for (bool shortSsid : {false, true}) {
        PathReading r;
        r.shortSsids = shortSsid;
        std::size_t count = stored.size();
        for (std::size_t i = 0; i < stored.size(); ++i)
            if ((stored[i][6] & kEndOfAddress) != 0) {
                count = i + 1;
                break;
            }
        for (std::size_t i = 0; i < count; ++i) {
            Element e = ElementFromAddress(stored[i], shortSsid, i == 0);
            if (i > 0) r.path += ',';
            r.path += e.text;
            r.problems.insert(r.problems.end(), e.problems.begin(), e.problems.end());
        }
        r.elements = count;
        readings.push_back(r);
    }
    const DigipeaterAddress emptyElement = {kShiftedBlank, kShiftedBlank, kShiftedBlank, kShiftedBlank,
                                            kShiftedBlank, kShiftedBlank, kNoSsid};
    if (stored[1] == emptyElement) {
        std::vector<PathReading> skipping;
        for (bool shortSsid : {false, true}) {
            Element e = ElementFromAddress(stored[2], shortSsid, false);
            skipping.push_back({"," + e.text, 3, e.problems, shortSsid, false});
        }
        // A first address no path ever wrote is the clearest sign of a
        // leading ','; otherwise the reading with a first element wins.
        const auto at = stored[0] == BlankWorkingAddresses()[0] ? readings.begin() : readings.end();
        readings.insert(at, skipping.begin(), skipping.end());
    }
    return readings;
}

}  // namespace

PathReading ReadPath(const WorkingAddresses& stored, const WorkingAddresses& before, bool stationIsLast,
                     std::size_t limit) {
    std::vector<PathReading> readings;
    if (stationIsLast) readings.push_back({});
    else readings = PathReadings(stored);
    // The first reading that gives the stored addresses back, preferring
    // one that fits and needs no placeholder.
    for (PathReading& r : readings)
        if (r.problems.empty() && r.path.size() <= limit && PathGives(r.path, before, stored)) {
            r.givesBack = true;
            return r;
        }
    for (PathReading& r : readings)
        if (PathGives(r.path, before, stored)) {
            r.givesBack = true;
            return r;
        }
    return readings.front();
}

// --- TX delay

std::uint8_t TxDelayUnits(int milliseconds) {
    // Truncated, not rounded: at some multiples of 67 ms the double product
    // lies just below the whole number, and the tracker has always been
    // given the smaller unit count there.
    const double units = milliseconds * 0.14925373134328357;
    return static_cast<std::uint8_t>(static_cast<int>(units));
}

int TxDelayMsForUnits(std::uint8_t units, int lowest) {
    // One unit is 6.7 ms, so every unit count is reached; stop before the
    // product passes 255 units and the count wraps.
    constexpr int kPast255Units = 1716;
    for (int from : {std::max(lowest, 0), 0})
        for (int ms = from; ms < kPast255Units; ++ms)
            if (TxDelayUnits(ms) == units) return ms;
    return kPast255Units - 1;
}

// --- Intervals

std::uint8_t IntervalUnits(int seconds) {
    int q = seconds / kSecondsPerIntervalUnit;
    const int r = seconds - kSecondsPerIntervalUnit * q;
    if (r > kSecondsPerIntervalUnit / 2) ++q;
    return static_cast<std::uint8_t>(q);
}

int IntervalSecondsForUnits(std::uint8_t units) { return units * kSecondsPerIntervalUnit; }

// --- Symbol table

std::array<char, 2> SymbolTableCode(int useAltIconTable) {
    const std::string digits =
        HexDigits(useAltIconTable ? kAlternateSymbolTable : kPrimarySymbolTable, 2, HexLetters::Upper);
    return {digits[0], digits[1]};
}

SymbolTableReading SymbolTableFromCode(std::array<char, 2> code) {
    const std::uint8_t value = HexByteAt(std::string_view(code.data(), code.size()), 0);
    const bool alt = value == kAlternateSymbolTable;
    return {alt ? 1 : 0, code == SymbolTableCode(alt ? 1 : 0), alt || value == kPrimarySymbolTable};
}

// --- Message bits

char MessageDigit(int messageCode) { return HexDigits(static_cast<unsigned>((~messageCode) & 7), 1)[0]; }

MessageReading MessageCodeFromDigit(char digit) {
    const std::uint8_t bits = HexDigitValue(digit);
    return {7 - (bits & 7), bits <= 7};
}

}  // namespace trovik
