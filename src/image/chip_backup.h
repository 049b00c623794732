#pragma once

#include <string>

#include "files/file_access.h"
#include "programmer/word_table.h"

namespace trovik {

// A backup of what a chip held before a programming run changed it: an
// image in the template's geometry, as a read-back is, named after the
// time of the run and never written over an earlier file.

inline constexpr const char* kBackupPrefix = "TROVIK-BACKUP-";
inline constexpr const char* kReadBackPrefix = "TROVIK-READ-";

// "TROVIK-BACKUP-20261212-203015.HEX" (prefix and timestamp) in `folder`,
// or with "-2", "-3" ... before ".HEX" when a file of that name exists
// already. `timestamp` is the local time as yyyymmdd-hhmmss.
std::string NewTimestampedPath(FileAccess& files, const std::string& folder, const std::string& prefix,
                               const std::string& timestamp);

struct BackupOutcome {
    enum class Kind {
        Saved,      // every word the run read is in the file
        NotNeeded,  // the chip held only erased words
        Failed,     // the file could not be written
    };
    Kind kind = Kind::Failed;
    std::string message;  // a sentence for the user that names the file
};

// Writes what the chip held to `path`. Words the run did not read are
// written erased (3FFF), and the message says which words the file holds.
BackupOutcome SaveChipBackup(FileAccess& files, const std::string& path, const ChipBefore& held);

}  // namespace trovik
