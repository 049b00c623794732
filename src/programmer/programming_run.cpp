#include "programmer/programming_run.h"

#include "text/hex_text.h"

namespace trovik {
namespace {

// Program and verify every word, then the configuration word.
class ProgramBody : public SessionBody {
public:
    ProgramBody(const ChipWords& words, ProgrammingObserver& observer, ProgrammingOutcome& outcome)
        : words_(words), observer_(observer), outcome_(outcome) {}

    void Run(ProgramModeSession& session) override {
        ProgrammingLink& link = session.Link();
        for (std::size_t i = 0; i < words_.program.size(); ++i) {
            if (!session.Next("at " + WordName(i))) return;
            const std::uint16_t expected = words_.program[i];
            std::uint16_t read = link.ReadWord();
            if (link.Failed()) return;
            if (read != expected) {
                link.ProgramWord(expected);
                ++outcome_.wordsProgrammed;
                if (link.Failed()) return;
            }
            read = link.ReadWord();
            if (link.Failed()) return;
            if (read != expected) {
                verifyFailed_ = true;
                outcome_.status = ProgrammingStatus::VerifyFailed;
                outcome_.message = kVerifyFailedMessage;
                outcome_.failedAddress = i;
                outcome_.expected = expected;
                outcome_.read = read;
                session.NoteForFailure("Before that, " + WordName(i) + " did not verify.");
                observer_.OnVerifyFailed(outcome_);
                break;
            }
            link.Sleep(1);
            link.IncrementAddress();
            if (link.Failed()) return;
            outcome_.wordsVerified = i + 1;
            session.Progress(i + 1, outcome_.wordsProgrammed);
        }
        if (!session.Next("while programming the configuration word")) return;
        link.ProgramConfigurationWord(words_.configuration);
    }

    bool VerifyFailed() const { return verifyFailed_; }

private:
    const ChipWords& words_;
    ProgrammingObserver& observer_;
    ProgrammingOutcome& outcome_;
    bool verifyFailed_ = false;
};

}  // namespace

std::string DescribeVerifyFailure(const ProgrammingOutcome& outcome) {
    return WordName(outcome.failedAddress) + ": expected " + HexWord(outcome.expected) + ", read " +
           HexWord(outcome.read);
}

ProgrammingOutcome RunProgramming(const ChipWords& words, const std::string& portName, PortFactory& ports,
                                  Sleeper& sleeper, ProgrammingObserver& observer) {
    ProgrammingOutcome outcome;
    ProgramBody body(words, observer, outcome);
    const SessionResult result = RunSession(SessionPurpose::Program, portName, ports, sleeper, observer, body);
    switch (result.end) {
        case SessionEnd::PortError:
            outcome.status = ProgrammingStatus::PortError;
            outcome.message = result.message;
            break;
        case SessionEnd::Interrupted:
            outcome.status = ProgrammingStatus::Interrupted;
            outcome.message = result.message;
            break;
        case SessionEnd::Completed:
            if (!body.VerifyFailed()) {
                outcome.status = ProgrammingStatus::Programmed;
                outcome.message = kProgrammedMessage;
            }
            break;
    }
    return outcome;
}

}  // namespace trovik
