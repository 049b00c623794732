/*
 * Writes a user's settings into an image's settings block and explains where the image will differ
 * from what was typed. PatchSettingsBlock works on a copy of the settings and walks
 * kSettingsBlockLayout, writing each entry's value as hex digits into the low bytes of the words
 * the entry covers. BuildPatchedImage patches a copy of the template and only then redoes the
 * checksums. BeaconTextTails and TxDelayRoundings word notes about the patched result, which
 * ImageNotes joins. DescribeWordDifference classifies a differing word by the layout entry it
 * falls in.
 */
#include "image/settings_block.h"

#include "image/field_encoders.h"
#include "text/single_byte_text.h"

namespace trovik {
namespace {

// Only the two digits of the word's low byte change. The high byte's digits and the record's
// checksum stay as they are until RecomputeRecordChecksums runs.
void WriteLowByte(HexImage& image, std::size_t word, std::array<char, 2> pair) {
    const std::size_t at = ImageRecord::LowByteOffset(word);
    image.text[at] = pair[0];
    image.text[at + 1] = pair[1];
}

void WriteOctet(HexImage& image, std::size_t word, std::uint8_t octet) {
    WriteLowByte(image, word, HexPair(octet));
}

int NumberValue(const TrackerSettings& s, const BlockEntry& e) {
    const SettingsField& field = FindField(e.field, e.profile);
    return FieldNumber(s, field);
}

}  // namespace

void PatchSettingsBlock(HexImage& image, const TrackerSettings& settings) {
    // The encoders pad the callsigns and consume the paths; they work on a
    // copy so the caller's record keeps what the user typed.
    TrackerSettings work = settings;
    // Whether each profile's path was typed is taken before PreparePaths changes work's paths;
    // SsidOctet receives the negation of that flag.
    std::array<bool, 2> pathEntered{!work.profiles[0].path.empty(), !work.profiles[1].path.empty()};
    PreparePaths(work);
    // One address buffer serves every PathAddresses entry; each address's octets go to consecutive
    // words from the entry's first word.
    WorkingAddresses addresses = BlankWorkingAddresses();

    for (const BlockEntry& e : kSettingsBlockLayout) {
        switch (e.encoding) {
            case BlockEncoding::Callsign: {
                std::string& callsign = work.profiles[e.profile].callsign;
                PadCallsign(callsign);
                const auto octets = CallsignOctets(callsign);
                for (std::size_t i = 0; i < octets.size(); ++i) WriteOctet(image, e.firstWord + i, octets[i]);
                break;
            }
            case BlockEncoding::Ssid:
                WriteOctet(image, e.firstWord,
                           SsidOctet(work.profiles[e.profile].ssid, !pathEntered[e.profile]));
                break;
            case BlockEncoding::PathAddresses: {
                ParsePath(work.profiles[e.profile].path, addresses);
                std::size_t word = e.firstWord;
                for (const auto& address : addresses)
                    for (std::uint8_t octet : address) WriteOctet(image, word++, octet);
                break;
            }
            case BlockEncoding::TxDelay:
                WriteOctet(image, e.firstWord, TxDelayUnits(NumberValue(work, e)));
                break;
            case BlockEncoding::Interval:
                WriteOctet(image, e.firstWord, IntervalUnits(NumberValue(work, e)));
                break;
            case BlockEncoding::Octet:
                WriteOctet(image, e.firstWord, static_cast<std::uint8_t>(NumberValue(work, e)));
                break;
            case BlockEncoding::IconCode: {
                const std::string& icon = work.profiles[e.profile].iconCode;
                // The reading lets only two hex digits through, written as
                // typed; a shorter code from elsewhere keeps the template's
                // characters.
                const std::size_t at = ImageRecord::LowByteOffset(e.firstWord);
                // The characters are written straight into the two low-byte digits rather than
                // through HexPair.
                for (std::size_t i = 0; i < 2 && i < icon.size(); ++i) image.text[at + i] = icon[i];
                break;
            }
            case BlockEncoding::SymbolTable:
                WriteLowByte(image, e.firstWord, SymbolTableCode(NumberValue(work, e)));
                break;
            case BlockEncoding::MessageDigit:
                // Only the first digit of the low byte, its high nibble, is written.
                // DescribeWordDifference treats exactly that nibble (0x00F0) as the setting for
                // these words.
                image.text[ImageRecord::LowByteOffset(e.firstWord)] = MessageDigit(NumberValue(work, e));
                break;
            case BlockEncoding::BeaconText: {
                const std::string& text = work.profiles[e.profile].beaconText;
                // Each word takes one character. A text shorter than wordCount leaves the
                // template's bytes in the remaining words, which BeaconTextTails reports.
                for (std::size_t k = 0; k < text.size() && k < e.wordCount; ++k)
                    WriteOctet(image, e.firstWord + k, static_cast<std::uint8_t>(text[k]));
                break;
            }
        }
    }
}

HexImage BuildPatchedImage(const HexImage& templateImage, const TrackerSettings& settings) {
    HexImage image = templateImage;
    // Checksums are redone after patching; in the other order, the patched records would keep the
    // template's checksums.
    PatchSettingsBlock(image, settings);
    RecomputeRecordChecksums(image);
    return image;
}

std::vector<std::string> BeaconTextTails(const HexImage& patched, const TrackerSettings& settings) {
    std::vector<std::string> tails;
    for (const BlockEntry& e : kSettingsBlockLayout) {
        if (e.encoding != BlockEncoding::BeaconText) continue;
        const std::string& text = settings.profiles[e.profile].beaconText;
        // A text that fills all its words leaves no tail, and one that holds a NUL is skipped.
        if (text.size() >= e.wordCount || text.find('\0') != std::string::npos) continue;
        std::string rest;
        // Reads the patched image from the end of the typed text up to the first zero byte. With
        // text "ABC" in five words that held "HELLO" in the template, the tail is "LO".
        for (std::size_t k = text.size(); k < e.wordCount; ++k) {
            const std::uint8_t octet = LowByteValue(patched, e.firstWord + k);
            if (octet == 0) break;
            rest += static_cast<char>(octet);
        }
        if (rest.empty()) continue;
        tails.push_back("Configuration " + std::to_string(e.profile + 1) + "'s beacon text is followed in the image by \"" +
                        Utf8FromLatin1(rest) +
                        "\", which the template held there: the tracker sends it after the text. Use a template "
                        "whose beacon texts are empty, such as the tracker's own firmware, to leave it out.");
    }
    return tails;
}

std::uint8_t LowByteValue(const HexImage& image, std::size_t word) {
    return HexByteAt(image.View(), ImageRecord::LowByteOffset(word));
}

const BlockEntry* FindBlockEntry(std::size_t word) {
    for (const BlockEntry& e : kSettingsBlockLayout)
        if (word >= e.firstWord && word < e.firstWord + e.wordCount) return &e;
    return nullptr;
}

WordMeaning DescribeWordDifference(std::size_t word, std::uint16_t a, std::uint16_t b) {
    const unsigned differing = static_cast<unsigned>(a ^ b);
    // In this case and the next, the flag only says whether the two words differ at all.
    if (word < kBlockFirstWord || word > kBlockLastWord) return {WordMeaning::Kind::Firmware, nullptr, differing != 0};
    const BlockEntry* entry = FindBlockEntry(word);
    if (entry == nullptr) return {WordMeaning::Kind::Unused, nullptr, differing != 0};
    // A setting is the low byte; the message bits only its first digit.
    const unsigned settingBits = entry->encoding == BlockEncoding::MessageDigit ? 0x00F0u : 0x00FFu;
    // For a MessageDigit word, a = 0x3412 and b = 0x3419 differ by 0x000B, which misses 0x00F0.
    // The result is therefore NotASetting, with other bits differing.
    const bool otherBitsDiffer = (differing & ~settingBits) != 0;
    if ((differing & settingBits) == 0) return {WordMeaning::Kind::NotASetting, entry, otherBitsDiffer};
    return {WordMeaning::Kind::Setting, entry, otherBitsDiffer};
}

std::vector<std::string> TxDelayRoundings(const TrackerSettings& settings) {
    std::vector<std::string> notes;
    for (const auto& [id, name] : {std::pair{FieldId::AutoTxDelayMs, "The Auto TXDelay"},
                                   std::pair{FieldId::ManualTxDelayMs, "The Manual TXDelay"}}) {
        const SettingsField& field = FindField(id, -1);
        const int typed = FieldNumber(settings, field);
        const std::uint8_t steps = TxDelayUnits(typed);
        const int held = TxDelayMsForUnits(steps, field.lowest);
        // A typed value that comes back unchanged from the round trip through steps gets no note.
        if (held != typed)
            notes.push_back(std::string(name) + " (" + QualifiedKey(field) + ") of " + std::to_string(typed) +
                            " ms is held as " +
                            std::to_string(held) + " ms: the tracker counts it in steps of about 6.7 ms (" +
                            std::to_string(steps) + " here).");
    }
    return notes;
}

std::vector<std::string> ImageNotes(const HexImage& patched, const TrackerSettings& settings) {
    // Beacon text notes come before the TXDelay notes.
    std::vector<std::string> notes = BeaconTextTails(patched, settings);
    for (std::string& note : TxDelayRoundings(settings)) notes.push_back(std::move(note));
    return notes;
}

}  // namespace trovik
