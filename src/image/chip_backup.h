#pragma once

#include <string>

#include "files/file_access.h"
#include "programmer/word_table.h"

namespace trovik {

// A backup of what a chip held before a programming run wrote it: an image
// of the whole chip in the template's geometry, as a read-back is, never
// written over any file.

inline constexpr const char* kBackupPrefix = "TROVIK-BACKUP-";
inline constexpr const char* kReadBackPrefix = "TROVIK-READ-";

// "TROVIK-BACKUP-20261212-203015.HEX" (prefix and timestamp) in `folder`.
// `timestamp` is the local time as yyyymmdd-hhmmss.
std::string TimestampedPath(const std::string& folder, const std::string& prefix, const std::string& timestamp);

struct BackupOutcome {
    enum class Kind {
        Saved,      // the whole chip is in the file
        NotNeeded,  // the chip held only erased words
        Failed,     // no file could be made
    };
    Kind kind = Kind::Failed;
    std::string path;     // the file made, or the name it would have had
    std::string message;  // a sentence for the user that names the file
};

// Makes a new file at `path` holding everything the chip held, written
// whole and flushed to disk before it returns; with `numbered` it takes
// "-2", "-3" ... when the name is taken, else it fails rather than replace
// anything.
BackupOutcome SaveChipBackup(FileAccess& files, const std::string& path, bool numbered, const ChipContents& held);

}  // namespace trovik
