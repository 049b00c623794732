#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/word_table.h"
#include "programmer/serial_port.h"

namespace trovik {

// Which port line carries which signal of the chip's serial programming
// interface. The adapter wires CTS to the chip's data output and the break
// state of the transmit line to its programming voltage; those two are
// fixed by SerialPort's ReadCts and SetBreak.
struct LineAssignment {
    ModemLine clock;       // to the chip, bits latched on its falling edge
    ModemLine dataToChip;  // raised line = 1 bit
};
inline constexpr LineAssignment kLineAssignment{ModemLine::Rts, ModemLine::Dtr};

// The six-bit commands the link sends, least significant bit first. No
// other command is ever sent (no bulk erase, nothing for data memory).
enum class ChipCommand : std::uint8_t {
    LoadConfiguration = 0x00,
    LoadData = 0x02,
    ReadData = 0x04,
    IncrementAddress = 0x06,
    BeginProgramming = 0x08,
};

enum class DataFrame { None, ToChip, FromChip };

struct ChipCommandInfo {
    ChipCommand command;
    std::string_view name;
    DataFrame frame;  // what follows the command
};

inline constexpr std::array<ChipCommandInfo, 5> kChipCommands{{
    {ChipCommand::LoadConfiguration, "Load Configuration", DataFrame::ToChip},
    {ChipCommand::LoadData, "Load Data for Program Memory", DataFrame::ToChip},
    {ChipCommand::ReadData, "Read Data from Program Memory", DataFrame::FromChip},
    {ChipCommand::IncrementAddress, "Increment Address", DataFrame::None},
    {ChipCommand::BeginProgramming, "Begin Programming", DataFrame::None},
}};

inline constexpr int kCommandBits = 6;
inline constexpr int kWordBits = 14;             // a frame carries bits 0 to 13
inline constexpr int kEnterSettleMs = 1;         // lines low before the break
inline constexpr int kEnterHoldMs = 1000;        // break on before the first command
inline constexpr int kProgrammingTimeMs = 10;    // after Begin Programming
inline constexpr int kConfigurationIncrements = 7;  // 0x2000 to the configuration word at 0x2007
inline constexpr int kDeviceIdIncrements = 6;       // 0x2000 to the device ID at 0x2006
inline constexpr std::chrono::nanoseconds kShortDelay = std::chrono::microseconds(1);

// Spins for at least `duration` without giving up the processor. Each turn
// reads the clock, which the compiler cannot drop.
void BusyWait(std::chrono::nanoseconds duration);

// The line steps of the chip's building blocks, as data. Each appends to
// `steps`; a ProgrammingLink issues them.
// One clocked bit: data set up, a clock pulse of one pause high and one
// low, data back low after a 1.
void AppendBit(LineSequence& steps, bool bit);
// The six bits of a command, least significant first.
void AppendCommand(LineSequence& steps, ChipCommand command);
// Start bit, bits 0 to 13, stop bit.
void AppendDataFrame(LineSequence& steps, std::uint16_t word);
// What follows Read Data's command and pause: a start clock, fourteen
// data clocks each sampling CTS `settle` after its rising edge (no
// settle step when it is 0), a stop clock.
void AppendReadFrame(LineSequence& steps, std::chrono::microseconds settle);
// The word a read frame's fourteen CTS levels give, least significant bit
// first; missing levels count as 0.
std::uint16_t WordFromLevels(const std::vector<bool>& levels);

// The chip operations over a port's control lines. The port and the timing
// belong to the caller. Every line change, status read, pause and sleep goes
// through `port` and `timing`, in exactly the order the chip expects.
//
// Each operation is a sequence of line steps (LineSequence). On an ordinary
// port the link issues them one by one. On a port that takes sequences
// (SerialPort::TakesSequences) it sends them as few transfers as the
// protocol allows: steps that return nothing are held back and go out with
// the next steps that do, and every sleep waits, on this side, for the
// steps before it to have gone out.
//
// `settle` is how long the link waits after a clock edge before it reads
// the bit the chip presents: 0 on a port whose status reads are fresh
// (then no settle step is issued at all).
//
// The first port operation that fails stops the link: later operations
// issue nothing, Failed() is true and Failure() says what failed.
// MakeSafe() still works then: it is the one way out of program mode that
// every caller uses, whatever happened (the program-mode session calls it
// on every way out).
class ProgrammingLink {
public:
    ProgrammingLink(SerialPort& port, Sleeper& timing, std::chrono::microseconds settle = {})
        : port_(port), timing_(timing), settle_(settle) {}
    ProgrammingLink(const ProgrammingLink&) = delete;
    ProgrammingLink& operator=(const ProgrammingLink&) = delete;

    std::chrono::microseconds Settle() const { return settle_; }
    void SetSettle(std::chrono::microseconds settle) { settle_ = settle; }

    // Chip operations. After each of them DTR and RTS are low.
    void EnterProgrammingMode();  // CLRDTR, CLRRTS, sleep 1, break on, sleep 1000; address 0
    void LeaveProgrammingMode();  // break off
    std::uint16_t ReadWord();     // the word at the current address, bits 14 and 15 clear
    void ProgramWord(std::uint16_t word);  // Load Data, frame, Begin Programming
    void IncrementAddress();
    void BeginProgramming();      // the command, then 10 ms
    // Load Configuration (address 0x2000), seven increments, Begin
    // Programming: writes `word` at 0x2007.
    void ProgramConfigurationWord(std::uint16_t word);
    // Load Configuration with its frame: the address moves to 0x2000 and
    // `word` is latched. Used to reach the configuration area (0x2006 holds
    // the device ID).
    void LoadConfiguration(std::uint16_t word);
    // Load Configuration with 0x3FFF latched (and never programmed), six
    // increments and a read: the device ID at 0x2006. The address stays
    // there; one increment more reaches the configuration word.
    std::uint16_t ReadDeviceId();
    // Reads `count` words from the current address on, moving past each:
    // Read Data and Increment Address for each, sent as one transfer on a
    // port that takes sequences. An empty result when the port failed.
    std::vector<std::uint16_t> ReadWords(std::size_t count);
    // How many words ReadWords is best given at once: many where they go
    // as one transfer, one where every step is an operation of its own (so
    // that a stop is never kept waiting).
    std::size_t ReadBatch() const { return port_.TakesSequences() ? 32 : 1; }

    // Building blocks.
    void SendBit(bool bit);
    void SendCommand(ChipCommand command);
    void SendDataFrame(std::uint16_t word);  // start bit, bits 0 to 13, stop bit
    // Pauses and sleeps are skipped once the link has failed.
    void ShortDelay();
    void Sleep(int milliseconds);
    // A wait of its own, outside any chip operation (probe uses it to
    // shift its reads against an adapter's status updates).
    void Wait(std::chrono::microseconds duration);

    bool Failed() const { return failed_; }
    const std::string& Failure() const { return failure_; }

    // Leaves the lines safe after anything: switches the break off if it
    // may be on, then lowers DTR and RTS where they may be high. Tries each
    // step even after a failure and reports nothing. Lines known to be in
    // their safe state are left alone, so after a clean LeaveProgrammingMode
    // it issues nothing. Steps held back for a transfer are dropped, never
    // sent.
    void MakeSafe() noexcept;

private:
    // Issues `steps`; the CTS level of each ReadCts goes to `levels`.
    void Issue(const LineSequence& steps, std::vector<bool>* levels = nullptr);
    void IssueOne(const LineStep& step, std::vector<bool>* levels);
    // Sends the steps held back as one transfer.
    void Flush(std::vector<bool>* levels);
    void Track(const LineStep& step);
    bool SetLine(ModemLine line, bool raised);
    bool SetBreak(bool on);
    bool ReadCts();
    void Fail(const std::string& what);

    SerialPort& port_;
    Sleeper& timing_;
    std::chrono::microseconds settle_;
    bool failed_ = false;
    std::string failure_;
    // What the lines may be: a freshly opened port may have DTR and RTS
    // raised by its driver; a failed change leaves the line unknown.
    std::array<bool, 2> lineMayBeHigh_{true, true};  // by ModemLine
    bool breakMayBeOn_ = false;
    LineSequence held_;  // steps not yet sent to a port that takes sequences
};

}  // namespace trovik
