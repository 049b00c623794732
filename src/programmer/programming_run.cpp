#include "programmer/programming_run.h"

#include "text/hex_text.h"

namespace trovik {
namespace {

// Program and verify every word, then the configuration word.
class ProgramBody : public SessionBody {
public:
    ProgramBody(const ChipWords& words, ProgrammingOptions options, ProgrammingOutcome& outcome)
        : words_(words), options_(options), outcome_(outcome) {}

    void Run(ProgramModeSession& session) override {
        ProgrammingLink& link = session.Link();
        ChipBefore& before = outcome_.before;
        for (std::size_t i = 0; i < words_.program.size(); ++i) {
            if (!session.Next("at " + WordName(i))) return;
            const std::uint16_t expected = words_.program[i];
            std::uint16_t read = link.ReadWord();
            if (link.Failed()) return;
            before.contents.words[i] = read;
            before.wordsKnown = i + 1;
            if (i == 0 && read == 0 && !ChipAnswers(session)) return;
            if (read != expected) {
                link.ProgramWord(expected);
                ++outcome_.wordsProgrammed;
                if (link.Failed()) return;
            }
            read = link.ReadWord();
            if (link.Failed()) return;
            if (read != expected) {
                StopAtFailedWord(session, i, expected, read);
                return;
            }
            link.Sleep(1);
            link.IncrementAddress();
            if (link.Failed()) return;
            outcome_.wordsVerified = i + 1;
            session.Progress(i + 1, outcome_.wordsProgrammed);
        }
        if (options_.readForBackup) {
            if (!session.Next("while reading the configuration word")) return;
            ReadConfigurationArea(link);
        }
        if (!session.Next("while programming the configuration word")) return;
        link.ProgramConfigurationWord(words_.configuration);
        if (!link.Failed() && (!outcome_.before.configurationKnown ||
                               outcome_.before.contents.configurationWord != words_.configuration))
            outcome_.configurationChanged = true;
    }

    bool NoChip() const { return noChip_; }
    bool VerifyFailed() const { return verifyFailed_; }

private:
    // Word 0 read 0: a chip whose word 0 holds 0 still answers with its
    // device ID, an empty adapter reads 0 there too. Reading the device ID
    // moves the address, so program mode is entered again for word 0.
    bool ChipAnswers(ProgramModeSession& session) {
        ProgrammingLink& link = session.Link();
        if (!session.Next("while checking that a chip answers")) return false;
        const std::uint16_t deviceId = link.ReadDeviceId();
        if (link.Failed()) return false;
        if (deviceId == 0) {
            noChip_ = true;
            return false;
        }
        // Word 0 does hold 0; the run goes on with it at address 0.
        return session.Reenter();
    }

    // The device ID and the configuration word, read from Load
    // Configuration's address on; the latched word is never programmed.
    void ReadConfigurationArea(ProgrammingLink& link) {
        ChipBefore& before = outcome_.before;
        before.contents.deviceId = link.ReadDeviceId();
        link.IncrementAddress();
        before.contents.configurationWord = link.ReadWord();
        before.configurationKnown = !link.Failed();
    }

    void StopAtFailedWord(ProgramModeSession& session, std::size_t i, std::uint16_t expected, std::uint16_t read) {
        outcome_.failedAddress = i;
        outcome_.expected = expected;
        outcome_.read = read;
        verifyFailed_ = true;
        session.NoteForFailure("Before that, " + WordName(i) + " did not verify.");
        if (!options_.readForBackup) return;
        // The words the run did not reach, for the backup; reads only.
        ProgrammingLink& link = session.Link();
        ChipBefore& before = outcome_.before;
        // The configuration word is left alone: reaching it takes Load
        // Configuration, and after a failure nothing but reads goes out.
        for (std::size_t j = i + 1; j < words_.program.size(); ++j) {
            if (!session.Next("while reading " + WordName(j) + " for the backup")) return;
            link.IncrementAddress();
            before.contents.words[j] = link.ReadWord();
            if (link.Failed()) return;
            before.wordsKnown = j + 1;
        }
    }

    const ChipWords& words_;
    ProgrammingOptions options_;
    ProgrammingOutcome& outcome_;
    bool noChip_ = false;
    bool verifyFailed_ = false;
};

}  // namespace

std::string DescribeVerifyFailure(const ProgrammingOutcome& outcome) {
    return WordName(outcome.failedAddress) + ": expected " + HexWord(outcome.expected) + ", read " +
           HexWord(outcome.read);
}

std::optional<std::string> FindWordBeyond14Bits(const ChipWords& words) {
    for (std::size_t i = 0; i < words.program.size(); ++i)
        if (words.program[i] > kWordMask)
            return "The image's " + WordName(i) + " is " + HexWord(words.program[i]) +
                   ", more than the chip's 14 bits hold: the image is damaged.";
    if (words.configuration > kWordMask)
        return "The configuration word " + HexWord(words.configuration) +
               " is more than the chip's 14 bits hold: the image is damaged.";
    return std::nullopt;
}

ProgrammingOutcome RunProgramming(const ChipWords& words, const std::string& portName, PortFactory& ports,
                                  Sleeper& sleeper, SessionObserver& observer, ProgrammingOptions options) {
    ProgrammingOutcome outcome;
    if (auto problem = FindWordBeyond14Bits(words)) {
        outcome.status = ProgrammingStatus::BadWords;
        outcome.message = *problem + " Nothing was programmed.";
        return outcome;
    }
    ProgramBody body(words, options, outcome);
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
            if (body.NoChip()) {
                outcome.status = ProgrammingStatus::NoChip;
                outcome.message = NoChipMessage(ChipPresence::NoChip, portName) + " Nothing was written.";
            } else if (body.VerifyFailed()) {
                outcome.status = ProgrammingStatus::VerifyFailed;
                outcome.message = std::string(kVerifyFailedMessage) + "\n" + DescribeVerifyFailure(outcome);
                if (outcome.before.wordsKnown == kProgramWordCount && outcome.before.configurationKnown) {
                    const ChipPresence presence = JudgePresence(outcome.before.contents);
                    if (presence != ChipPresence::Answers) outcome.message += "\n" + NoChipMessage(presence, portName);
                }
            } else {
                outcome.status = ProgrammingStatus::Programmed;
                outcome.message = kProgrammedMessage;
            }
            break;
    }
    return outcome;
}

}  // namespace trovik
