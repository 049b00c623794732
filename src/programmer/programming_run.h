#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "programmer/chip_reader.h"
#include "programmer/program_mode_session.h"
#include "programmer/serial_port.h"
#include "programmer/word_table.h"

namespace trovik {

enum class ProgrammingStatus {
    Programmed,     // every word verified: "Pic Programmed Successfully"
    VerifyFailed,   // a word, or the configuration word, did not read back: "Verify Failed"
    NoChip,         // no chip answered; nothing was written
    WrongDevice,    // the chip's device ID is not a PIC16F84A's; nothing was written
    NotKept,        // what the chip held could not be kept; nothing was written
    BadWords,       // a word does not fit the chip's 14 bits; no port was opened
    PortError,      // the port could not be opened, or a port operation failed
    Interrupted,    // the caller asked to stop; the lines were left safe
};

struct ProgrammingOutcome {
    ProgrammingStatus status = ProgrammingStatus::PortError;
    std::string message;  // the message to show the user
    // For VerifyFailed: the word that did not verify.
    bool configurationFailed = false;  // it was the configuration word
    std::size_t failedAddress = 0;
    std::uint16_t expected = 0;
    std::uint16_t read = 0;
    std::size_t wordsProgrammed = 0;
    std::size_t wordsVerified = 0;  // words 0 to wordsVerified - 1 hold the image
    // What the chip held before the run wrote anything, when the run read
    // the whole chip first.
    std::optional<ChipContents> held;
    // The device ID the chip answered with, once read.
    std::optional<std::uint16_t> deviceId;
    bool configurationProgrammed = false;
    // Whether the run changed what the chip holds.
    bool ChangedTheChip() const { return wordsProgrammed > 0 || configurationProgrammed; }
};

inline constexpr const char* kVerifyFailedMessage = "Verify Failed";
inline constexpr const char* kProgrammedMessage = "Pic Programmed Successfully";

// "Verify Failed" details: "word 40 (address 0x0028): expected 0x1283, read
// 0x3fff", or the same of the configuration word.
std::string DescribeVerifyFailure(const ProgrammingOutcome& outcome);

// The first word that does not fit the chip's 14 bits, said for the user;
// nullopt when they all fit.
std::optional<std::string> FindWordBeyond14Bits(const ChipWords& words);

// The device IDs of a PIC16F84A: device 0x2B, any revision.
inline constexpr std::uint16_t kFirstDeviceId = 0x0560;
inline constexpr std::uint16_t kLastDeviceId = 0x057F;
// Why a chip that answered with `deviceId` is not written, for the user;
// nullopt for a PIC16F84A's. 0x3FFF is what a PIC16F84, which has no
// device ID, answers, and also what a line stuck high reads.
std::optional<std::string> RefuseDeviceId(std::uint16_t deviceId, const std::string& portName);

struct ProgrammingOptions {
    // Read the whole chip first (program words, device ID, configuration
    // word) and hand it to `keep`; write only once it is kept. Off, the
    // run keeps the protocol's own loop: read, program if it differs, read
    // again, for every word.
    bool readFirst = true;
    // Called between the passes, in program mode, with what the chip
    // holds: empty when it is kept safely (or needs no keeping), else why
    // not, and the run then ends with nothing written.
    std::function<std::string(const ChipContents&)> keep;
    // Program a chip whatever its device ID says.
    bool anyChip = false;
};

// "Program PIC" once the image's words are known: checks that every word
// fits 14 bits, opens the port, and in program mode:
//
// - reads the whole chip first (`readFirst`), checks that a chip answers
//   with a PIC16F84A's device ID, has what it held kept, enters program
//   mode again, then programs only the words that differ and reads back
//   each one it programmed; or, with `readFirst` off, checks the device ID,
//   enters program mode again and reads, programs where needed and
//   verifies every word;
// - programs the configuration word, when the words carry one, and reads
//   it back.
//
// Nothing is written before the device ID agrees. A word that does not
// verify stops the run: program mode is left, and only then does the
// outcome say "Verify Failed", so that no message is read with the
// programming voltage on. Every way out goes through the session's one
// exit: the break off, DTR and RTS low, the port closed. The caller
// raises the process priority and chooses the sleeper.
ProgrammingOutcome RunProgramming(const ChipWords& words, const std::string& portName, PortFactory& ports,
                                  Sleeper& sleeper, SessionObserver& observer, ProgrammingOptions options = {});

}  // namespace trovik
