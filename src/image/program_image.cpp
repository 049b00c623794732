/*
 * Decides whether a file can be programmed or compared as it stands and, if so, returns its image
 * and configuration word. ReadProgramImage reads at most 1 MB plus one byte and first recognises a
 * partial backup made by an earlier version. It then applies the template checks through
 * HexImageFromText, compares each record's address, and lets CheckTail parse every line after
 * record 127 with ParseRecord. Each step stops at its first problem, and result.image is set only
 * after all of them pass.
 */
#include "image/program_image.h"

#include "image/image_words.h"
#include "text/hex_text.h"

namespace trovik {
namespace {

// Reading one byte past this limit tells a file of exactly 1 MB apart from a larger one.
constexpr std::size_t kMostBytesRead = 1 << 20;

// The byte address record r of the first 128 must hold.
unsigned RecordAddress(std::size_t record) { return static_cast<unsigned>(record * 2 * kWordsPerRecord); }

struct Line {
    std::string_view text;  // without its line end
    std::size_t number;     // counted from 1
};

// The lines from `at` on, each without its CR LF or LF.
std::vector<Line> LinesFrom(std::string_view text, std::size_t at, std::size_t firstNumber) {
    std::vector<Line> lines;
    std::size_t number = firstNumber;
    // A text ending in LF yields no empty last line, while a last line without an LF is still
    // returned; only one CR before the LF is removed.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({line, number++});
        at = end + 1;
    }
    return lines;
}

// A record's fields, once its digits and checksum are known to be sound.
struct Record {
    unsigned count = 0;
    unsigned address = 0;
    unsigned type = 0;
    std::string_view data;
};

std::optional<std::string> ParseRecord(std::string_view line, Record& record) {
    if (line.empty() || line[0] != ':') return "the line does not begin with ':'";
    // The shortest record, with no data, is 11 characters (':' plus five bytes). Any record is ':'
    // plus whole byte pairs, so its length is odd; one with 2 data bytes is 15.
    if (line.size() < 11 || line.size() % 2 == 0) return "the record is cut short or has a character too many";
    for (std::size_t i = 1; i < line.size(); ++i)
        if (!IsHexDigit(line[i])) return "character " + std::to_string(i + 1) + " is not a hex digit";
    record.count = HexByteAt(line, 1);
    if (line.size() != 11 + 2 * record.count)
        return "the record says it holds " + std::to_string(record.count) + " bytes, but the line holds " +
               std::to_string((line.size() - 11) / 2);
    unsigned sum = 0;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) sum += HexByteAt(line, i);
    if ((sum & 0xFF) != 0) return "the record's checksum does not add up";
    record.address = (static_cast<unsigned>(HexByteAt(line, 3)) << 8) | HexByteAt(line, 5);
    record.type = HexByteAt(line, 7);
    record.data = line.substr(9, 2 * record.count);
    return std::nullopt;
}

// What an earlier Trovik wrote after the end-of-file record of a backup
// that had no configuration word: line ends, then a NUL or nothing.
bool IsEarlierPartialBackup(std::string_view text) {
    // The end-of-file record must sit right after record 127, at character 5760. At 5801
    // characters the 28 after it must be thirteen CR LF pairs, an LF and a NUL; at 5800 they must
    // be the same without the NUL.
    if (text.size() != kTemplateImageSize && text.size() != kTemplateImageSize - 1) return false;
    const std::string_view eof = ":00000001FF\r\n";
    if (text.substr(kRecordsEnd, eof.size()) != eof) return false;
    std::string_view tail = text.substr(kRecordsEnd + eof.size());
    if (!tail.empty() && tail.back() == '\0') tail.remove_suffix(1);
    if (tail.empty() || tail.back() != '\n') return false;
    tail.remove_suffix(1);
    for (std::size_t i = 0; i < tail.size(); i += 2)
        if (tail.substr(i, 2) != "\r\n") return false;
    return true;
}

std::string PartialBackupProblem(const HexImage& image) {
    const WordTable words = BuildWordTable(image);
    std::size_t erasedFrom = words.size();
    while (erasedFrom > 0 && words[erasedFrom - 1] == kWordMask) --erasedFrom;
    std::string lacks = "the configuration word";
    if (erasedFrom < words.size())
        lacks += ", and maybe words " + std::to_string(erasedFrom) + " to " + std::to_string(words.size() - 1) +
                 ", which it holds as erased (3FFF) as it held every word that run did not read";
    return "it is a backup an earlier version of Trovik kept of a run that did not read the whole chip: it lacks " +
           lacks + ". Programming it could erase what the chip holds there";
}

// The first problem of the records after the 128 data records, with
// the configuration word when they hold one.
std::optional<std::string> CheckTail(std::string_view text, std::optional<std::uint16_t>& configuration) {
    bool ended = false;
    for (const Line& line : LinesFrom(text, kRecordsEnd, kRecordCount + 1)) {
        auto at = [&line](const std::string& what) { return "line " + std::to_string(line.number) + ": " + what; };
        if (ended) {
            // After the end-of-file record only empty lines and device ID comment lines may
            // follow; a non-empty line made of nothing but NULs gets its own message.
            if (line.text.empty() || line.text.starts_with(kDeviceIdComment)) continue;
            if (line.text.find_first_not_of('\0') == std::string_view::npos)
                return at("NUL bytes follow the end-of-file record");
            return at("something other than line ends follows the end-of-file record");
        }
        if (line.text.empty()) continue;
        Record record;
        if (auto problem = ParseRecord(line.text, record)) return at(*problem);
        if (record.type == 0x01) {
            if (record.count != 0) return at("the end-of-file record holds data");
            ended = true;
            continue;
        }
        // Only the first configuration record is taken; a second one falls through to the error
        // below, because configuration is already set.
        if (record.type == 0x00 && record.count == 2 && record.address == 2u * kConfigurationWordAddress &&
            !configuration) {
            configuration = static_cast<std::uint16_t>(HexByteAt(record.data, 0) | (HexByteAt(record.data, 2) << 8));
            continue;
        }
        return at("a record of type " + HexDigits(record.type, 2) + " for byte address " +
                  HexDigits(record.address, 4) +
                  " stands after the program words; only the configuration word's record (2 bytes at 400E) "
                  "may stand there");
    }
    if (!ended) return std::string("the end-of-file record (:00000001FF) is missing");
    return std::nullopt;
}

}  // namespace

ProgramImageRead ReadProgramImage(FileAccess& files, const std::string& path) {
    ProgramImageRead result;
    const FileAccess::ReadResult read = files.ReadFile(path, kMostBytesRead + 1);
    if (!read.ok) {
        result.error = "cannot read " + path + ": " + read.reason + ".";
        return result;
    }
    const std::string_view text = read.bytes;
    if (text.size() > kMostBytesRead) {
        result.error = path + " is not an image: it is larger than 1 MB.";
        return result;
    }
    const std::string geometry = path + " is not an image in the template's geometry (128 data records of 16 "
                                        "bytes, 45 characters each): ";
    // A matching file is padded with LF to 5801 characters so the template checks can run on it.
    // The partial-backup message is given only when those checks pass; otherwise the ordinary
    // checks below report the file's own problem.
    if (IsEarlierPartialBackup(text)) {
        std::string padded(text);
        padded.resize(kTemplateImageSize, '\n');
        const HexImageRead image = HexImageFromText(padded, path, ImageRole::Image);
        if (image.image) {
            result.error = path + ": " + PartialBackupProblem(*image.image) + ".";
            return result;
        }
    }
    HexImageRead image = HexImageFromText(text, path, ImageRole::Image);
    if (!image.image) {
        result.error = image.error;
        return result;
    }
    for (std::size_t r = 0; r < kRecordCount; ++r) {
        const unsigned address = (static_cast<unsigned>(HexByteAt(text, ImageRecord::Start(r) + 3)) << 8) |
                                 HexByteAt(text, ImageRecord::Start(r) + 5);
        if (address != RecordAddress(r)) {
            result.error = geometry + "line " + std::to_string(r + 1) + " holds the bytes for address " +
                           HexDigits(address, 4) + ", but line " + std::to_string(r + 1) + " must hold those for " +
                           HexDigits(RecordAddress(r), 4) + " (words " + std::to_string(r * kWordsPerRecord) +
                           " to " + std::to_string(r * kWordsPerRecord + kWordsPerRecord - 1) + ").";
            return result;
        }
    }
    // CheckTail writes into result.configurationWord directly, so that field can hold a value even
    // when an error is returned.
    if (auto problem = CheckTail(text, result.configurationWord)) {
        result.error = path + " is not an image Trovik can program as it is: " + *problem + ".";
        return result;
    }
    result.image = image.image;
    return result;
}

}  // namespace trovik
