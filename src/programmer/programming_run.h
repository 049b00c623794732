#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/word_table.h"
#include "programmer/program_mode_session.h"
#include "programmer/serial_port.h"

namespace trovik {

enum class ProgrammingStatus {
    Programmed,    // every word verified: "Pic Programmed Successfully"
    VerifyFailed,  // a word did not read back: "Verify Failed"
    PortError,     // the port could not be opened, or a port operation failed
    Interrupted,   // the caller asked to stop; the lines were left safe
};

struct ProgrammingOutcome {
    ProgrammingStatus status = ProgrammingStatus::PortError;
    std::string message;        // the message to show the user
    // For VerifyFailed: the word that did not verify.
    std::size_t failedAddress = 0;
    std::uint16_t expected = 0;
    std::uint16_t read = 0;
    std::size_t wordsProgrammed = 0;
    std::size_t wordsVerified = 0;  // words 0 to wordsVerified - 1 hold the image
};

// What a run tells its caller while it works.
class ProgrammingObserver : public SessionObserver {
public:
    // Shown while the chip is still in program mode, before the
    // configuration word; the run goes on when this returns.
    virtual void OnVerifyFailed(const ProgrammingOutcome& outcome) = 0;
};

inline constexpr const char* kVerifyFailedMessage = "Verify Failed";
inline constexpr const char* kProgrammedMessage = "Pic Programmed Successfully";

// "Verify Failed" details: "word 40 (address 0x0028): expected 0x1283, read 0x3fff".
std::string DescribeVerifyFailure(const ProgrammingOutcome& outcome);

// "Program PIC" once the image's words are known: opens the port, programs
// and verifies every program word, programs the configuration word, leaves
// program mode and closes the port whatever happens.
//
// Every way out (success, "Verify Failed", a failed port operation, a stop
// request, an exception from the port or the observer) goes through the
// session's one exit: the break off, DTR and RTS low, the port closed. A
// failed port operation stops the run at once (no configuration word) and
// the outcome says what failed; so does a stop request. The caller raises
// the process priority and chooses the sleeper (platform/ or a virtual
// clock).
ProgrammingOutcome RunProgramming(const ChipWords& words, const std::string& portName, PortFactory& ports,
                                  Sleeper& sleeper, ProgrammingObserver& observer);

}  // namespace trovik
