/*
 * Adds the --port and --trace options a chip command takes, and --settle when the command offers
 * it. After parsing it checks the settle text and packs the choices into a PortRequest. Check must
 * run after parsing and before Request, because it fills settle from settleText. ParseWord
 * separately reads one word written in hex.
 */
#include "cli/port_options.h"

#include <CLI/CLI.hpp>

#include "actions/port_session.h"
#include "text/hex_text.h"

namespace trovik::cli {
namespace {

// The simulated chip's options are many; the help names where they are.
const char* const kPortHelp =
#ifdef _WIN32
    "Serial port: a COM port such as COM3 or COM12 ('trovik-cli ports' lists them). "
    "sim[:OPTIONS] is a simulated chip, no hardware needed; README.txt lists its options.";
#else
    "Serial port: COM1 to COM8 (/dev/ttyS0 to /dev/ttyS7), a device such as /dev/ttyUSB0, or "
    "ftdi:SERIAL, an FT232R in its fast mode (untried on hardware). "
    "sim[:OPTIONS] is a simulated chip, no hardware needed; man trovik-cli (PORTS) and the README "
    "list its options.";
#endif

}  // namespace


void PortOptions::AddTo(CLI::App& command, PortNeeded needed, Settle settleOption) {
    // A required --port gets no default note; otherwise the help adds where the port comes from
    // when the option is left out.
    if (needed == PortNeeded::Required) {
        command.add_option("--port", port, kPortHelp)->type_name("NAME")->required();
    } else {
        command.add_option("--port", port, std::string(kPortHelp) + " Default: the settings' port, or the one comPortIndex selects.")
            ->type_name("NAME");
    }
    command.add_option("--trace", tracePath, "Write every port operation to FILE, one per line")->type_name("FILE");
    if (settleOption == Settle::Offered)
        command
            .add_option("--settle", settleText,
                         "Wait MS milliseconds (decimals allowed: 0.25) after each clock edge before reading the "
                         "chip's bit, instead of what the port is known or was measured to need (0 for a "
                         "built-in port; probe measures it)")
            ->type_name("MS");
}

bool PortOptions::Check(CliContext& context) {
    // An empty text means --settle was not given, so settle keeps the value it already held.
    if (settleText.empty()) return true;
    settle = ParseSettleMs(settleText);
    if (!settle) {
        ReportError(context, "--settle " + settleText +
                                 ": give the settle time in milliseconds, from 0 to 1000, with at most three "
                                 "decimals (0.25 is 250 us).");
        return false;
    }
    return true;
}

std::optional<std::uint16_t> ParseWord(const std::string& text) {
    std::string_view digits = text;
    // Either prefix is dropped, so "0x3FFF" and "3FFF" read alike, and at most four digits may
    // remain.
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (!IsHexDigit(c)) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(HexDigitOf(c));
    }
    // Four hex digits can reach 0xFFFF, so the range is checked separately: 0x3FFF (16383, the
    // largest 14-bit value) is accepted and 0x4000 is refused.
    if (value > 0x3FFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

PortRequest PortOptions::Request(const std::string& commandName) const {
    // The session is named after the command with "trovik-cli " in front, for example "trovik-cli
    // probe".
    return {port, tracePath, "trovik-cli " + commandName, settle};
}

}  // namespace trovik::cli
