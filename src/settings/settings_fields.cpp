/*
 * Turns a TrackerSettings record into the texts and indexes that boxes or the command line hold,
 * and reads them back with checks. IntMember and TextMember resolve a table entry to the record
 * member it names, using field.profile to pick the configuration. FillSettings walks
 * kSettingsFields in order, takes each value from a SettingsSource, and writes it through
 * SetFieldIndex or SetFieldFromText. It stops at the first message. SettingsForm is a
 * SettingsSource built from a record and keyed by TableIndex, so a record can go out to form
 * values and come back through FillSettings.
 */
#include "settings/settings_fields.h"

#include <stdexcept>

#include "settings/number_text.h"
#include "text/hex_text.h"

namespace trovik {
namespace {

// The pointer difference only means something for an element of kSettingsFields itself. A copy of
// an entry gives no valid slot, so callers must pass references into the table.
std::size_t TableIndex(const SettingsField& field) {
    return static_cast<std::size_t>(&field - kSettingsFields.data());
}

// This is a template so one body serves both const and mutable records: the return type follows
// the constness of s. It returns nullptr for text fields and for Ssid, which is a byte member and
// is handled separately. Shared fields have profile -1 and never index profiles.
template <class Settings>
auto IntMember(Settings& s, const SettingsField& f) -> decltype(&s.autoTxDelayMs) {
    switch (f.id) {
        case FieldId::AutoIntervalSecs: return &s.profiles[f.profile].autoIntervalSecs;
        case FieldId::BeaconEvery: return &s.profiles[f.profile].beaconEvery;
        case FieldId::UseAltIconTable: return &s.profiles[f.profile].useAltIconTable;
        case FieldId::ManualIntervalSecs: return &s.profiles[f.profile].manualIntervalSecs;
        case FieldId::QuietTimeSecs: return &s.profiles[f.profile].quietTimeSecs;
        case FieldId::SlowSpeedFactor: return &s.profiles[f.profile].slowSpeedFactor;
        case FieldId::MessageCode: return &s.profiles[f.profile].messageCode;
        case FieldId::AutoTxDelayMs: return &s.autoTxDelayMs;
        case FieldId::ManualTxDelayMs: return &s.manualTxDelayMs;
        case FieldId::ShownProfile: return &s.shownProfile;
        case FieldId::ComPortIndex: return &s.comPortIndex;
        default: return nullptr;
    }
}

// Like IntMember, but for the four text fields. Every other id gives nullptr.
template <class Settings>
auto TextMember(Settings& s, const SettingsField& f) -> decltype(&s.profiles[0].path) {
    switch (f.id) {
        case FieldId::Callsign: return &s.profiles[f.profile].callsign;
        case FieldId::Path: return &s.profiles[f.profile].path;
        case FieldId::BeaconText: return &s.profiles[f.profile].beaconText;
        case FieldId::IconCode: return &s.profiles[f.profile].iconCode;
        default: return nullptr;
    }
}

}  // namespace

// Each enumerator has a case, so the empty view after the switch is reached only for a value
// outside the enum.
std::string_view FieldDescription(FieldId id) {
    switch (id) {
        case FieldId::AutoIntervalSecs: return "Delay between automatic transmissions, in seconds (10 to 2550, rounded to the nearest 10)";
        case FieldId::Callsign: return "Station callsign, at most 6 characters, in capitals";
        case FieldId::Path: return "Digipeater path, at most 27 characters: up to three names, each with an optional -SSID, separated by commas";
        case FieldId::BeaconEvery: return "Send the beacon text every this many transmissions (1 to 255)";
        case FieldId::BeaconText: return "Beacon text, at most 50 characters";
        case FieldId::IconCode: return "Map symbol (icon number) as two hexadecimal digits";
        case FieldId::UseAltIconTable: return "Take the symbol from the alternate symbol table (true or false)";
        case FieldId::ManualIntervalSecs: return "Delay between manual transmissions, in seconds (10 to 2550, rounded to the nearest 10)";
        case FieldId::QuietTimeSecs: return "Quiet time before a transmission, in seconds (0 to 255)";
        case FieldId::SlowSpeedFactor: return "Slow speed factor (1 to 255)";
        case FieldId::Ssid: return "Station SSID (0 to 15)";
        case FieldId::MessageCode: return "Mic-E message: Off Duty, En Route, In Service, Returning, Committed, Special, Priorty or Emergency (or 0 to 7)";
        case FieldId::AutoTxDelayMs: return "TX delay of automatic transmissions in ms (35 to 1700, stored in steps of about 6.7 ms), shared by both configurations";
        case FieldId::ManualTxDelayMs: return "TX delay of manual transmissions in ms (35 to 1700, stored in steps of about 6.7 ms), shared by both configurations";
        case FieldId::ShownProfile: return "Configuration the window shows when it opens: 0 or 1";
        case FieldId::ComPortIndex: return "Serial port for programming: 0 to 7 for COM1 to COM8";
    }
    return {};
}

// The text is built from the table's lowest and highest. For the TX delays, 67 tenths gives "6" +
// "." + "7", so the box reads "milliseconds, 35 to 1700, stored in steps of about 6.7 ms". For
// IconCode, a highest of 2 gives "2 hexadecimal digits". Flags and lists break out of the switch
// and return empty.
std::string FieldUnitAndRange(const SettingsField& field) {
    const std::string range = std::to_string(field.lowest) + " to " + std::to_string(field.highest);
    const std::string limit = std::to_string(field.highest);
    switch (field.id) {
        case FieldId::AutoIntervalSecs:
        case FieldId::ManualIntervalSecs:
            return "seconds, " + range + ", rounded to the nearest " + std::to_string(kSecondsPerIntervalUnit);
        case FieldId::QuietTimeSecs: return "seconds, " + range;
        case FieldId::BeaconEvery: return "transmissions, " + range;
        case FieldId::SlowSpeedFactor:
        case FieldId::Ssid: return range;
        case FieldId::AutoTxDelayMs:
        case FieldId::ManualTxDelayMs:
            return "milliseconds, " + range + ", stored in steps of about " +
                   std::to_string(kTxDelayStepTenthsOfMs / 10) + "." + std::to_string(kTxDelayStepTenthsOfMs % 10) +
                   " ms";
        case FieldId::Callsign: return "up to " + limit + " characters";
        case FieldId::Path:
            return "up to " + std::to_string(kPathElements) + " names separated by commas, " + limit +
                   " characters at most";
        case FieldId::BeaconText: return "up to " + limit + " characters";
        case FieldId::IconCode: return limit + " hexadecimal digits";
        case FieldId::UseAltIconTable:
        case FieldId::MessageCode:
        case FieldId::ShownProfile:
        case FieldId::ComPortIndex: break;
    }
    return {};
}

// Configurations are numbered from 1 in keys, so profile 0 becomes "configuration1.".
std::string QualifiedKey(const SettingsField& field) {
    if (field.profile < 0) return std::string(field.key);
    return "configuration" + std::to_string(field.profile + 1) + "." + std::string(field.key);
}

// Linear search over all 28 entries, building each qualified key. An unknown key returns nullptr.
const SettingsField* FindFieldByKey(std::string_view qualifiedKey) {
    for (const auto& f : kSettingsFields)
        if (QualifiedKey(f) == qualifiedKey) return &f;
    return nullptr;
}

// A shared entry (profile -1) matches whatever profile is asked for, so FindField(AutoTxDelayMs,
// 0) finds the shared entry. An id with no matching entry, such as Ssid with profile 2, throws
// logic_error.
const SettingsField& FindField(FieldId id, int profile) {
    for (const auto& f : kSettingsFields)
        if (f.id == id && (f.profile == profile || f.profile < 0)) return f;
    throw std::logic_error("no such settings field");
}

std::string IntegerMessage() { return "Please enter an integer."; }

std::string RangeMessage(int lowest, int highest) {
    return "Please enter an integer between " + std::to_string(lowest) + " and " +
           std::to_string(highest) + ".";
}

// A byte box fails on any value beyond one byte, whatever the field's own range.
std::string ByteMessage() { return RangeMessage(0, 255); }

std::string LengthMessage(int limit) {
    return "Please enter no more than " + std::to_string(limit) + " characters.";
}

std::string IconCodeMessage() { return "Please enter the icon number as two hexadecimal digits."; }

std::string PathElementMessage() {
    return "Please enter each path element as a name of up to 6 letters and digits, with an optional SSID from 0 "
           "to 15, and one comma between elements.";
}

std::string PathLengthMessage() { return "Please enter no more than three path elements."; }

std::string CallsignMessage() { return "Please enter a callsign."; }

std::string CharacterMessage() {
    return "Please enter only characters the tracker can send: letters, digits, signs and the Latin-1 letters.";
}

// Counts elements by counting commas only, so "A,,B" counts 3. Rejecting the empty element is left
// to PathElementsAreAddresses.
std::size_t PathElementCount(std::string_view path) {
    if (path.empty()) return 0;
    std::size_t count = 1;
    for (const char c : path) count += c == ',' ? 1 : 0;
    return count;
}

bool PathElementsAreAddresses(std::string_view path) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // An SSID is one or two digits. Two digits pass only as 10 to 15, so "05" and "16" are both
    // rejected.
    auto ssidIsValid = [&](std::string_view ssid) {
        if (ssid.empty() || ssid.size() > 2) return false;
        for (char c : ssid)
            if (!isDigit(c)) return false;
        if (ssid.size() == 2) return ssid[0] == '1' && ssid[1] <= '5';
        return true;
    };
    if (path.empty()) return true;
    // Each pass takes the element from start up to the next comma, or to the end. A trailing comma
    // leaves an empty final element, whose empty name returns false.
    for (std::size_t start = 0;;) {
        const std::size_t comma = path.find(',', start);
        const std::string_view element = path.substr(start, comma == std::string_view::npos ? path.npos : comma - start);
        // The name ends at the first dash and everything after it is the SSID. So "A-1-2" has SSID
        // "1-2", which fails the digit test.
        const std::size_t dash = element.find('-');
        const std::string_view name = element.substr(0, dash);
        if (name.empty() || name.size() > 6) return false;
        for (char c : name)
            if (!isDigit(c) && !isLetter(c)) return false;
        if (dash != std::string_view::npos && !ssidIsValid(element.substr(dash + 1))) return false;
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// Bytes are read unsigned, so 0xA0 to 0xFF pass. Only 0x00 to 0x1F and 0x7F to 0x9F are refused.
bool SendableText(std::string_view latin1) {
    for (const char c : latin1) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
    }
    return true;
}

// Ssid is the only Byte field, so it is read straight from the profile and printed in decimal.
std::string FieldText(const TrackerSettings& settings, const SettingsField& field) {
    if (field.kind == FieldKind::Text) return *TextMember(settings, field);
    if (field.kind == FieldKind::Byte) return std::to_string(settings.profiles[field.profile].ssid);
    return std::to_string(*IntMember(settings, field));
}

// Flags, indexes and ints come back as stored. A text field throws because it has no number.
int FieldNumber(const TrackerSettings& settings, const SettingsField& field) {
    if (field.kind == FieldKind::Byte) return settings.profiles[field.profile].ssid;
    if (field.kind == FieldKind::Text) throw std::logic_error("a text field has no index");
    return *IntMember(settings, field);
}

// In every branch the value is written before any check, so a rejected entry stays in the record
// beside its message. Text checks run in a fixed order: length, icon digits, characters, empty
// callsign, then path element count and addresses. The first failure decides the message.
std::optional<std::string> SetFieldFromText(TrackerSettings& settings, const SettingsField& field,
                                         std::string_view text) {
    switch (field.kind) {
        case FieldKind::Int: {
            const auto value = ParseIntText(text);
            if (!value) return IntegerMessage();
            *IntMember(settings, field) = *value;
            // An interval of 5, for example, is stored and then answered with "between 10 and
            // 2550".
            if (*value < field.lowest || *value > field.highest)
                return RangeMessage(field.lowest, field.highest);
            return std::nullopt;
        }
        case FieldKind::Byte: {
            const auto value = ParseByteText(text);
            // Values above 255 stop here, so the uint8_t cast on the next line cannot wrap.
            if (!value || *value > 255) return ByteMessage();
            settings.profiles[field.profile].ssid = static_cast<std::uint8_t>(*value);
            if (*value < field.lowest || *value > field.highest)
                return RangeMessage(field.lowest, field.highest);
            return std::nullopt;
        }
        case FieldKind::Text: {
            *TextMember(settings, field) = std::string(text);
            if (text.size() > static_cast<std::size_t>(field.highest))
                return LengthMessage(field.highest);
            // Two hex digits are what the image needs at the icon's place;
            // anything else would write a broken record.
            if (field.id == FieldId::IconCode &&
                (text.size() != 2 || !IsHexDigit(text[0]) || !IsHexDigit(text[1])))
                return IconCodeMessage();
            // The icon code was already proven to be two hex digits, so it skips the character
            // test.
            if (field.id != FieldId::IconCode && !SendableText(text)) return CharacterMessage();
            // A station without a callsign sends from nobody.
            if (field.id == FieldId::Callsign && text.empty()) return CallsignMessage();
            // Where an element would be cut or dropped, or its SSID read as
            // another character, the tracker would get another path than
            // typed.
            if (field.id == FieldId::Path) {
                // Counting comes before the address test. So "A,B,C,D" gets the length message
                // even if an element is also malformed.
                if (PathElementCount(text) > kPathElements) return PathLengthMessage();
                if (!PathElementsAreAddresses(text)) return PathElementMessage();
            }
            return std::nullopt;
        }
        case FieldKind::Flag:
        case FieldKind::Index:
            break;
    }
    throw std::logic_error("a flag or index is not read from text");
}

// The kind is checked along with the member, so an int field such as an interval is refused even
// though IntMember finds it. The value itself is not range-checked.
void SetFieldIndex(TrackerSettings& settings, const SettingsField& field, int value) {
    int* member = IntMember(settings, field);
    if (member == nullptr || (field.kind != FieldKind::Flag && field.kind != FieldKind::Index))
        throw std::logic_error("not a flag or index field");
    *member = value;
}

// Byte values are cast without a check, so 260 becomes 4. Text fields have no int member and
// throw.
void SetFieldNumber(TrackerSettings& settings, const SettingsField& field, int value) {
    if (field.kind == FieldKind::Byte) {
        settings.profiles[field.profile].ssid = static_cast<std::uint8_t>(value);
        return;
    }
    int* member = IntMember(settings, field);
    if (member == nullptr) throw std::logic_error("a text field has no number");
    *member = value;
}

// Fields before the rejected one are already written into settings, and later ones are untouched.
// The returned pointer points into kSettingsFields, so callers can use it with TableIndex or
// SettingsForm.
std::optional<FieldError> FillSettings(const SettingsSource& source, TrackerSettings& settings) {
    for (const auto& field : kSettingsFields) {
        if (field.kind == FieldKind::Flag || field.kind == FieldKind::Index) {
            SetFieldIndex(settings, field, source.Index(field));
            continue;
        }
        if (auto message = SetFieldFromText(settings, field, source.Text(field)))
            return FieldError{&field, std::move(*message)};
    }
    return std::nullopt;
}

// Each slot is filled in exactly one of the two arrays, chosen by kind. The other array keeps its
// default of an empty string or 0 for that slot.
SettingsForm::SettingsForm(const TrackerSettings& settings) {
    for (const auto& field : kSettingsFields) {
        const auto i = TableIndex(field);
        if (field.kind == FieldKind::Flag || field.kind == FieldKind::Index)
            indexes_[i] = FieldNumber(settings, field);
        else
            texts_[i] = FieldText(settings, field);
    }
}

// Returns the stored text as it stands. Flag and index slots give an empty string.
std::string SettingsForm::Text(const SettingsField& field) const { return texts_[TableIndex(field)]; }
int SettingsForm::Index(const SettingsField& field) const { return indexes_[TableIndex(field)]; }
void SettingsForm::SetText(const SettingsField& field, std::string text) {
    texts_[TableIndex(field)] = std::move(text);
}
// Neither setter checks the field's kind. A value put in the wrong array is simply never read by
// FillSettings.
void SettingsForm::SetIndex(const SettingsField& field, int value) { indexes_[TableIndex(field)] = value; }

}  // namespace trovik
