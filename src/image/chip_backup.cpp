#include "image/chip_backup.h"

#include <algorithm>

#include "files/saved_file.h"
#include "image/image_words.h"

namespace trovik {

std::string NewTimestampedPath(FileAccess& files, const std::string& folder, const std::string& prefix,
                               const std::string& timestamp) {
    const std::string stem = (folder.empty() || folder == "." ? std::string() : folder + "/") + prefix + timestamp;
    std::string path = stem + ".HEX";
    for (int n = 2; files.Exists(path); ++n)
        path = stem + "-" + std::to_string(n) + ".HEX";
    return path;
}

BackupOutcome SaveChipBackup(FileAccess& files, const std::string& path, const ChipBefore& held) {
    const auto& words = held.contents.words;
    const bool erased = std::all_of(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(held.wordsKnown),
                                    [](std::uint16_t w) { return w == kWordMask; }) &&
                        (!held.configurationKnown || held.contents.configurationWord == kWordMask);
    // Words a run did not reach, it did not change either.
    if (erased)
        return {BackupOutcome::Kind::NotNeeded,
                held.wordsKnown == kProgramWordCount
                    ? "The chip held only erased words before, so it needed no backup."
                    : "The words this run reached were all erased before, so they needed no backup."};

    WordTable known{};
    known.fill(kWordMask);
    std::copy_n(words.begin(), held.wordsKnown, known.begin());
    // Without the configuration word the image has none, so that putting
    // it back programs the usual one rather than a made-up one.
    const std::optional<std::uint16_t> configuration =
        held.configurationKnown ? std::optional<std::uint16_t>(held.contents.configurationWord) : std::nullopt;
    const FileAccess::WriteResult written = files.ReplaceFile(path, ImageFromWords(known, configuration).View());
    if (written.failure)
        return {BackupOutcome::Kind::Failed, NotSavedSentence("What the chip held before", path, written)};

    std::string message = "What the chip held before is saved as " + path;
    const std::string note = WriteNote(written);
    if (held.wordsKnown == kProgramWordCount && held.configurationKnown)
        return {BackupOutcome::Kind::Saved, message + "." + note};
    message += ", as far as the run read it: ";
    message += held.wordsKnown == 0 ? std::string("no program word")
                                    : "program words 0 to " + std::to_string(held.wordsKnown - 1);
    message += held.configurationKnown ? " and the configuration word"
                                       : ", but not the configuration word, which this run left as it was";
    message += "; the rest is written as erased words (3FFF).";
    return {BackupOutcome::Kind::Saved, message + note};
}

}  // namespace trovik
