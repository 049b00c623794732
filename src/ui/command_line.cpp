/*
 * Answers --help and --version without starting the window. It prints either the usage text, which
 * differs between Windows and other systems, or the version text.
 */
#include "ui/command_line.h"

#include <algorithm>

#include "actions/version_text.h"

namespace {

const char* const kUsage =
#ifdef _WIN32
    "Usage: trovik [--help | --version]\n"
#else
    "Usage: trovik [--help | --version] [Qt's options, such as -platform NAME]\n"
#endif
    "\n"
    "Opens Trovik's window, in which you edit an APRS tracker's two\n"
    "configurations. Both actions start from the firmware template TROVIK.HEX in\n"
    "the folder trovik is started in: \"Create Hex File\" writes OUTPUT.HEX there,\n"
    "\"Program PIC\" programs the chip through the chosen serial port.\n"
    "\n"
    "Options:\n"
    "  -h, --help   Print this help and exit\n"
    "  --version    Print the version, the licence and the template it takes, and\n"
    "               exit\n"
    "\n"
    "Environment:\n"
    "  TROVIK_SIMULATED_PORT  Every port opens a simulated chip instead, to try\n"
    "                         Trovik without hardware: sim, sim:realtime,\n"
    "                         sim:absent, sim:fail-at=N, sim:usb=cached,realtime\n"
    "\n"
    "F1 in the window shows its help. trovik-cli does the same work from a\n"
#ifdef _WIN32
    "terminal, and more. README.txt, beside trovik.exe, tells more.\n";
#else
    "terminal, and more. 'man trovik' and the README tell more.\n";
#endif

// True when any argument exactly equals any of the names, wherever it stands; "--help=x" matches
// none.
bool Asks(const std::vector<std::string>& args, std::initializer_list<const char*> names) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
        return std::find(names.begin(), names.end(), arg) != names.end();
    });
}

}  // namespace

std::optional<std::string> CommandLineAnswer(const std::vector<std::string>& args) {
    // Help is checked first, so arguments asking for both print only the usage.
    if (Asks(args, {"-h", "--help", "-?", "/?"})) return kUsage;
    if (Asks(args, {"--version"})) return trovik::VersionText("trovik") + "\n";
    return std::nullopt;
}
