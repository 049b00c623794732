#pragma once

#include <functional>
#include <string>

#include "cli/cli_command.h"
#include "cli/port_session.h"
#include "programmer/chip_reader.h"

namespace trovik::cli {

// Reads the whole chip on the named port, with the progress line, Ctrl-C
// and the optional trace; `traced` is false when the trace could not be
// written (already reported).
struct WholeChipRead {
    ChipReadOutcome outcome;
    bool traced = true;
    std::string settleHint;  // see PortSession::SettleHint
};
WholeChipRead ReadWholeChip(CliContext& context, const std::string& portName, const PortOptions& options,
                            const std::string& commandName, PortOverride override,
                            const std::function<bool()>& stopRequested);

}  // namespace trovik::cli
