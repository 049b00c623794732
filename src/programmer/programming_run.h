#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "programmer/word_table.h"
#include "programmer/chip_reader.h"
#include "programmer/program_mode_session.h"
#include "programmer/serial_port.h"

namespace trovik {

enum class ProgrammingStatus {
    Programmed,    // every word verified: "Pic Programmed Successfully"
    VerifyFailed,  // a word did not read back: "Verify Failed"
    NoChip,        // no chip answered; nothing was written
    BadWords,      // a word does not fit the chip's 14 bits; no port was opened
    PortError,     // the port could not be opened, or a port operation failed
    Interrupted,   // the caller asked to stop; the lines were left safe
};

struct ProgrammingOutcome {
    ProgrammingStatus status = ProgrammingStatus::PortError;
    std::string message;  // the message to show the user
    // For VerifyFailed: the word that did not verify.
    std::size_t failedAddress = 0;
    std::uint16_t expected = 0;
    std::uint16_t read = 0;
    std::size_t wordsProgrammed = 0;
    std::size_t wordsVerified = 0;  // words 0 to wordsVerified - 1 hold the image
    // A configuration word was programmed over a different one, or over
    // one the run did not read.
    bool configurationChanged = false;
    // What the run read before it programmed each word, and what it read
    // besides for a complete backup.
    ChipBefore before;
    // Whether the run changed what the chip holds.
    bool ChangedTheChip() const { return wordsProgrammed > 0 || configurationChanged; }
};

inline constexpr const char* kVerifyFailedMessage = "Verify Failed";
inline constexpr const char* kProgrammedMessage = "Pic Programmed Successfully";

// "Verify Failed" details: "word 40 (address 0x0028): expected 0x1283, read 0x3fff".
std::string DescribeVerifyFailure(const ProgrammingOutcome& outcome);

// The first word that does not fit the chip's 14 bits, said for the user;
// nullopt when they all fit.
std::optional<std::string> FindWordBeyond14Bits(const ChipWords& words);

struct ProgrammingOptions {
    // Read what the run would otherwise not read, for a complete backup:
    // the device ID and the configuration word before the configuration
    // word is programmed, and after a word that does not verify (which
    // leaves the configuration word as it was), the program words the run
    // did not reach. Off, a run in which every word verifies makes exactly
    // the reads of program-and-verify.
    bool readForBackup = true;
};

// "Program PIC" once the image's words are known: checks that every word
// fits 14 bits, opens the port, and in program mode reads, programs where
// needed and verifies every program word, then programs the configuration
// word; it leaves program mode and closes the port whatever happens.
//
// Before the first word is written, a chip must answer: a first word that
// reads 0 is checked against the device ID, and when that reads 0 too the
// run stops with NoChip having written nothing. A word that does not
// verify stops the run: no configuration word is programmed, program mode
// is left, and only then does the outcome say "Verify Failed", so that no
// message is read with the programming voltage on.
//
// Every way out (success, "Verify Failed", a failed port operation, a stop
// request, an exception from the port or the observer) goes through the
// session's one exit: the break off, DTR and RTS low, the port closed. The
// caller raises the process priority and chooses the sleeper (platform/ or
// a virtual clock).
ProgrammingOutcome RunProgramming(const ChipWords& words, const std::string& portName, PortFactory& ports,
                                  Sleeper& sleeper, SessionObserver& observer, ProgrammingOptions options = {});

}  // namespace trovik
