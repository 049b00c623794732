/*
 * Names and writes the file that keeps what a chip held before it is programmed. SaveChipBackup
 * skips a chip holding only erased words; otherwise it writes a new file through FileAccess and
 * turns the result into a BackupOutcome whose message names the file.
 */
#include "image/chip_backup.h"

#include <algorithm>

#include "files/saved_file.h"
#include "image/image_words.h"

namespace trovik {

std::string TimestampedPath(const std::string& folder, const std::string& prefix, const std::string& timestamp) {
    // An empty folder or "." gives a bare name: ("", "P-", "T") gives "P-T.HEX", and ("out", "P-",
    // "T") gives "out/P-T.HEX".
    return (folder.empty() || folder == "." ? std::string() : folder + "/") + prefix + timestamp + ".HEX";
}

BackupOutcome SaveChipBackup(FileAccess& files, const std::string& path, bool numbered, const ChipContents& held) {
    // An empty word list passes all_of, so only the configuration word then decides.
    const bool erased = std::all_of(held.words.begin(), held.words.end(), [](std::uint16_t w) { return w == kWordMask; }) &&
                        held.configurationWord == kWordMask;
    if (erased)
        return {BackupOutcome::Kind::NotNeeded, path, "The chip held only erased words before, so it needed no backup."};
    const FileAccess::NewFileResult made = files.CreateNewFile(path, ImageFromChip(held).View(), numbered);
    if (made.written.failure)
        return {BackupOutcome::Kind::Failed, made.path,
                NotSavedSentence("What the chip holds", made.path, made.written)};
    return {BackupOutcome::Kind::Saved, made.path,
            "What the chip held before is saved as " + made.path + "." + WriteNote(made.written)};
}

}  // namespace trovik
