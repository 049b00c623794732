/*
 * Builds the sentences the user reads about saving a file from a WriteResult: why the save failed,
 * whether an earlier file is untouched, and any note the write left.
 */
#include "files/saved_file.h"

namespace trovik {

std::string NotSavedSentence(std::string_view subject, const std::string& path,
                             const FileAccess::WriteResult& written, PathInSentence form) {
    std::string sentence(subject);
    sentence += form == PathInSentence::InSubject ? " " + path + " could not be saved"
                                                  : " could not be saved as " + path;
    // A failure with no text reads "it failed". Example: "The image", READ.HEX and "disk full"
    // give "The image could not be saved as READ.HEX: disk full."
    sentence += ": " + written.failure.value_or("it failed") + ".";
    if (written.earlierIntact) sentence += " Any earlier " + path + " is unchanged.";
    return sentence;
}

std::string SavedSentence(std::string_view subject, const std::string& path, const FileAccess::WriteResult& written) {
    return std::string(subject) + " saved as " + path + "." + WriteNote(written);
}

std::string WriteNote(const FileAccess::WriteResult& written) {
    // The leading space lets the note follow a sentence's full stop directly.
    return written.note.empty() ? std::string() : " " + written.note;
}

}  // namespace trovik
