/*
 * Tests for the trovik-cli front end, run in-process: each case calls RunCli through Cli with
 * string streams for output and real file access, then checks the exit code and the text written
 * to standard output and standard error. ListedCommands reads the command list that a bare
 * invocation prints to standard error. The help test reuses that list, so every listed command's
 * --help is checked for width and exit codes. WrapText is tested directly.
 */
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_command.h"
#include "cli/help_format.h"
#include "platform/file_access.h"

namespace trovik {
namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

// Each run gets fresh streams, so the output of one call never shows up in the next.
Result Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    SystemFileAccess files;
    cli::CliContext context{out, err, files, false};
    const int code = cli::RunCli(args, context);
    return {code, out.str(), err.str()};
}

// getline stops at end of input, so a trailing newline adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The commands as the list of a bare trovik-cli shows them.
std::vector<std::string> ListedCommands() {
    std::vector<std::string> names;
    bool inList = false;
    // Between "Commands:" and the next blank line, each line is "  name  description". For "
    // export    Write the template", find returns 8, so substr(2, 6) gives "export".
    for (const std::string& line : Lines(Cli({}).err)) {
        if (line == "Commands:") inList = true;
        else if (line.empty()) inList = false;
        else if (inList) names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

TEST(CliUsage, ABareCommandListsTheCommandsAndAMistypedOneIsNamed) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;  // what standard error begins with
    } cases[] = {
        {{}, 2, "Usage: trovik-cli COMMAND [OPTIONS]\n\nCommands:\n  export    Write the template"},
        {{"exprot"}, 2, "trovik-cli: 'exprot' is not a command; did you mean 'export'? 'trovik-cli --help' lists them.\n"},
        {{"--help", "flash"}, 2, "trovik-cli: 'flash' is not a command. 'trovik-cli --help' lists them.\n"},
        {{"program", "--prot", "sim"}, 2,
         "trovik-cli: program has no option --prot; did you mean --port? 'trovik-cli program --help' lists its "
         "options.\n"},
        {{"read"}, 2, "trovik-cli: --port is required. See 'trovik-cli read --help'.\n"},
        {{"--version"}, 0, ""},
    };
    // Only a prefix of standard error is compared, so an empty expected text, as for --version,
    // leaves standard error unchecked.
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        const std::string name = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.exitCode, c.exitCode) << name;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << name;
        // A failing run must print nothing on standard output.
        if (c.exitCode != 0) {
            EXPECT_EQ(r.out, "") << name;
        }
    }
    // One line a command, every one there.
    const std::vector<std::string> listed = ListedCommands();
    // Vector equality also fixes the order in which the commands are listed.
    EXPECT_EQ(listed, (std::vector<std::string>{"export", "program", "defaults", "decode", "diff", "read", "verify",
                                                "probe", "ports", "version"}));
}

TEST(CliUsage, VersionSaysTheBuildTheLicenceAndTheTemplateItTakes) {
    const Result flag = Cli({"--version"});
    // TROVIK_VERSION must expand to a string literal, since it is joined to the neighbouring
    // literals at compile time.
    EXPECT_EQ(flag.out, "trovik-cli (Trovik) " TROVIK_VERSION
                        "\nLicence: GPL-3.0-or-later. This is free software: you may change and share it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n"
                        "Template: 5801 characters, 128 Intel HEX data records of 16 bytes (TROVIK.HEX).\n");
    // The version command must print exactly what the --version flag prints.
    const Result command = Cli({"version"});
    EXPECT_EQ(command.exitCode, 0);
    EXPECT_EQ(command.out, flag.out);
}

// Every help fits an 80-column terminal and ends with the exit codes that
// command can end with, no others; a signal's is worded alike everywhere.
TEST(CliUsage, HelpFitsEightyColumnsAndListsTheCommandsOwnExitCodes) {
    const std::map<std::string, std::vector<std::string>> exitCodes = {
        {"", {"0", "1", "2", "3", "4", "128+"}},
        {"export", {"0", "2", "3", "128+"}},
        {"program", {"0", "2", "3", "4", "128+"}},
        {"defaults", {"0", "2", "3", "128+"}},
        {"decode", {"0", "2", "3", "128+"}},
        {"diff", {"0", "1", "2", "3", "128+"}},
        {"read", {"0", "2", "3", "4", "128+"}},
        {"verify", {"0", "2", "3", "4", "128+"}},
        {"probe", {"0", "2", "3", "4", "128+"}},
        {"ports", {"0", "2", "3", "128+"}},
        {"version", {"0", "2", "3", "128+"}},
    };
    std::vector<std::string> commands = ListedCommands();
    // The empty name stands for the top-level help, run as a bare --help, and matches the "" key
    // in exitCodes.
    commands.insert(commands.begin(), "");
    for (const std::string& command : commands) {
        const Result r = Cli(command.empty() ? std::vector<std::string>{"--help"}
                                             : std::vector<std::string>{command, "--help"});
        ASSERT_EQ(r.exitCode, 0) << command;
        std::vector<std::string> listed;
        bool inCodes = false;
        for (const std::string& line : Lines(r.out)) {
            EXPECT_LE(line.size(), cli::kHelpWidth) << command << ": " << line;
            // Entries are lines indented by exactly two spaces; deeper continuation lines are
            // skipped. Because the exit codes end each help, any such line after the heading
            // counts. For "  128+  stopped..." the code taken is "128+".
            if (line == "Exit codes:") inCodes = true;
            else if (inCodes && line.starts_with("  ") && line[2] != ' ')
                listed.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
        // ASSERT stops here for an unexpected command, so the at() call below cannot throw.
        ASSERT_TRUE(exitCodes.contains(command)) << "no exit codes expected for " << command;
        EXPECT_EQ(listed, exitCodes.at(command)) << command;
        EXPECT_NE(r.out.find("  128+  stopped: 128 + the signal's number, 130 for Ctrl-C\n"), std::string::npos)
            << command;
    }
    // The list of a bare trovik-cli fits too.
    for (const std::string& line : Lines(Cli({}).err)) EXPECT_LE(line.size(), cli::kHelpWidth) << line;
}

TEST(CliUsage, LongTextIsWrappedAtBlanksAndKeepsItsIndent) {
    // Width 9: "one two" is 7 columns, and adding " three" would make 13, so "three" starts a new
    // line.
    EXPECT_EQ(cli::WrapText("one two three four", 9), (std::vector<std::string>{"one two", "three", "four"}));
    // The leading indent repeats on each wrapped line: "  indented words" would be 16 columns,
    // while "  words wrap" is exactly 12 and fits.
    EXPECT_EQ(cli::WrapText("  indented words wrap", 12), (std::vector<std::string>{"  indented", "  words wrap"}));
    // A line that fits keeps its columns; a word too long stands alone.
    EXPECT_EQ(cli::WrapText("a  b\nunbreakable x", 5), (std::vector<std::string>{"a  b", "unbreakable", "x"}));
}

}  // namespace
}  // namespace trovik
