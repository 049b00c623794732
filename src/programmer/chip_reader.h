#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "programmer/word_table.h"
#include "programmer/program_mode_session.h"
#include "programmer/serial_port.h"

namespace trovik {

ChipPresence JudgePresence(const ChipContents& contents);

struct ChipReadOutcome : SessionResult {
    ChipContents contents;  // complete only when the session completed
    std::size_t wordsRead = 0;
};

// Reads program words 0 to 1023, the device ID and the configuration word
// through the port `portName` opens. Nothing is ever programmed: the only
// commands sent are Read Data, Increment Address and Load Configuration,
// whose latched 0x3FFF is never followed by Begin Programming.
ChipReadOutcome ReadChip(const std::string& portName, PortFactory& ports, Sleeper& sleeper,
                         SessionObserver& observer);

// A word the chip holds otherwise than expected.
struct WordDifference {
    bool configurationWord = false;  // the word at 0x2007, else program word `address`
    std::size_t address = 0;
    std::uint16_t expected = 0;
    std::uint16_t read = 0;
};

// Every program word and the configuration word that differ, in address
// order, the configuration word last.
std::vector<WordDifference> CompareChip(const ChipWords& expected, const ChipContents& chip);

}  // namespace trovik
