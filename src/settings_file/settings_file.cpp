/*
 * Reads settings from a TOML text and from --set overrides, and writes them back as TOML.
 * LoadSettings parses the text and walks its tables with ApplyTable, which finds each key's field
 * and hands the node to ApplyNode. The overrides then pass through ApplyText into the same
 * SettingsForm, so an override replaces the file's value. FillSettings then checks the form and
 * fills TrackerSettings, and the port, held beside the form, is set last. WriteSettingsFile writes
 * the fields in SettingsFileOrder using SettingsValueText. ReadSettingsOrImage either decodes a
 * hex image or loads the text as settings.
 */
#include "settings_file/settings_file.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include <toml++/toml.h>

#include "settings/number_text.h"
#include "settings/settings_fields.h"
#include "text/single_byte_text.h"
#include "text/hex_text.h"
#include "text/nearest_name.h"

namespace trovik {
namespace {

// Only ASCII A to Z are folded, so any other byte must match exactly. Strings of different lengths
// never match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Accepts an entry name in any case, the "Priority" spelling, or a single digit. For example, "en
// route" gives 1 and "7" gives 7, while "07", " 7" and "8" give nothing.
std::optional<int> MessageCodeFromText(std::string_view text) {
    for (int i = 0; i < kMessageListSize; ++i)
        if (EqualsIgnoringCase(text, kMessageListEntries[static_cast<std::size_t>(i)])) return i;
    // The list spells it "Priorty", as the tracker's own list always has;
    // the word spelt right means the same entry.
    if (EqualsIgnoringCase(text, "Priority")) return 6;
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '7') return text[0] - '0';
    return std::nullopt;
}

// These are the values quoted in a refusal for an index or flag field; any other field is told "an
// integer".
std::string AcceptedIndexValues(const SettingsField& field) {
    switch (field.id) {
        case FieldId::UseAltIconTable: return "true, false, 0 or 1";
        case FieldId::MessageCode:
            return "0 to 7 or one of \"Off Duty\", \"En Route\", \"In Service\", \"Returning\", "
                   "\"Committed\", \"Special\", \"Priorty\" (or \"Priority\"), \"Emergency\"";
        case FieldId::ShownProfile: return "0 or 1";
        default: return "an integer";
    }
}

// The tool's own list choices (the port, the shown configuration) are
// numbers in a settings file, read as a box's number and checked as one.
bool IsNumberedChoice(const SettingsField& field) {
    return field.id == FieldId::ComPortIndex || field.id == FieldId::ShownProfile;
}

// An index or flag value given as an integer.
std::optional<std::string> CheckIndex(const SettingsField& field, long long value) {
    // The range includes both ends. An out-of-range port index or shown configuration is given its
    // numeric range; any other field is given its accepted values.
    if (value >= field.lowest && value <= field.highest) return std::nullopt;
    if (IsNumberedChoice(field)) return RangeMessage(field.lowest, field.highest);
    return "expected " + AcceptedIndexValues(field);
}

// A box's text: what the user would have typed into the window.
std::string BoxText(const SettingsField& field, std::string_view utf8) {
    // The UTF-8 is converted to single-byte text first and upper-cased afterwards for an
    // upper-case box, so the form holds what typing into the window would give.
    std::string text = Latin1FromUtf8(utf8);
    return field.upperCase ? UpperCaseLatin1(text) : text;
}

// Applies one value given as text (from --set, or a TOML string).
std::optional<std::string> ApplyText(SettingsForm& form, const SettingsField& field, std::string_view text) {
    // Number and text boxes keep the text as given, apart from upper-casing; it is checked only
    // when FillSettings reads the form, so " 00042 " is stored as typed.
    if (field.kind == FieldKind::Int || field.kind == FieldKind::Byte || field.kind == FieldKind::Text) {
        form.SetText(field, BoxText(field, text));
        return std::nullopt;
    }
    if (field.id == FieldId::MessageCode) {
        const auto code = MessageCodeFromText(text);
        if (!code) return "expected " + AcceptedIndexValues(field);
        form.SetIndex(field, *code);
        return std::nullopt;
    }
    // Only these four exact spellings are taken; "TRUE" or "yes" is refused.
    if (field.id == FieldId::UseAltIconTable) {
        if (text == "true" || text == "1") form.SetIndex(field, 1);
        else if (text == "false" || text == "0") form.SetIndex(field, 0);
        else return "expected " + AcceptedIndexValues(field);
        return std::nullopt;
    }
    // The index fields left here must parse as an integer and then pass CheckIndex's range check.
    const std::optional<int> value = ParseIntText(text);
    if (!value) return IsNumberedChoice(field) ? RangeMessage(field.lowest, field.highest) : IntegerMessage();
    if (auto problem = CheckIndex(field, *value)) return problem;
    form.SetIndex(field, *value);
    return std::nullopt;
}

std::string TypeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a floating-point number";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        default: return "a date or time";
    }
}

// Checks a TOML node's type against the field's kind before applying it. Strings go through
// ApplyText as --set values do. Integers fill number boxes as decimal text, or set an index after
// a range check. Booleans set only flags. Any other node type is refused with a message that names
// both the expected type and the given one.
std::optional<std::string> ApplyNode(SettingsForm& form, const SettingsField& field, const toml::node& node) {
    const bool numeric = field.kind == FieldKind::Int || field.kind == FieldKind::Byte;
    if (auto s = node.as_string()) {
        if (field.kind == FieldKind::Flag) return "expected true or false, not " + TypeName(node);
        // Among index fields, only the port index, the shown configuration and the message code
        // may be written as a string.
        if (field.kind == FieldKind::Index && !IsNumberedChoice(field) && field.id != FieldId::MessageCode)
            return "expected an integer, not " + TypeName(node);
        return ApplyText(form, field, s->get());
    }
    if (auto i = node.as_integer()) {
        if (field.kind == FieldKind::Text) return "expected a string, not " + TypeName(node);
        if (numeric) {
            // The integer becomes decimal text, so it meets the same checks in FillSettings as a
            // typed number.
            form.SetText(field, std::to_string(i->get()));
            return std::nullopt;
        }
        // CheckIndex runs first, so only a value from lowest to highest is narrowed to int.
        if (auto problem = CheckIndex(field, i->get())) return problem;
        form.SetIndex(field, static_cast<int>(i->get()));
        return std::nullopt;
    }
    if (auto b = node.as_boolean()) {
        if (field.kind != FieldKind::Flag) return "expected " + std::string(numeric ? "an integer or a string" : field.kind == FieldKind::Text ? "a string" : "an integer") + ", not " + TypeName(node);
        form.SetIndex(field, b->get() ? 1 : 0);
        return std::nullopt;
    }
    // Floats, arrays, tables and dates reach this point, and the message is chosen by the field's
    // kind.
    switch (field.kind) {
        case FieldKind::Int:
        case FieldKind::Byte: return "expected an integer or a string, not " + TypeName(node);
        case FieldKind::Text: return "expected a string, not " + TypeName(node);
        case FieldKind::Flag: return "expected true or false, not " + TypeName(node);
        case FieldKind::Index: return "expected " + AcceptedIndexValues(field) + ", not " + TypeName(node);
    }
    return std::nullopt;
}

// The key of the port by name, which no box of the window shows: the port
// list shows it among the COM ports.
constexpr std::string_view kPortKey = "port";

// What a key that names no setting was likely meant to be: both
// configurations' keys for a bare name ("callsign"), else the nearest key.
std::string KeySuggestion(const std::string& key) {
    // The port key is a candidate too, beside each field's qualified key.
    std::vector<std::string> keys{std::string(kPortKey)};
    std::string qualified;
    for (const SettingsField& field : kSettingsFields) {
        keys.push_back(QualifiedKey(field));
        // A per-configuration field whose bare key matches in any case adds its qualified key.
        // Each configuration's key is joined with " or ".
        if (field.profile >= 0 && EqualsIgnoringCase(field.key, key))
            qualified += (qualified.empty() ? "" : " or ") + QualifiedKey(field);
    }
    if (!qualified.empty()) return "; did you mean " + qualified + "?";
    // With no bare-key match, the nearest of all keys is offered, if NearestName finds one;
    // otherwise the user is pointed to the command that lists them.
    if (const auto meant = NearestName(key, keys)) return "; did you mean " + *meant + "?";
    return "; 'trovik-cli defaults' lists the keys";
}

// Walks one table and stops at the first problem. Keys inside a configuration table are looked up
// with the "configurationN." prefix. Nesting is followed only at the top level, and "port" is
// matched only there, because inside a table its name carries the prefix.
std::optional<std::string> ApplyTable(SettingsForm& form, std::string& port, const toml::table& table,
                                      const std::string& prefix) {
    for (const auto& [key, node] : table) {
        const std::string name = prefix + std::string(key.str());
        if (name == kPortKey) {
            const auto* text = node.as_string();
            if (!text) return name + ": expected a string, not " + TypeName(node);
            // A later port entry replaces an earlier one, and a --set port replaces both.
            port = text->get();
            continue;
        }
        if (prefix.empty() && (key.str() == "configuration1" || key.str() == "configuration2")) {
            const auto* inner = node.as_table();
            if (!inner) return name + ": expected a table, not " + TypeName(node);
            if (auto problem = ApplyTable(form, port, *inner, name + ".")) return problem;
            continue;
        }
        const SettingsField* field = FindFieldByKey(name);
        if (!field) {
            // A table that names no setting gets its own message, in table form.
            if (node.is_table()) return "unknown table [" + name + "]";
            return "unknown key '" + name + "'";
        }
        if (auto problem = ApplyNode(form, *field, node)) return name + ": " + *problem;
    }
    return std::nullopt;
}

// Whether text is well-formed UTF-8, the only text a TOML file holds: no
// stray or overlong sequences, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    // Each step decodes one sequence: the lead byte gives the length and the smallest code point
    // that length may hold. Lead bytes 80 to BF and F8 to FF are refused outright.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        std::uint32_t code = lead;
        std::uint32_t least = 0;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0) { length = 2; code = lead & 0x1Fu; least = 0x80; }
            else if ((lead & 0xF0) == 0xE0) { length = 3; code = lead & 0x0Fu; least = 0x800; }
            else if ((lead & 0xF8) == 0xF0) { length = 4; code = lead & 0x07u; least = 0x10000; }
            else return false;
        }
        // A sequence cut off by the end of the text is refused.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // C0 80 decodes to 0, below 0x80, so it is refused as overlong. ED A0 80 gives 0xD800, a
        // surrogate. F4 90 80 80 gives 0x110000, past the limit.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// A TOML string of UTF-8 text.
std::string QuotedUtf8(std::string_view utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"') out += "\\\"";
        else if (ch == '\\') out += "\\\\";
        else if (ch == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) out += "\\u" + HexDigits(c, 4, HexLetters::Upper);
        else out += ch;
    }
    return out + "\"";
}

// Setting texts are single-byte and are converted to UTF-8 first, since a TOML file holds UTF-8.
std::string Quoted(std::string_view latin1) { return QuotedUtf8(Utf8FromLatin1(latin1)); }

}  // namespace

SettingsLoadResult LoadSettings(const std::string& tomlText, const std::string& fileName,
                                const std::vector<std::string>& overrides) {
    SettingsLoadResult result;
    SettingsForm form;
    std::string port;
    std::vector<const SettingsField*> setByOverride;
    // Empty text means no file, so the form keeps its defaults and only the overrides apply.
    if (!tomlText.empty()) {
        toml::table table;
        try {
            table = toml::parse(tomlText, fileName);
        } catch (const toml::parse_error& e) {
            std::ostringstream message;
            // A parse error is reported as file:line:column: description.
            message << fileName << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
                    << e.description();
            result.error = message.str();
            return result;
        }
        if (auto problem = ApplyTable(form, port, table, "")) {
            result.error = fileName + ": " + *problem;
            return result;
        }
    }
    // Overrides apply after the file, in the order given, so the last one for a key wins. The
    // split is at the first '=', so "beaconText=a=b" sets "a=b".
    for (const std::string& assignment : overrides) {
        const auto equals = assignment.find('=');
        if (equals == std::string::npos) {
            result.error = "--set " + assignment + ": expected KEY=VALUE";
            return result;
        }
        const std::string key = assignment.substr(0, equals);
        const std::string_view value = std::string_view(assignment).substr(equals + 1);
        // As a settings file holds it: a value in another encoding would
        // otherwise turn into question marks without a word.
        if (!IsUtf8(value)) {
            result.error = "--set " + key + ": expected UTF-8 text" +
                           (key == kPortKey ? std::string(" (--port takes any name)")
                                            : std::string(" (is the terminal set to another encoding?)"));
            return result;
        }
        if (key == kPortKey) {
            port = value;
            continue;
        }
        const SettingsField* field = FindFieldByKey(key);
        if (!field) {
            result.error = "--set: unknown key '" + key + "'" + KeySuggestion(key);
            return result;
        }
        if (auto problem = ApplyText(form, *field, value)) {
            result.error = "--set " + key + ": " + *problem;
            return result;
        }
        // The field is remembered so that a failure on it can report the setting's own limits.
        setByOverride.push_back(field);
    }
    TrackerSettings settings;
    // FillSettings reads the whole form in the window's reading order and reports the first field
    // that fails.
    if (auto failure = FillSettings(form, settings)) {
        const SettingsField& field = *failure->field;
        // A number given with --set is told the setting's own limits: the
        // box's words for a byte ("between 0 and 255") say what the box
        // holds, not what the tracker takes.
        const bool number = field.kind == FieldKind::Int || field.kind == FieldKind::Byte;
        const bool overridden =
            std::find(setByOverride.begin(), setByOverride.end(), &field) != setByOverride.end();
        result.error = QualifiedKey(field) + ": " +
                       (number && overridden ? RangeMessage(field.lowest, field.highest) : failure->message);
        return result;
    }
    // The port is not part of the form, so it is set only after the form has been read.
    settings.port = port;
    result.settings = settings;
    return result;
}

// Builds the file line by line. A note for a field is written above its line whether or not
// comments are on.
std::string WriteSettingsFile(const TrackerSettings& settings, bool withComments,
                              const std::vector<SettingsFileNote>& notes) {
    std::ostringstream out;
    if (withComments)
        out << "# Trovik settings. Every key is optional: a key left out keeps its default.\n"
               "# A number may also be written as a string, read exactly as typed into the\n"
               "# window's box (\" 00042 \" is 42).\n";
    auto writeField = [&](const SettingsField& field) {
        if (withComments) out << "\n# " << FieldDescription(field.id) << "\n";
        for (const SettingsFileNote& note : notes)
            if (note.field == &field) out << "# Note: " << note.text << "\n";
        out << field.key << " = " << SettingsValueText(settings, field) << "\n";
        // The port line follows comPortIndex, which keeps it among the shared keys before any
        // table header. Inside [configuration1] it would read back as an unknown key.
        if (field.id != FieldId::ComPortIndex) return;
        if (withComments)
            out << "\n# Serial port by name, used instead of comPortIndex: a device such as /dev/ttyUSB0, "
                   "its\n# /dev/serial/by-id/ name, or COM12\n";
        // The port is quoted as UTF-8 as it stands, not converted like the single-byte setting
        // texts.
        if (!settings.port.empty()) out << kPortKey << " = " << QuotedUtf8(settings.port) << "\n";
        else if (withComments) out << "# " << kPortKey << " = \"/dev/ttyUSB0\"\n";
    };
    // The shared fields pass FindField -1 as their profile; if that is the profile they carry, no
    // header is written before them. A header is written each time the profile changes, numbered
    // profile + 1.
    int profile = -1;
    for (const SettingsField* field : SettingsFileOrder()) {
        if (field->profile != profile) {
            profile = field->profile;
            out << "\n[configuration" << profile + 1 << "]\n";
        }
        writeField(*field);
    }
    return out.str();
}

std::vector<const SettingsField*> SettingsFileOrder() {
    // The order of the window's controls, not the reading order: the
    // shared settings first, then each configuration's.
    static constexpr FieldId kSharedOrder[] = {FieldId::AutoTxDelayMs, FieldId::ManualTxDelayMs,
                                               FieldId::ComPortIndex, FieldId::ShownProfile};
    static constexpr FieldId kProfileOrder[] = {
        FieldId::Callsign, FieldId::Ssid, FieldId::Path, FieldId::AutoIntervalSecs,
        FieldId::ManualIntervalSecs, FieldId::QuietTimeSecs, FieldId::SlowSpeedFactor,
        FieldId::IconCode, FieldId::UseAltIconTable, FieldId::MessageCode,
        FieldId::BeaconText, FieldId::BeaconEvery};
    std::vector<const SettingsField*> order;
    // The shared settings are looked up with profile -1, and each configuration's with 0 and then
    // 1.
    for (FieldId id : kSharedOrder) order.push_back(&FindField(id, -1));
    for (int profile = 0; profile < 2; ++profile)
        for (FieldId id : kProfileOrder) order.push_back(&FindField(id, profile));
    return order;
}

std::string SettingsValueText(const TrackerSettings& settings, const SettingsField& field) {
    switch (field.kind) {
        // Texts are quoted after conversion to UTF-8. A message code is written as its entry name,
        // so code 1 becomes "En Route". A code outside the list is written as its number text.
        case FieldKind::Text: return Quoted(FieldText(settings, field));
        case FieldKind::Flag: return FieldNumber(settings, field) ? "true" : "false";
        case FieldKind::Index:
            if (field.id == FieldId::MessageCode) {
                const int code = FieldNumber(settings, field);
                if (code >= 0 && code < kMessageListSize)
                    return Quoted(kMessageListEntries[static_cast<std::size_t>(code)]);
            }
            return FieldText(settings, field);
        default: return FieldText(settings, field);
    }
}

std::string SettingsFileTooLarge(const std::string& path) {
    return "the settings file " + path + " is larger than 1 MiB (" + std::to_string(kMaxSettingsFileBytes) +
           " bytes), the most a settings file may hold; is it the right file?";
}

SettingsLoadResult ReadSettingsFile(FileAccess& files, const std::string& path,
                                    const std::vector<std::string>& overrides) {
    std::string text;
    if (!path.empty()) {
        // One byte past the limit is asked for, so a longer file shows up as too large rather than
        // being read in part.
        auto read = files.ReadFile(path, kMaxSettingsFileBytes + 1);
        if (!read.ok) return {std::nullopt, "cannot read the settings file " + path + ": " + read.reason};
        if (read.bytes.size() > kMaxSettingsFileBytes) return {std::nullopt, SettingsFileTooLarge(path)};
        text = std::move(read.bytes);
    }
    // Without a path, messages name the source "settings".
    return LoadSettings(text, path.empty() ? "settings" : path, overrides);
}

SettingsOrImageRead ReadSettingsOrImage(FileAccess& files, const std::string& path) {
    SettingsOrImageRead result;
    auto failed = [&](SettingsOrImageRead::Failure failure, std::string error) {
        result.failure = failure;
        result.error = std::move(error);
        return result;
    };
    // A settings file is read whole; of an image only the first 5801 bytes
    // count.
    auto read = files.ReadFile(path, kMaxSettingsFileBytes + 1);
    if (!read.ok) return failed(SettingsOrImageRead::Failure::Unreadable, "cannot read " + path + ": " + read.reason + ".");
    // The image test comes before the size check, so the limit applies only to settings files; the
    // read's cap is harmless for an image.
    if (LooksLikeHexImage(read.bytes)) {
        HexImageRead image = HexImageFromText(read.bytes, path, ImageRole::Image);
        if (!image.image) return failed(SettingsOrImageRead::Failure::Unreadable, image.error);
        // The decoder's notes say what the settings cannot carry back exactly; they are kept
        // beside the image for the caller.
        DecodedSettings decoded = DecodeSettingsBlock(*image.image);
        result.image = std::move(image.image);
        result.settings = decoded.settings;
        result.notes = std::move(decoded.notes);
        return result;
    }
    if (read.bytes.size() > kMaxSettingsFileBytes)
        return failed(SettingsOrImageRead::Failure::BadSettings, SettingsFileTooLarge(path));
    // No overrides apply when reading this way.
    SettingsLoadResult loaded = LoadSettings(read.bytes, path, {});
    if (!loaded.settings) return failed(SettingsOrImageRead::Failure::BadSettings, loaded.error);
    result.settings = *loaded.settings;
    return result;
}

}  // namespace trovik
