/*
 * Runs a whole-chip read on one port inside a PortSession. It announces the estimated reading time
 * and shows a terminal progress line that also polls the stop callback. It calls ReadChip while an
 * interrupt guard and a power guard are held.
 */
#include "cli/whole_chip_read.h"

#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"

namespace trovik::cli {

WholeChipRead ReadWholeChip(CliContext& context, const std::string& portName, const PortOptions& options,
                            const std::string& commandName, PortOverride override,
                            const std::function<bool()>& stopRequested) {
    PortSession session(context, portName, options, commandName, override);
    session.AnnounceLongRun(session.Environment().EstimateReading(portName), false);
    TerminalProgress progress(context, StopCheck(stopRequested), false);
    WholeChipRead result;
    {
        InterruptGuard guard;
        RunPowerGuard power(session.SleepsForReal());
        result.outcome = ReadChip(portName, session.Ports(), session.Timing(), progress);
    }
    progress.End();
    result.traced = session.Finish();
    result.settleHint = session.SettleHint();
    return result;
}

}  // namespace trovik::cli
