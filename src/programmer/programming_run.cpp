/*
 * Programs a chip image through a program-mode session and turns the way the session ended into a
 * ProgrammingOutcome. RunProgramming first refuses an image that has a word beyond 14 bits, then
 * runs ProgramBody inside RunSession. The body writes what it learns into the caller's outcome and
 * keeps its own refusal or verify failure. The body has two paths. One reads the whole chip,
 * checks it, re-enters program mode and writes only the words that differ. The other checks the
 * device ID, re-enters and then reads, writes and verifies word by word. In both, the
 * configuration word comes last. A verify failure outranks every ending except a port error.
 */
#include "programmer/programming_run.h"

#include <algorithm>

#include "text/hex_text.h"

namespace trovik {
namespace {

class ProgramBody : public SessionBody {
public:
    ProgramBody(const ChipWords& words, const ProgrammingOptions& options, const std::string& portName,
                ProgrammingOutcome& outcome)
        : words_(words), options_(options), portName_(portName), outcome_(outcome) {}

    // Any step that returns false ends the run, and the session then leaves program mode. The
    // reason is kept in refused_, verifyFailed_ or the session's own failure. Reenter brings the
    // address back to 0 after the configuration area has been read at 0x2000 and up.
    void Run(ProgramModeSession& session) override {
        if (options_.readFirst) {
            if (!ReadEverything(session) || !Kept(session) || !session.Reenter()) return;
            session.StartWriting();
            if (!ProgramWhatDiffers(session)) return;
        } else {
            if (!DeviceAgrees(session) || !session.Reenter()) return;
            session.StartWriting();
            if (!ProgramAndVerifyEveryWord(session)) return;
        }
        if (words_.configuration) ProgramConfigurationWord(session, *words_.configuration);
    }

    std::optional<ProgrammingStatus> Refused() const { return refused_; }
    bool VerifyFailed() const { return verifyFailed_; }
    const std::string& RefusalMessage() const { return refusal_; }

private:
    void Refuse(ProgrammingStatus status, std::string message) {
        refused_ = status;
        refusal_ = std::move(message);
    }

    // The device ID and the configuration word, read from Load
    // Configuration's address on; the latched 0x3FFF is never programmed.
    bool ReadConfigurationArea(ProgramModeSession& session, ChipContents& contents) {
        if (!session.Next("while reading the device ID and the configuration word")) return false;
        ProgrammingLink& link = session.Link();
        contents.deviceId = link.ReadDeviceId();
        // ReadDeviceId leaves the address at 0x2006, so one increment reaches the configuration
        // word at 0x2007.
        link.IncrementAddress();
        contents.configurationWord = link.ReadWord();
        // One check covers both reads: a failed port reads as 0, which must not reach outcome_.
        if (link.Failed()) return false;
        outcome_.deviceId = contents.deviceId;
        return true;
    }

    // No write goes out before the chip says what it is.
    bool Acceptable(std::uint16_t deviceId) {
        // With anyChip set, the device ID is never checked.
        if (options_.anyChip) return true;
        if (auto refusal = RefuseDeviceId(deviceId, portName_)) {
            Refuse(ProgrammingStatus::WrongDevice, *refusal + " Nothing was written.");
            return false;
        }
        return true;
    }

    // The first pass: every program word, the device ID and the
    // configuration word, in reads only.
    bool ReadEverything(ProgramModeSession& session) {
        ProgrammingLink& link = session.Link();
        ChipContents held;
        // The batch is 32 on a port that takes sequences and 1 otherwise. count trims the last
        // batch: with 10 words left, count is 10.
        const std::size_t batch = link.ReadBatch();
        for (std::size_t i = 0; i < kProgramWordCount; i += batch) {
            if (!session.Next("while reading " + WordName(i))) return false;
            const std::size_t count = std::min(batch, kProgramWordCount - i);
            const std::vector<std::uint16_t> read = link.ReadWords(count);
            // Failed is checked before the copy, because a failed ReadWords returns an empty
            // vector.
            if (link.Failed()) return false;
            std::copy(read.begin(), read.end(), held.words.begin() + static_cast<std::ptrdiff_t>(i));
            // Progress counts the words read, with 0 written during this pass.
            session.Progress(i + count, 0);
        }
        if (!ReadConfigurationArea(session, held)) return false;
        // Every bit 1 reads as device ID 0x3FFF, which the device check
        // answers for both things it may be.
        if (JudgePresence(held) == ChipPresence::NoChip) {
            Refuse(ProgrammingStatus::NoChip,
                   NoChipMessage(ChipPresence::NoChip, portName_) + " Nothing was written.");
            return false;
        }
        if (!Acceptable(held.deviceId)) return false;
        // held is stored only once the chip is accepted, which lets Kept and ProgramWhatDiffers
        // dereference it.
        outcome_.held = held;
        return true;
    }

    bool Kept(ProgramModeSession& session) {
        if (!options_.keep) return true;
        if (!session.Next("while keeping what the chip holds")) return false;
        // keep is given what was read, and a non-empty answer refuses before any write goes out.
        if (std::string problem = options_.keep(*outcome_.held); !problem.empty()) {
            Refuse(ProgrammingStatus::NotKept, std::move(problem));
            return false;
        }
        return true;
    }

    // The second pass, from address 0 again: only the words that differ
    // from what the first pass read are programmed, and each is read back.
    bool ProgramWhatDiffers(ProgramModeSession& session) {
        ProgrammingLink& link = session.Link();
        const WordTable& held = outcome_.held->words;
        for (std::size_t i = 0; i < kProgramWordCount; ++i) {
            if (!session.Next("at " + WordName(i))) return false;
            const std::uint16_t expected = words_.program[i];
            // Words that already match are neither programmed nor read back, yet they still count
            // as verified.
            if (held[i] != expected) {
                link.ProgramWord(expected);
                ++outcome_.wordsProgrammed;
                // The address has not moved since ProgramWord, so this read gets the word just
                // written. A port failure during ProgramWord also shows up here.
                const std::uint16_t read = link.ReadWord();
                if (link.Failed()) return false;
                if (read != expected) return StopAtFailedWord(session, i, expected, read);
            }
            link.IncrementAddress();
            if (link.Failed()) return false;
            outcome_.wordsVerified = i + 1;
            session.Progress(i + 1, outcome_.wordsProgrammed);
        }
        return true;
    }

    // Without a first pass the device ID is read on its own; program mode
    // is entered again afterwards, for word 0.
    bool DeviceAgrees(ProgramModeSession& session) {
        ChipContents area;
        if (!ReadConfigurationArea(session, area)) return false;
        // Only these two words are judged, and no chip is assumed only when both are 0.
        if (area.deviceId == 0 && area.configurationWord == 0) {
            Refuse(ProgrammingStatus::NoChip,
                   NoChipMessage(ChipPresence::NoChip, portName_) + " Nothing was written.");
            return false;
        }
        return Acceptable(area.deviceId);
    }

    // The protocol's own loop: read, program if it differs, read again.
    bool ProgramAndVerifyEveryWord(ProgramModeSession& session) {
        ProgrammingLink& link = session.Link();
        for (std::size_t i = 0; i < kProgramWordCount; ++i) {
            if (!session.Next("at " + WordName(i))) return false;
            const std::uint16_t expected = words_.program[i];
            std::uint16_t read = link.ReadWord();
            if (link.Failed()) return false;
            // If 0x3FFF is read where 0x1234 is expected, the word is programmed, counted, and
            // then read again below.
            if (read != expected) {
                link.ProgramWord(expected);
                ++outcome_.wordsProgrammed;
                if (link.Failed()) return false;
            }
            read = link.ReadWord();
            if (link.Failed()) return false;
            if (read != expected) return StopAtFailedWord(session, i, expected, read);
            link.Sleep(1);
            link.IncrementAddress();
            if (link.Failed()) return false;
            outcome_.wordsVerified = i + 1;
            session.Progress(i + 1, outcome_.wordsProgrammed);
        }
        return true;
    }

    // Programmed, then read back where programming left the address.
    void ProgramConfigurationWord(ProgramModeSession& session, std::uint16_t word) {
        if (!session.Next("while programming the configuration word")) return;
        ProgrammingLink& link = session.Link();
        link.ProgramConfigurationWord(word);
        if (link.Failed()) return;
        outcome_.configurationProgrammed = true;
        // Read back at once, stop or not: the address is still there.
        const std::uint16_t read = link.ReadWord();
        // When the port has failed, the session's port error reports it; only a real mismatch is
        // recorded here.
        if (link.Failed() || read == word) return;
        outcome_.configurationFailed = true;
        outcome_.expected = word;
        outcome_.read = read;
        verifyFailed_ = true;
    }

    // The note reaches the user only if a port failure follows. Otherwise RunProgramming reports
    // the verify failure itself. The false return also skips the configuration word.
    bool StopAtFailedWord(ProgramModeSession& session, std::size_t i, std::uint16_t expected, std::uint16_t read) {
        outcome_.failedAddress = i;
        outcome_.expected = expected;
        outcome_.read = read;
        verifyFailed_ = true;
        session.NoteForFailure(std::string("Before that: ") + kVerifyFailedMessage + ", " +
                               DescribeVerifyFailure(outcome_) + ".");
        return false;
    }

    // References only: the image, options, port name and outcome must outlive the body, as
    // RunProgramming's locals do.
    const ChipWords& words_;
    const ProgrammingOptions& options_;
    const std::string& portName_;
    ProgrammingOutcome& outcome_;
    std::optional<ProgrammingStatus> refused_;
    std::string refusal_;
    bool verifyFailed_ = false;
};

}  // namespace

// Gives, for example, "word 12 (address 0x000c): expected …, read …", or "the configuration word"
// in place of the word's name when configurationFailed is set.
std::string DescribeVerifyFailure(const ProgrammingOutcome& outcome) {
    return (outcome.configurationFailed ? std::string("the configuration word")
                                        : WordName(outcome.failedAddress)) +
           ": expected " + HexWord(outcome.expected) + ", read " + HexWord(outcome.read);
}

// The first program word above kWordMask (0x3FFF) is reported, then the configuration word; 0x4000
// would be refused. Returns nullopt when every word fits.
std::optional<std::string> FindWordBeyond14Bits(const ChipWords& words) {
    for (std::size_t i = 0; i < words.program.size(); ++i)
        if (words.program[i] > kWordMask)
            return "The image's " + WordName(i) + " is " + HexWord(words.program[i]) +
                   ", more than the chip's 14 bits hold: the image is damaged.";
    if (words.configuration && *words.configuration > kWordMask)
        return "The configuration word " + HexWord(*words.configuration) +
               " is more than the chip's 14 bits hold: the image is damaged.";
    return std::nullopt;
}

// IDs in the accepted range give nullopt. The all-ones ID has a message of its own, and any other
// ID is named in the message along with a pointer to probe.
std::optional<std::string> RefuseDeviceId(std::uint16_t deviceId, const std::string& portName) {
    if (deviceId >= kFirstDeviceId && deviceId <= kLastDeviceId) return std::nullopt;
    const std::string probe = "'trovik-cli probe --port " + portName + "'";
    if (deviceId == kWordMask)
        return "The chip on " + portName +
               " answers 0x3fff as its device ID: a PIC16F84, which has no device ID, or a data line that stays "
               "high. Trovik writes only a chip that says it is a PIC16F84A (0x0560 to 0x057f); to program a "
               "PIC16F84 all the same, use trovik-cli program --any-chip.";
    return "The chip on " + portName + " answers " + HexWord(deviceId) +
           " as its device ID, which is not a PIC16F84A's (0x0560 to 0x057f): another chip, or bits the adapter "
           "reads wrong (" + probe + " finds the settle time it needs).";
}

ProgrammingOutcome RunProgramming(const ChipWords& words, const std::string& portName, PortFactory& ports,
                                  Sleeper& sleeper, SessionObserver& observer, ProgrammingOptions options) {
    ProgrammingOutcome outcome;
    // Checked before any port is opened, so a damaged image never starts a session.
    if (auto problem = FindWordBeyond14Bits(words)) {
        outcome.status = ProgrammingStatus::BadWords;
        outcome.message = *problem + " Nothing was programmed.";
        return outcome;
    }
    ProgramBody body(words, options, portName, outcome);
    const SessionResult result = RunSession(SessionPurpose::Program, portName, ports, sleeper, observer, body);
    // A word that did not verify is said whatever came after it.
    if (body.VerifyFailed() && result.end != SessionEnd::PortError) {
        outcome.status = ProgrammingStatus::VerifyFailed;
        outcome.message = std::string(kVerifyFailedMessage) + "\n" + DescribeVerifyFailure(outcome);
        return outcome;
    }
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
            // A refusal ends Run early yet leaves the session Completed, so it is told apart from
            // a success here.
            if (body.Refused()) {
                outcome.status = *body.Refused();
                outcome.message = body.RefusalMessage();
            } else {
                outcome.status = ProgrammingStatus::Programmed;
                outcome.message = kProgrammedMessage;
            }
            break;
    }
    return outcome;
}

}  // namespace trovik
