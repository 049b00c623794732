/*
 * Routes an ostream straight to a stdio FILE through a streambuf that sets no put area, so every
 * character written reaches overflow or xsputn and then Put at once. The first failure is latched:
 * after it, Put and sync refuse, and the errno seen at that moment is kept for Failure to turn
 * into a sentence. Finish flushes the stream, which calls sync, before asking for that sentence.
 * FinishStandardOutput then reports the failure and chooses the exit code.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstring>

#include "cli/cli_command.h"

namespace trovik::cli {

bool CheckedOutput::Buffer::Put(const char* text, std::size_t count) {
    if (failed_) return false;
    // stdio buffers; a failed write shows as a short count or as the
    // stream's error flag, with errno saying why.
    errno = 0;
    if (std::fwrite(text, 1, count, file_) != count || std::ferror(file_)) {
        Fail();
        return false;
    }
    return true;
}

void CheckedOutput::Buffer::Fail() {
    // Only the first failure's errno is kept; an errno of 0 makes Failure fall back to a general
    // sentence.
    if (!failed_) error_ = errno;
    failed_ = true;
}

CheckedOutput::Buffer::int_type CheckedOutput::Buffer::overflow(int_type c) {
    // An eof argument asks only for a flush of the put area, and there is none, so it succeeds
    // with a value that is not eof.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return Put(&ch, 1) ? c : traits_type::eof();
}

std::streamsize CheckedOutput::Buffer::xsputn(const char* text, std::streamsize count) {
    // Returning 0 instead of a short count makes the ostream set its bad state on the first failed
    // write.
    return Put(text, static_cast<std::size_t>(count)) ? count : 0;
}

int CheckedOutput::Buffer::sync() {
    if (failed_) return -1;
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) {
        Fail();
        return -1;
    }
    return 0;
}

std::optional<std::string> CheckedOutput::Buffer::Failure() const {
    if (!failed_) return std::nullopt;
    return error_ ? std::string(std::strerror(error_)) : std::string("the write failed");
}

std::optional<std::string> CheckedOutput::Finish() {
    stream_.flush();
    return buffer_.Failure();
}

int FinishStandardOutput(int exitCode, CheckedOutput& output, CliContext& context) {
    const auto failure = output.Finish();
    if (!failure) return exitCode;
    ReportError(context, "the results could not be written to standard output: " + *failure + ".");
    // Example: kExitOk or kExitDiffer becomes kExitFile, while a code that already reports a
    // failure passes through unchanged.
    return exitCode == kExitOk || exitCode == kExitDiffer ? kExitFile : exitCode;
}

}  // namespace trovik::cli
