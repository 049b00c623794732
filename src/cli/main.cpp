#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/standard_output.h"
#include "platform/file_access.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A write past the file size limit then fails with EFBIG and is
    // reported like a full disk, instead of killing the process unexplained.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    trovik::ConsoleSession console;
    const std::vector<std::string> args = trovik::CommandLineArguments(argc, argv);
    trovik::SystemFileAccess files;
    trovik::cli::CheckedOutput out;
    trovik::cli::CliContext context{out.Stream(), std::cerr, files, trovik::StandardErrorIsTerminal()};
    return trovik::cli::FinishStandardOutput(trovik::cli::RunCli(args, context), out, context);
}
