#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "platform/file_access.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    trovik::ConsoleSession console;
    const std::vector<std::string> args = trovik::CommandLineArguments(argc, argv);
    trovik::SystemFileAccess files;
    trovik::cli::CliContext context{std::cout, std::cerr, files, trovik::StandardErrorIsTerminal()};
    return trovik::cli::RunCli(args, context);
}
