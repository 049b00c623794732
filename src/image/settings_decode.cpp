/*
 * Reads an image's settings block back into tracker settings, the reverse of PatchSettingsBlock.
 * DecodeSettingsBlock runs a Decoder that walks kSettingsBlockLayout in order and hands each entry
 * to a reader for its encoding. Each reader fills the profile's value and adds notes for bytes it
 * cannot give back exactly, or for values export would refuse. Paths depend on state carried
 * between entries: each SSID entry records whether its station address was marked last, and each
 * path is read against the working addresses the previous path left, so the layout order matters.
 * Last, the decoded settings are written into a copy of the image and compared, and any differing
 * entry still without a note gets one.
 */
#include "image/settings_decode.h"

#include <algorithm>
#include <array>

#include "image/field_encoders.h"
#include "settings/settings_fields.h"
#include "text/single_byte_text.h"

namespace trovik {
namespace {

// The octet as exactly two hex digits, so 0x0A keeps its leading zero.
std::string Hex(std::uint8_t octet) { return HexDigits(octet, 2); }

// The text of a settings value, for notes. Control characters are written
// as \u escapes, as a settings file writes them, so that a note stays one
// line of text: a settings file carries it as a comment.
std::string Shown(const std::string& latin1) {
    std::string out = "\"";
    for (char ch : Utf8FromLatin1(latin1)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) out += "\\u" + HexDigits(c, 4, HexLetters::Upper);
        else out += ch;
    }
    return out + "\"";
}

std::string AddressesText(const WorkingAddresses& addresses) {
    std::string text;
    // Each octet of each address in turn, with one space between octets and none before the first.
    for (const auto& address : addresses)
        for (std::uint8_t octet : address) text += (text.empty() ? "" : " ") + Hex(octet);
    return text;
}

// Reads the block entry by entry, in layout order, with the encoders'
// reverse directions; this class only says what could not be read back.
class Decoder {
public:
    // Only a reference is kept, so the image must outlive the Decoder; DecodeSettingsBlock runs it
    // at once.
    explicit Decoder(const HexImage& image) : image_(image) {}

    // The encode-back check must come after every entry is read, because it skips entries that
    // already carry a note. The result is moved out, so Run gives a full result only once.
    DecodedSettings Run() {
        for (const BlockEntry& e : kSettingsBlockLayout) Decode(e);
        NoteWhatDoesNotEncodeBack();
        return std::move(result_);
    }

private:
    const HexImage& image_;
    DecodedSettings result_;
    // Set by a profile's SSID entry and read by its path entry, which the layout places after it;
    // both start false.
    std::array<bool, 2> stationIsLast_{};
    // What the previous profile's path left in the working addresses.
    WorkingAddresses addresses_ = BlankWorkingAddresses();

    std::uint8_t Low(std::size_t word) const { return LowByteValue(image_, word); }
    // The characters of a word's low byte as the image has them.
    std::array<char, 2> LowText(std::size_t word) const {
        // The record's two hex characters as written, not their value, so their case is kept for
        // the icon code, symbol table and message digit.
        const std::size_t at = ImageRecord::LowByteOffset(word);
        return {image_.text[at], image_.text[at + 1]};
    }
    // The field description for the entry's field and profile; profile -1 selects the shared TX
    // delays.
    const SettingsField& Field(const BlockEntry& e) const { return FindField(e.field, e.profile); }
    // Called only for entries of profile 0 or 1; the shared TX delays go through SetNumber
    // instead.
    ProfileSettings& Profile(const BlockEntry& e) { return result_.settings.profiles[e.profile]; }
    void Note(const BlockEntry& e, std::string text) {
        result_.notes.push_back({e.field, e.profile, std::move(text), false});
    }
    // A remark does not count as explaining a difference: NoteWhatDoesNotEncodeBack still checks
    // an entry that has only remarks.
    void Remark(const BlockEntry& e, std::string text) {
        result_.notes.push_back({e.field, e.profile, std::move(text), true});
    }

    // Values the window refuses are kept, and said.
    void SetNumber(const BlockEntry& e, int value, const std::string& stored) {
        const SettingsField& field = Field(e);
        // The value is stored even when out of range, so the settings show what the image holds;
        // only then is the range checked.
        SetFieldNumber(result_.settings, field, value);
        if (value >= field.lowest && value <= field.highest) return;
        Note(e, "The image holds " + stored + ", outside " + std::to_string(field.lowest) + " to " +
                    std::to_string(field.highest) + ": export refuses this value until it is changed.");
    }

    void Decode(const BlockEntry& e) {
        switch (e.encoding) {
            case BlockEncoding::Callsign: DecodeCallsign(e); break;
            case BlockEncoding::Ssid: DecodeSsid(e); break;
            case BlockEncoding::PathAddresses: DecodePath(e); break;
            case BlockEncoding::TxDelay: {
                const std::uint8_t units = Low(e.firstWord);
                // 35 ms and 34 ms are both 5 units: take the one the
                // settings accept.
                const int ms = TxDelayMsForUnits(units, Field(e).lowest);
                // The note text shows both the stored units and the milliseconds they were read
                // as.
                SetNumber(e, ms, std::to_string(units) + " units of 6.7 ms (" + std::to_string(ms) + " ms)");
                break;
            }
            case BlockEncoding::Interval: {
                const std::uint8_t units = Low(e.firstWord);
                // Units are tens of seconds, so a stored 6 reads as 60 s.
                const int secs = IntervalSecondsForUnits(units);
                SetNumber(e, secs, std::to_string(units) + " units of " + std::to_string(kSecondsPerIntervalUnit) +
                                       " s (" + std::to_string(secs) + " s)");
                break;
            }
            case BlockEncoding::Octet: {
                // The byte is the value itself, 0 to 255, checked only against the field's range.
                const int value = Low(e.firstWord);
                SetNumber(e, value, std::to_string(value));
                break;
            }
            case BlockEncoding::IconCode: {
                // The template checks let only hex digits into a record.
                const auto code = LowText(e.firstWord);
                // Kept as the two characters, case included, with no check and no note of its own.
                Profile(e).iconCode = std::string(code.begin(), code.end());
                break;
            }
            case BlockEncoding::SymbolTable: DecodeSymbolTable(e); break;
            case BlockEncoding::MessageDigit: DecodeMessageDigit(e); break;
            case BlockEncoding::BeaconText: DecodeBeaconText(e); break;
        }
    }

    void DecodeCallsign(const BlockEntry& e) {
        std::string callsign;
        for (std::size_t i = 0; i < kCallsignLength; ++i) {
            // Each of the six words holds one character's octet; characters of code 0x80 or above
            // all share one octet, so which one it was is lost.
            const std::uint8_t octet = Low(e.firstWord + i);
            const AddressChar c = AddressCharFromOctet(octet);
            callsign += c.character;
            const std::string which = "Character " + std::to_string(i + 1);
            if (c.kind == AddressChar::Kind::High)
                Note(e, which + " was stored as " + Hex(octet) +
                            ", as every character of code 0x80 or above is: which one it was cannot be recovered. "
                            "It is written here as " + Shown(std::string(1, kHighCharacter)) +
                            ", which gives the same image.");
            else if (c.kind == AddressChar::Kind::NoCharacter)
                Note(e, which + " was stored as " + Hex(octet) + ", which no character gives; it is written here as '?'.");
        }
        while (!callsign.empty() && callsign.back() == ' ') callsign.pop_back();
        // Comparing with the capitalised copy finds any small letter.
        if (UpperCaseLatin1(callsign) != callsign)
            Note(e, "The image holds small letters, which a settings file's callsign turns into capitals.");
        // The trailing blanks removed above are the padding, so a block of six blanks leaves an
        // empty callsign.
        if (callsign.empty())
            Note(e, "The image holds no callsign, only blanks: export refuses a settings file without one until it "
                    "is given.");
        else if (!SendableText(callsign))
            Note(e, "The callsign holds a character the tracker should not send (a control character): export "
                    "refuses it until it is changed.");
        Profile(e).callsign = callsign;
    }

    void DecodeSsid(const BlockEntry& e) {
        const std::uint8_t octet = Low(e.firstWord);
        // The reading gives the SSID, whether the last-address bit is set, and whether the octet
        // is exactly what that SSID encodes to.
        const SsidReading reading = SsidFromOctet(octet);
        // Remembered for this profile's path, which is read next.
        stationIsLast_[e.profile] = reading.lastAddress;
        Profile(e).ssid = reading.ssid;
        if (!reading.exact)
            Note(e, "The SSID octet " + Hex(octet) + " is not that of an SSID 0 to " + std::to_string(kHighestSsid) +
                        " (" + Hex(SsidOctet(0, false)) + " to " + Hex(SsidOctet(kHighestSsid, true)) +
                        "); it is read as " + std::to_string(reading.ssid) + ".");
    }

    void DecodePath(const BlockEntry& e) {
        WorkingAddresses stored;
        for (std::size_t i = 0; i < stored.size(); ++i)
            for (std::size_t j = 0; j < stored[i].size(); ++j) stored[i][j] = Low(e.firstWord + stored[i].size() * i + j);

        // The field's highest value is the longest path, in characters, a settings file accepts.
        const std::size_t limit = static_cast<std::size_t>(Field(e).highest);
        // A path is stored as changes to the working addresses the previous configuration left, so
        // reading it needs those and the station's last-address flag.
        const PathReading reading = ReadPath(stored, addresses_, stationIsLast_[e.profile], limit);
        Profile(e).path = reading.path;
        for (const auto& problem : reading.problems) Note(e, "Which character it was cannot be recovered: " + problem + ".");
        if (!reading.givesBack)
            Note(e, "No path gives exactly the addresses the image holds (" + AddressesText(stored) +
                        "); this is the nearest reading.");
        if (reading.path.size() > limit)
            Note(e, "The path is longer than the " + std::to_string(limit) +
                        " characters a settings file accepts: export refuses it until it is shortened.");
        else if (!PathElementsAreAddresses(reading.path))
            Note(e, "The path has an element that is not a name of up to 6 characters with an SSID from 0 to 15: "
                    "export refuses it until it is changed.");
        if (UpperCaseLatin1(reading.path) != reading.path)
            Note(e, "The image holds small letters, which a settings file's path turns into capitals.");
        // Said only when the reading gives the bytes back; otherwise the note above already covers
        // the path.
        if (reading.shortSsids && reading.givesBack)
            Remark(e, "\"-:\" to \"-?\" are SSIDs 10 to 15 in the one character the image stores them as.");
        // The image's own bytes, not a re-encoding of the reading, so the next profile is read
        // against what the tracker actually holds.
        addresses_ = stored;
    }

    void DecodeBeaconText(const BlockEntry& e) {
        std::array<std::uint8_t, kBeaconTextLength> octets{};
        // Only the entry's word count is filled; the array is zeroed, so any rest stays 0.
        for (std::size_t k = 0; k < e.wordCount; ++k) octets[k] = Low(e.firstWord + k);
        // The reading splits the characters into the text up to its end and the tail stored after
        // it.
        const BeaconTextReading reading = BeaconTextFromOctets(octets.data(), e.wordCount);
        Profile(e).beaconText = reading.text;
        if (!SendableText(reading.text))
            Note(e, "The text holds control characters (codes below 0x20, or 0x7F to 0x9F), which the tracker should "
                    "not send: export refuses it until they are taken out.");
        if (!reading.tail.empty())
            Note(e, "After the text's end the image holds " + Shown(reading.tail) +
                        ", the rest of an earlier text: the tracker does not send it, and a settings file does not "
                        "carry it (export leaves whatever its template holds there).");
    }

    void DecodeSymbolTable(const BlockEntry& e) {
        const auto code = LowText(e.firstWord);
        const SymbolTableReading reading = SymbolTableFromCode(code);
        Profile(e).useAltIconTable = reading.useAltIconTable;
        // An exact code needs no note; otherwise either the same byte was written with small
        // letters, or the code matches neither table.
        if (reading.exact) return;
        const std::string stored(code.begin(), code.end());
        const auto canonical = SymbolTableCode(reading.useAltIconTable);
        if (reading.sameByte)
            Remark(e, "The symbol table code is stored as " + stored + ", in small letters; exported back it is written " +
                        std::string(canonical.begin(), canonical.end()) + ", the same byte.");
        else {
            // One array each: begin() and end() of two calls' arrays span
            // whatever lies between them.
            const auto primary = SymbolTableCode(0);
            const auto alternate = SymbolTableCode(1);
            Note(e, "The symbol table code " + stored + " is neither " + std::string(primary.begin(), primary.end()) +
                        " (primary table) nor " + std::string(alternate.begin(), alternate.end()) +
                        " (alternate table); it is read as the primary table.");
        }
    }

    void DecodeMessageDigit(const BlockEntry& e) {
        // Only the first character of the low byte carries the message; the second is ignored here
        // and in the encode-back check.
        const char digit = LowText(e.firstWord)[0];
        const MessageReading reading = MessageCodeFromDigit(digit);
        Profile(e).messageCode = reading.messageCode;
        if (!reading.exact)
            Note(e, std::string("The message bits are stored as the digit ") + digit +
                        ", which no message gives (0 to 7); it is read as " +
                        std::string(kMessageListEntries[static_cast<std::size_t>(reading.messageCode)]) + ".");
    }

    // A last check over the whole block: written back, do the settings give
    // the same bytes? Anything not explained by a note above gets one.
    void NoteWhatDoesNotEncodeBack() {
        // A copy, so the image being read is not changed.
        HexImage again = image_;
        PatchSettingsBlock(again, result_.settings);
        for (const BlockEntry& e : kSettingsBlockLayout) {
            // Any real note for the entry already explains it, so it gets no second one.
            const bool noted = std::any_of(result_.notes.begin(), result_.notes.end(), [&](const DecodeNote& n) {
                return n.field == e.field && n.profile == e.profile && !n.remark;
            });
            if (noted) continue;
            for (std::size_t w = e.firstWord; w < e.firstWord + e.wordCount; ++w) {
                const std::size_t at = ImageRecord::LowByteOffset(w);
                // For the message digit only the first hex digit's value is compared, so a
                // difference in the other character or in letter case is not reported.
                const bool same = e.encoding == BlockEncoding::MessageDigit
                                      ? HexDigitValue(again.text[at]) == HexDigitValue(image_.text[at])
                                      : LowByteValue(again, w) == LowByteValue(image_, w);
                if (same) continue;
                Note(e, "Exported back, this value gives " + Hex(LowByteValue(again, w)) + " at program word " +
                            std::to_string(w) + " where the image holds " + Hex(LowByteValue(image_, w)) + ".");
                // One note per entry, for its first differing word.
                break;
            }
        }
    }
};

}  // namespace

// The Decoder lives only for this call, so the reference it holds to the image stays valid.
DecodedSettings DecodeSettingsBlock(const HexImage& image) { return Decoder(image).Run(); }

}  // namespace trovik
