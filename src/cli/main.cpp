#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/interrupt_guard.h"
#include "cli/standard_output.h"
#include "platform/file_access.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // A write past the file size limit then fails with EFBIG and is
    // reported like a full disk, instead of killing the process unexplained.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    // Likewise a standard output nobody reads any more (`| head`): EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // From here to the exit a signal asks the command to stop; it is never
    // ended halfway through a file or a message.
    const trovik::cli::InterruptGuard guard(trovik::cli::InterruptGuard::Scope::Command);
    trovik::ConsoleSession console;
    const std::vector<std::string> args = trovik::CommandLineArguments(argc, argv);
    trovik::SystemFileAccess files;
    trovik::cli::CheckedOutput out;
    // Messages must not flush the results: a write of standard output that
    // fails is seen by the results' own stream, with its reason.
    std::cerr.tie(nullptr);
    trovik::cli::CliContext context{out.Stream(), std::cerr, files, trovik::StandardErrorIsTerminal()};
    const int code = trovik::cli::FinishStandardOutput(trovik::cli::RunCli(args, context), out, context);
    return trovik::cli::FinishAfterSignal(code, context);
}
