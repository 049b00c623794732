#include "cli/port_session.h"

namespace trovik::cli {

PortSession::PortSession(CliContext& context, const std::string& portName, const std::string& tracePath,
                         const std::string& commandName, PortOverride override)
    : context_(context),
      tracePath_(tracePath),
      environment_(systemPorts_, context.files),
      ports_(override.ports ? override.ports : &environment_.Ports()),
      sleeper_(override.sleeper ? override.sleeper : &environment_.SleeperFor(portName, systemSleeper_)),
      trace_(traceText_),
      tracingPorts_(*ports_, trace_),
      tracingSleeper_(*sleeper_, trace_) {
    if (!tracePath_.empty()) trace_.Comment("trovik-cli " + commandName + ": every port operation, in order");
}

PortFactory& PortSession::Ports() { return tracePath_.empty() ? *ports_ : tracingPorts_; }

Sleeper& PortSession::Timing() { return tracePath_.empty() ? *sleeper_ : tracingSleeper_; }

bool PortSession::Finish() {
    if (tracePath_.empty()) return true;
    if (auto failure = context_.files.ReplaceFile(tracePath_, traceText_.str())) {
        ReportError(context_, "the line trace could not be written to " + tracePath_ + ": " + *failure + ".");
        return false;
    }
    return true;
}

}  // namespace trovik::cli
