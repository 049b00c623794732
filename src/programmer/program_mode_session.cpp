/*
 * Runs one chip session (program, read or probe) on a port and words its outcome. RunSession opens
 * the port and builds a ProgramModeSession on it. It calls the body's Prepare, then Enter, Run and
 * Leave. While the body works, the session tracks the phase, progress, stop requests and failures,
 * and Result turns them into a SessionResult. Destroying the session calls MakeSafe on its link,
 * and the port is closed only after that, whether RunSession returns or throws. Helpers judge from
 * the words read whether a chip answered and name word addresses.
 */
#include "programmer/program_mode_session.h"

#include <algorithm>

#include "text/hex_text.h"

namespace trovik {
namespace {

// The words of a session's messages.
struct SessionWords {
    std::string_view doing;  // "Programming"
    bool writes;             // whether the session may have written the chip
    bool countsWords;        // whether "after N of 1024 words" means something
};

SessionWords WordsFor(SessionPurpose purpose) {
    switch (purpose) {
        case SessionPurpose::Program: return {"Programming", true, true};
        case SessionPurpose::Read: return {"Reading", false, true};
        case SessionPurpose::Probe: return {"Probing", false, false};
    }
    // A value outside the three purposes gets neutral words that claim neither a write nor a word
    // count.
    return {"Working", false, false};
}

std::string InterruptedBeforeOpening(SessionPurpose purpose) {
    const SessionWords words = WordsFor(purpose);
    return std::string(words.doing) + " was interrupted before the port was opened" +
           (words.writes ? "; nothing was programmed." : ".");
}

}  // namespace

std::string WordName(std::size_t address) {
    return "word " + std::to_string(address) + " (address " + HexWord(static_cast<unsigned>(address)) + ")";
}

// all_of is true on an empty vector, so reading no words counts as NoChip. All zeros is tested
// before all kWordMask.
ChipPresence JudgePresence(const std::vector<std::uint16_t>& words) {
    auto all = [&](std::uint16_t value) {
        return std::all_of(words.begin(), words.end(), [value](std::uint16_t w) { return w == value; });
    };
    if (all(0)) return ChipPresence::NoChip;
    // An erased chip reads 0x3FFF everywhere but at its device ID.
    if (all(kWordMask)) return ChipPresence::LineHigh;
    return ChipPresence::Answers;
}

std::string NoChipMessage(ChipPresence presence, const std::string& portName) {
    switch (presence) {
        case ChipPresence::NoChip:
            return "No chip answered on " + portName +
                   ": every bit read 0. Check that the tracker's chip sits in the adapter and the adapter is "
                   "connected.";
        case ChipPresence::LineHigh:
            return "No chip answered on " + portName +
                   ": every bit read 1, the device ID too. The adapter may be unpowered or wired otherwise.";
        case ChipPresence::Answers: break;
    }
    return {};
}

PortOpenResult OpenPort(PortFactory& ports, const std::string& portName) {
    PortOpenResult opened = ports.Open(portName);
    // Supplies a message when a factory fails without giving one, so a result without a port
    // always has text.
    if (!opened.port && opened.error.empty()) opened.error = "The port " + portName + " could not be opened.";
    return opened;
}

ProgramModeSession::ProgramModeSession(SerialPort& port, Sleeper& sleeper, SessionObserver& observer,
                                       SessionPurpose purpose, std::string portName,
                                       std::chrono::microseconds settle)
    : port_(port),
      sleeper_(sleeper),
      observer_(observer),
      purpose_(purpose),
      portName_(std::move(portName)),
      link_(port, sleeper, settle) {}

// Runs on every destruction, including when the body threw, so the lines are safe before
// RunSession closes the port.
ProgramModeSession::~ProgramModeSession() { link_.MakeSafe(); }

bool ProgramModeSession::Enter() {
    phase_ = "while entering program mode";
    link_.EnterProgrammingMode();
    // When entering fails, entered_ stays false, so Leave sends nothing and Result says nothing
    // was written.
    entered_ = !link_.Failed();
    return entered_;
}

// Leaves and enters again without changing entered_; a failure shows through the link.
bool ProgramModeSession::Reenter() {
    phase_ = "while entering program mode again";
    link_.LeaveProgrammingMode();
    link_.EnterProgrammingMode();
    return !link_.Failed();
}

bool ProgramModeSession::StopRequested() {
    // A stop latches: once the observer asks for it, the observer is not asked again and the stop
    // cannot be withdrawn.
    if (!interrupted_ && observer_.StopRequested()) interrupted_ = true;
    return interrupted_;
}

bool ProgramModeSession::Next(std::string phase) {
    // Called before each step. On a failure or a stop, phase_ keeps naming the step that was
    // running, so Result's message says where it stopped.
    if (Failed() || StopRequested()) return false;
    phase_ = std::move(phase);
    return true;
}

void ProgramModeSession::Progress(std::size_t done, std::size_t written) {
    wordsDone_ = done;
    wordsWritten_ = written;
    observer_.OnProgress(done, written);
}

void ProgramModeSession::StartWriting() {
    writing_ = true;
    wordsDone_ = 0;
    observer_.OnWriting();
}

void ProgramModeSession::Leave() {
    // Nothing is sent after a failure, or when program mode was never entered.
    if (Failed() || !entered_) return;
    phase_ = "while leaving program mode";
    link_.LeaveProgrammingMode();
}

void ProgramModeSession::Fail(std::string message) { failure_ = std::move(message); }

SessionResult ProgramModeSession::Result() const {
    const SessionWords words = WordsFor(purpose_);
    SessionResult result;
    // Precedence runs from an explicit Fail message, to a link failure, to an interrupt, and
    // otherwise Completed.
    if (!failure_.empty()) {
        result.message = failure_;
    } else if (link_.Failed()) {
        result.message = std::string(words.doing) + " on " + portName_ + " stopped " + phase_ + ": " +
                         link_.Failure() + ".";
        if (!failureNote_.empty()) result.message += " " + failureNote_;
        result.message += " The lines were left safe where the port allowed it";
        result.message += words.writes ? ". Check the port and the adapter, then program the chip again."
                                       : "; nothing was written to the chip. Check the port and the adapter, "
                                         "then try again.";
    } else if (interrupted_) {
        result.end = SessionEnd::Interrupted;
        result.message = std::string(words.doing) + " was interrupted";
        // While programming, an interrupt after entering but before StartWriting fell in the read
        // before writing, so wordsDone_ counts words read.
        if (words.writes && !writing_ && entered_)
            result.message += " while the chip was read before writing (" + std::to_string(wordsDone_) + " of " +
                              std::to_string(kProgramWordCount) + " words read)";
        else if (words.countsWords)
            result.message += " after " + std::to_string(wordsDone_) + " of " + std::to_string(kProgramWordCount) +
                              " words";
        if (!entered_)
            result.message += "; the lines were left safe and nothing was written to the chip.";
        else if (words.writes && wordsWritten_ > 0)
            result.message +=
                "; the chip was taken out of program mode and the port closed. The chip holds only part of the "
                "image: program it again.";
        else
            result.message += "; the chip was taken out of program mode and nothing was written to it.";
    } else {
        result.end = SessionEnd::Completed;
    }
    return result;
}

SessionResult RunSession(SessionPurpose purpose, const std::string& portName, PortFactory& ports, Sleeper& sleeper,
                         SessionObserver& observer, SessionBody& body) {
    // A stop asked before opening returns without touching the port.
    if (observer.StopRequested()) return {SessionEnd::Interrupted, InterruptedBeforeOpening(purpose), {}};
    PortOpenResult opened = OpenPort(ports, portName);
    if (!opened.port) return {SessionEnd::PortError, opened.error, {}};
    SessionResult result;
    try {
        ProgramModeSession session(*opened.port, sleeper, observer, purpose, portName, opened.settle);
        if (body.Prepare(session) && session.Enter()) {
            body.Run(session);
            session.Leave();
        }
        // Result is taken inside the block. The session's destructor then calls MakeSafe before
        // the port is reset below.
        result = session.Result();
    } catch (...) {
        // The session has made the lines safe; close the port before the
        // exception goes on, even if nobody above catches it.
        opened.port.reset();
        throw;
    }
    // The port is closed only after the session is gone, and its settings are copied onto the
    // result.
    opened.port.reset();
    result.portSettings = opened.settings;
    return result;
}

}  // namespace trovik
