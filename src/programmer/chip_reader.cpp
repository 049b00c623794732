/*
 * Reads the whole chip inside a program-mode session. Each program word is read and the address
 * advanced after it; then come the device ID, one more increment, and the configuration word.
 * ReadChip runs this body and returns the session's result with the contents. CompareChip lists
 * the words that differ from the expected ones.
 */
#include "programmer/chip_reader.h"

namespace trovik {
namespace {

class ReadBody : public SessionBody {
public:
    explicit ReadBody(ChipReadOutcome& outcome) : outcome_(outcome) {}

    void Run(ProgramModeSession& session) override {
        ProgrammingLink& link = session.Link();
        ChipContents& contents = outcome_.contents;
        for (std::size_t i = 0; i < contents.words.size(); ++i) {
            if (!session.Next("at word " + std::to_string(i))) return;
            contents.words[i] = link.ReadWord();
            link.IncrementAddress();
            if (link.Failed()) return;
            // Counted only after the failure check, so wordsRead is the number of words read
            // without a link failure.
            outcome_.wordsRead = i + 1;
            session.Progress(i + 1, 0);
        }
        if (!session.Next("while reading the device ID and the configuration word")) return;
        contents.deviceId = link.ReadDeviceId();
        // The configuration word sits one address after the device ID.
        link.IncrementAddress();
        contents.configurationWord = link.ReadWord();
    }

private:
    ChipReadOutcome& outcome_;
};

}  // namespace

// Presence is judged on every word read, including the device ID and the configuration word.
ChipPresence JudgePresence(const ChipContents& contents) {
    std::vector<std::uint16_t> words(contents.words.begin(), contents.words.end());
    words.push_back(contents.deviceId);
    words.push_back(contents.configurationWord);
    return JudgePresence(words);
}

ChipReadOutcome ReadChip(const std::string& portName, PortFactory& ports, Sleeper& sleeper,
                         SessionObserver& observer) {
    ChipReadOutcome outcome;
    ReadBody body(outcome);
    static_cast<SessionResult&>(outcome) = RunSession(SessionPurpose::Read, portName, ports, sleeper, observer, body);
    return outcome;
}

std::vector<WordDifference> CompareChip(const ChipWords& expected, const ChipContents& chip) {
    std::vector<WordDifference> differences;
    for (std::size_t i = 0; i < expected.program.size(); ++i)
        if (chip.words[i] != expected.program[i])
            differences.push_back({false, i, expected.program[i], chip.words[i]});
    // The configuration word is compared only when the expected words include one.
    if (expected.configuration && chip.configurationWord != *expected.configuration)
        differences.push_back({true, kConfigurationWordAddress, *expected.configuration, chip.configurationWord});
    return differences;
}

}  // namespace trovik
