#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/programming_link.h"
#include "programmer/serial_port.h"

namespace trovik {

// Every session with the chip (programming, reading, probing) goes the same
// way: open the port, enter program mode, do its work word by word with
// progress and stop requests, leave program mode through the one safe exit
// (break off, DTR and RTS low), close the port, and say what happened.
// This file is that way, once; the runs are its bodies.

// What a session reports while it works, and how it is asked to stop.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    // After each program word: `done` of kProgramWordCount handled,
    // `written` of them programmed (always 0 for a session that only reads).
    virtual void OnProgress(std::size_t /*done*/, std::size_t /*written*/) {}
    // A programming run that reads the whole chip before it writes says
    // when the reading is done and the writing starts; its progress counts
    // from 0 again.
    virtual void OnWriting() {}
    // Polled between words; true stops the session safely.
    virtual bool StopRequested() { return false; }
};

// What a session is for, which decides the words of its messages.
enum class SessionPurpose {
    Program,  // writes the chip
    Read,     // reads every word, writes nothing
    Probe,    // checks the lines and reads two words, writes nothing
};

enum class SessionEnd {
    Completed,    // the body ran to its end and program mode was left
    PortError,    // the port could not be opened, or an operation on it failed
    Interrupted,  // a stop was asked for; the lines were left safe
};

// How a session ended, in the words the user sees.
struct SessionResult {
    SessionEnd end = SessionEnd::PortError;
    std::string message;       // for PortError and Interrupted
    std::string portSettings;  // what the port was set to, once opened
};

// What a chip's answers say about what is behind the adapter.
enum class ChipPresence {
    Answers,   // the words vary: a chip drives CTS
    NoChip,    // every bit read 0: CTS stays low
    LineHigh,  // every bit read 1: CTS stays high
};
ChipPresence JudgePresence(const std::vector<std::uint16_t>& words);
// "No chip answered on COM1: every bit read 0. Check that ..."; empty when
// a chip answers.
std::string NoChipMessage(ChipPresence presence, const std::string& portName);

// One session in program mode on an open port. The destructor is the one
// safe exit: whatever happened, the break goes off and DTR and RTS go low.
class ProgramModeSession {
public:
    // `settle`: how long the port's CTS needs after a clock edge (see
    // PortOpenResult).
    ProgramModeSession(SerialPort& port, Sleeper& sleeper, SessionObserver& observer, SessionPurpose purpose,
                       std::string portName, std::chrono::microseconds settle = {});
    ~ProgramModeSession();
    ProgramModeSession(const ProgramModeSession&) = delete;
    ProgramModeSession& operator=(const ProgramModeSession&) = delete;

    ProgrammingLink& Link() { return link_; }
    SerialPort& Port() { return port_; }
    Sleeper& Timing() { return sleeper_; }

    // Enters program mode: the chip's address is 0. False when the port
    // failed.
    bool Enter();
    // Leaves program mode and enters it again, which takes the chip's
    // address back to 0.
    bool Reenter();
    // Before the next step of the body: false once the port has failed or a
    // stop has been asked for. `phase` names the step in a failure message
    // ("at word 12 (address 0x000c)").
    bool Next(std::string phase);
    // After each program word: tells the observer.
    void Progress(std::size_t done, std::size_t written);
    // A programming run that reads first: the reading is done, and from
    // here on the chip may be written.
    void StartWriting();
    // Leaves program mode, unless the port has failed (the destructor then
    // makes the lines safe as far as the port allows).
    void Leave();

    // A failure the body found itself, with its whole message.
    void Fail(std::string message);
    // A sentence added to a port failure's message ("Before that, ...").
    void NoteForFailure(std::string note) { failureNote_ = std::move(note); }

    bool Failed() const { return link_.Failed() || !failure_.empty(); }
    bool Interrupted() const { return interrupted_; }
    bool StopRequested();
    SessionResult Result() const;

private:
    SerialPort& port_;
    Sleeper& sleeper_;
    SessionObserver& observer_;
    SessionPurpose purpose_;
    std::string portName_;
    ProgrammingLink link_;
    std::string phase_ = "while entering program mode";
    std::string failure_;
    std::string failureNote_;
    bool interrupted_ = false;
    bool entered_ = false;
    bool writing_ = false;
    std::size_t wordsDone_ = 0;
    std::size_t wordsWritten_ = 0;
};

// What a session does, given the session it runs in.
class SessionBody {
public:
    virtual ~SessionBody() = default;
    // Before program mode is entered, on the open port. False ends the
    // session (after Fail, or a stop).
    virtual bool Prepare(ProgramModeSession&) { return true; }
    // In program mode at address 0; returns when done, failed or stopped.
    virtual void Run(ProgramModeSession& session) = 0;
};

// Opens the port, runs the body in program mode, leaves program mode and
// closes the port on every way out, exceptions included (they go on to the
// caller once the lines are safe and the port closed). The link waits the
// settle time the factory gives with the port before each bit it reads.
SessionResult RunSession(SessionPurpose purpose, const std::string& portName, PortFactory& ports, Sleeper& sleeper,
                         SessionObserver& observer, SessionBody& body);

// Opens a port, with a message of its own when the factory gives none.
PortOpenResult OpenPort(PortFactory& ports, const std::string& portName);

// "word 12 (address 0x000c)"
std::string WordName(std::size_t address);

}  // namespace trovik
