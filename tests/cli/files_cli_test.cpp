#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace trovik {
namespace {

using testing::CliFolder;

// A shell command line that runs trovik-cli, run in f's folder and ended
// after ten seconds, so a read that blocks on a pipe fails instead of
// hanging. Gives what it printed on stderr and its exit code; its own
// redirections say where standard output goes.
std::string RunLine(const CliFolder& f, std::string line) {
    line.replace(line.find("trovik-cli"), 10, "'" TROVIK_CLI "'");
    const int status = f.Shell("( timeout 10 " + line + "; echo \"exit $?\" ) 2>&1 </dev/null | cat > .result");
    const std::string result = f.Read(".result");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "the shell failed: " + result;
}

struct StandardOutputCase {
    std::vector<std::string> args;
    std::string sameAs;  // the file whose bytes standard output must hold
    std::string err;
};

void PrintTo(const StandardOutputCase& c, std::ostream* os) { *os << c.args[0] << ' ' << c.args.back(); }

class OutputDashTest : public ::testing::TestWithParam<StandardOutputCase> {};

// "-" is standard output: the file's bytes go there, nothing else does,
// and no file named "-" appears.
TEST_P(OutputDashTest, WritesTheFileToStandardOutput) {
    CliFolder f;
    f.CopySampleTemplate();
    ASSERT_EQ(f.Run({"export", "--output", "exported.hex"}).exitCode, 0);
    ASSERT_EQ(f.Run({"decode", "TROVIK.HEX", "--output", "decoded.toml"}).exitCode, 0);
    ASSERT_EQ(f.Run({"read", "--port", "sim:image=TROVIK.HEX", "--output", "read.hex"}).exitCode, 0);

    const auto r = f.Run(GetParam().args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == f.Read(GetParam().sameAs)) << r.out.substr(0, 200);
    EXPECT_EQ(testing::WithoutProgress(r.err), GetParam().err);
    EXPECT_FALSE(f.Exists("-"));
    EXPECT_FALSE(f.Exists("OUTPUT.HEX"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputDashTest,
    ::testing::Values(
        StandardOutputCase{{"export", "--output", "-"}, "exported.hex", testing::kDefaultTxDelayNote},
        StandardOutputCase{{"export", "--output", "/dev/stdout"}, "exported.hex", testing::kDefaultTxDelayNote},
        StandardOutputCase{{"decode", "TROVIK.HEX", "--output", "-"}, "decoded.toml", ""},
        StandardOutputCase{{"read", "--port", "sim:image=TROVIK.HEX", "--output", "-"}, "read.hex",
                           "Read 1024 words and the configuration word 0x3ff2 (device ID 0x0560) from "
                           "sim:image=TROVIK.HEX; image written to standard output.\n"}));

struct LostOutputCase {
    std::string line;  // standard output goes where it cannot be written
    std::string result;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.line; }

class LostOutputTest : public ::testing::TestWithParam<LostOutputCase> {};

// Results that never reached standard output (a full disk, a file size
// limit) are a failure, with the reason, never exit 0.
TEST_P(LostOutputTest, FailsWithTheReason) {
    CliFolder f;
    f.CopySampleTemplate();
    f.Write("other.toml", "[configuration2]\nssid = 9\n");
    EXPECT_EQ(RunLine(f, GetParam().line), GetParam().result);
}

const std::string kFull = "trovik-cli: the results could not be written to standard output: No space left on device.\n"
                          "exit 3\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LostOutputTest,
    ::testing::Values(LostOutputCase{"trovik-cli defaults >/dev/full", kFull},
                      LostOutputCase{"trovik-cli decode TROVIK.HEX >/dev/full", kFull},
                      LostOutputCase{"trovik-cli export --output - >/dev/full", std::string(testing::kDefaultTxDelayNote) + kFull},
                      LostOutputCase{"trovik-cli export >/dev/full", std::string(testing::kDefaultTxDelayNote) + kFull},
                      LostOutputCase{"trovik-cli diff TROVIK.HEX other.toml >/dev/full", kFull},  // "differ" was 1
                      LostOutputCase{"trovik-cli --help >/dev/full", kFull},
                      // A settings file cut short as by a full disk: a file size limit.
                      LostOutputCase{"sh -c \"ulimit -f 0; exec trovik-cli decode TROVIK.HEX >s.toml\"",
                                     "trovik-cli: the results could not be written to standard output: File too "
                                     "large.\nexit 3\n"}));

struct PipeInputCase {
    std::string line;  // "p" and TROVIK.HEX are named pipes nobody writes
    std::string result;
};

void PrintTo(const PipeInputCase& c, std::ostream* os) { *os << c.line; }

class PipeInputTest : public ::testing::TestWithParam<PipeInputCase> {};

// A named pipe would block the read for ever: refused at once, and nothing
// is written.
TEST_P(PipeInputTest, IsRefusedWithoutWaiting) {
    CliFolder f;
    f.Write("image.hex", f.Read(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX"));
    ASSERT_EQ(::mkfifo(f.Path("p").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(f.Path("TROVIK.HEX").c_str(), 0600), 0);
    EXPECT_EQ(RunLine(f, GetParam().line), GetParam().result);
    EXPECT_FALSE(f.Exists("OUTPUT.HEX"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipeInputTest,
    ::testing::Values(
        PipeInputCase{"trovik-cli export --settings p --template image.hex",
                      "trovik-cli: cannot read the settings file p: it is a named pipe, not a regular file\nexit 2\n"},
        PipeInputCase{"trovik-cli export --settings /dev/null --template image.hex",
                      "trovik-cli: cannot read the settings file /dev/null: it is a character device, not a regular "
                      "file\nexit 2\n"},
        PipeInputCase{"trovik-cli export",
                      "trovik-cli: The template TROVIK.HEX cannot be read: it is a named pipe, not a regular file. "
                      "Nothing was written.\nexit 3\n"},
        PipeInputCase{"trovik-cli decode p",
                      "trovik-cli: cannot read p: it is a named pipe, not a regular file.\nexit 3\n"},
        PipeInputCase{"trovik-cli diff image.hex p",
                      "trovik-cli: cannot read p: it is a named pipe, not a regular file.\nexit 3\n"},
        PipeInputCase{"trovik-cli verify --template image.hex --port sim:image=p",
                      "trovik-cli: The simulated port sim:image=p cannot read its image p: it is a named pipe, not a "
                      "regular file.\nexit 3\n"}));

// A settings file is read whole up to 1 MiB and refused past it: cutting
// it would give the settings after the cut their defaults without a word.
TEST(SettingsFileCli, LongerThanOneMebibyteIsRefusedNotCut) {
    CliFolder f;
    f.CopySampleTemplate();
    const std::string key = "[configuration2]\nssid = 9\n";
    const std::string atLimit = "#" + std::string((1u << 20) - key.size() - 2, 'x') + "\n" + key;
    ASSERT_EQ(atLimit.size(), 1u << 20);
    f.Write("limit.toml", atLimit);
    f.Write("empty.toml", "");
    auto r = f.Run({"diff", "limit.toml", "empty.toml"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("ssid: A 9, B 1"), std::string::npos) << r.out;
    EXPECT_EQ(f.Run({"export", "--settings", "limit.toml"}).exitCode, 0);

    f.Write("OUTPUT.HEX", "earlier");
    f.Write("big.toml", "#" + atLimit);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "--settings", "big.toml"}, {"diff", "big.toml", "empty.toml"}}) {
        r = f.Run(args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_EQ(r.err,
                  "trovik-cli: the settings file big.toml is larger than 1 MiB (1048576 bytes), the most a settings "
                  "file may hold; is it the right file?\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(f.Read("OUTPUT.HEX"), "earlier");
}

}  // namespace
}  // namespace trovik
