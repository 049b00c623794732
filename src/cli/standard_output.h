#pragma once

#include <cstdio>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace trovik::cli {

struct CliContext;

// Standard output for a command's results that remembers why a write
// failed (a full disk, a closed pipe), so a result that never arrived is
// not reported as success.
class CheckedOutput {
public:
    explicit CheckedOutput(std::FILE* file = stdout) : buffer_(file), stream_(&buffer_) {}
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    std::ostream& Stream() { return stream_; }
    // Flushes everything written; returns why a write failed, or nullopt.
    std::optional<std::string> Finish();

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::FILE* file) : file_(file) {}
        std::optional<std::string> Failure() const;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        bool Put(const char* text, std::size_t count);
        void Fail();

        std::FILE* file_;
        bool failed_ = false;
        int error_ = 0;
    };

    Buffer buffer_;
    std::ostream stream_;
};

// The exit code once the command has run: when its results could not be
// written, says why and turns success (or diff's "they differ") into a
// file problem; a failure the command reported keeps its own code.
int FinishStandardOutput(int exitCode, CheckedOutput& output, CliContext& context);

}  // namespace trovik::cli
