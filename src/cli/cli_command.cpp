/*
 * Builds trovik-cli's command line with CLI11. Each Command registers its subcommand on one App.
 * RunCli rejects an unknown command word itself, with a suggestion, then parses and runs the one
 * subcommand that was parsed. Parse errors become one-line usage problems with exit code 2, while
 * --help and --version take CLI11's own exit path. With no command, the command list is printed as
 * a usage error.
 */
#include "cli/cli_command.h"

#include <algorithm>
#include <ostream>

#include <CLI/CLI.hpp>

#include "actions/version_text.h"
#include "cli/decode_command.h"
#include "cli/defaults_command.h"
#include "cli/diff_command.h"
#include "cli/export_command.h"
#include "cli/help_format.h"
#include "cli/probe_command.h"
#include "cli/program_command.h"
#include "cli/ports_command.h"
#include "cli/read_command.h"
#include "cli/verify_command.h"
#include "cli/version_command.h"
#include "text/nearest_name.h"

namespace trovik::cli {
namespace {

// Where a user finds what --help leaves out.
#ifdef _WIN32
constexpr const char* kMoreHelp = "README.txt, beside trovik-cli.exe, tells more.";
#else
constexpr const char* kMoreHelp = "'man trovik-cli' and the README tell more.";
#endif

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // An empty filter returns every subcommand.
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    return names;
}

// The command the arguments name, if any: the first word that is not an
// option, since trovik-cli's own options take no value.
const std::string* CommandWord(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // After "--" every word is an argument, so there is no command word. A lone "-" is also
        // passed over as an option below.
        if (arg == "--") return nullptr;
        if (!arg.starts_with("-")) return &arg;
    }
    return nullptr;
}

std::string UnknownCommand(const CLI::App& app, const std::string& word) {
    // A suggestion is added only when NearestName offers one.
    const auto meant = NearestName(word, CommandNames(app));
    return "'" + word + "' is not a command" + (meant ? "; did you mean '" + *meant + "'?" : ".") +
           " 'trovik-cli --help' lists them.";
}

// A parse error in a user's words, with the help that lists the command's
// options, and the option meant when an unknown one is a slip.
std::string UsageProblem(const CLI::App& app, const CLI::ParseError& error) {
    const CLI::App* command = nullptr;
    // Of the subcommands, the last one parsed is kept; require_subcommand(0, 1) lets at most one
    // be given.
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->parsed()) command = sub;
    const std::string helpCommand =
        "'trovik-cli" + (command ? " " + command->get_name() : std::string()) + " --help'";
    // An ExtrasError means leftover words. Only a leftover that starts with "--" gets a
    // suggestion; any other error falls through to the general message.
    if (command != nullptr && dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extras = command->remaining();
        if (!extras.empty() && extras.front().starts_with("--")) {
            std::vector<std::string> options;
            for (const CLI::Option* option : command->get_options())
                for (const std::string& name : option->get_lnames()) options.push_back("--" + name);
            const auto meant = NearestName(extras.front(), options);
            return command->get_name() + " has no option " + extras.front() +
                   (meant ? "; did you mean " + *meant + "?" : ".") + " " + helpCommand + " lists its options.";
        }
    }
    std::string what = error.what();
    // The message is made to end with a full stop before the pointer to --help is appended.
    if (!what.empty() && what.back() != '.') what += '.';
    return what + " See " + helpCommand + ".";
}

}  // namespace

// Subcommands are registered, and so listed in the help, in this order.
std::vector<std::unique_ptr<Command>> MakeCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<ExportCommand>());
    commands.push_back(std::make_unique<ProgramCommand>());
    commands.push_back(std::make_unique<DefaultsCommand>());
    commands.push_back(std::make_unique<DecodeCommand>());
    commands.push_back(std::make_unique<DiffCommand>());
    commands.push_back(std::make_unique<ReadCommand>());
    commands.push_back(std::make_unique<VerifyCommand>());
    commands.push_back(std::make_unique<ProbeCommand>());
    commands.push_back(std::make_unique<PortsCommand>());
    commands.push_back(std::make_unique<VersionCommand>());
    return commands;
}

void ReportError(CliContext& context, const std::string& message) {
    context.err << "trovik-cli: " << message << '\n';
}

int RunCli(const std::vector<std::string>& givenArgs, CliContext& context) {
    std::vector<std::string> args = givenArgs;
#ifdef _WIN32
    // The help as Windows programs answer it.
    std::replace(args.begin(), args.end(), std::string("/?"), std::string("--help"));
#endif
    CLI::App app{"Configure and program an APRS tracker's PIC16 firmware from the terminal.", "trovik-cli"};
    UseHelpFormat(app);
    // Zero or one subcommand: none prints the command list below, and two is a parse error.
    app.require_subcommand(0, 1);
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", VersionText("trovik-cli"),
                         "Print the version, the licence and the template it takes, and exit");
    app.footer("'trovik-cli COMMAND --help' lists a command's options. " + std::string(kMoreHelp) + "\n\n" +
               ExitCodesText({{"0", "success"},
                              {"1", "diff: the two differ"},
                              {"2", "bad usage or settings"},
                              {"3", "a template, file or port problem"},
                              {"4", "the chip does not hold the image (Verify Failed), or no chip answered"}}) +
               "Each command's --help lists those it can end with.");

    auto commands = MakeCommands();
    std::vector<CLI::App*> subcommands;
    for (auto& command : commands) {
        subcommands.push_back(command->Register(app));
        subcommands.back()->group("Commands");
    }

    const std::vector<std::string> names = CommandNames(app);
    // This check comes before parsing, so an unknown command gets the near-name message rather
    // than CLI11's own error.
    if (const std::string* word = CommandWord(args); word && std::find(names.begin(), names.end(), *word) == names.end()) {
        ReportError(context, UnknownCommand(app, *word));
        return kExitUsage;
    }
    // The vector form of CLI11's parse reads its arguments from the back, so they are passed
    // reversed.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Exit code 0 marks the --help and --version requests, which app.exit prints to out.
        if (e.get_exit_code() == 0) return app.exit(e, context.out, context.err);  // --help, --version
        ReportError(context, UsageProblem(app, e));
        return kExitUsage;
    }
    // commands and subcommands were filled together, so the same index names the same command in
    // both.
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (subcommands[i]->parsed()) return commands[i]->Run(context);

    // No command: what there is to choose from, as a usage error.
    context.err << "Usage: trovik-cli COMMAND [OPTIONS]\n\nCommands:\n" << CommandList(app) << "\n";
    for (const std::string& line :
         WrapText("'trovik-cli COMMAND --help' lists a command's options. " + std::string(kMoreHelp), kHelpWidth))
        context.err << line << '\n';
    return kExitUsage;
}

}  // namespace trovik::cli
