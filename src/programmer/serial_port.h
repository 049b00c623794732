#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace trovik {

// The modem-control outputs the programming adapter uses.
enum class ModemLine { Dtr, Rts };

// One step of what the programming link does on the lines, as data: a
// chip operation is a sequence of these (see ProgrammingLink), issued one
// by one on an ordinary port or as one transfer on a port that can.
enum class LineOp : std::uint8_t {
    RaiseDtr,
    LowerDtr,
    RaiseRts,
    LowerRts,
    BreakOn,
    BreakOff,
    ReadCts,  // sample CTS; the level is the step's result
    Pause,    // one short pause
    Settle,   // `amount` microseconds for CTS to show the chip's bit
    Sleep,    // `amount` milliseconds
};

struct LineStep {
    LineOp op;
    std::int32_t amount = 0;  // microseconds for Settle, milliseconds for Sleep
    friend bool operator==(const LineStep&, const LineStep&) = default;
};
using LineSequence = std::vector<LineStep>;

// One open serial port, as far as the programming adapter uses it: two
// output lines, one input line and the break state of the transmit line.
// Every operation reports whether it worked; LastError() says why not.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool SetLine(ModemLine line, bool raised) = 0;
    virtual bool ReadCts(bool& raised) = 0;
    virtual bool SetBreak(bool on) = 0;
    virtual std::string LastError() const = 0;

    // Ports that can issue many line operations as one transfer (a USB
    // adapter in bit-bang mode) say so here and take whole sequences in
    // RunSequence: every step but Sleep, in order, the pauses and settle
    // times kept by the port's own clock; `levels` gets the CTS level of
    // each ReadCts, in order. False when the transfer failed (LastError()
    // says why; the lines may then be in any state).
    virtual bool TakesSequences() const { return false; }
    virtual bool RunSequence(std::span<const LineStep> /*steps*/, std::vector<bool>& /*levels*/) { return false; }
};

struct PortOpenResult {
    std::unique_ptr<SerialPort> port;  // null when the port could not be opened
    std::string error;                 // then: what went wrong and what to do
    // What the opened port was set to, e.g. "9600 baud, 8 data bits, no
    // parity, 1 stop bit"; for traces and diagnostics.
    std::string settings;
    // How long CTS needs after a clock edge before it shows the chip's
    // bit on this port: 0 for a port whose status reads are fresh. Chosen
    // by whoever knows the port (PortEnvironment); programming sessions
    // wait that long before each bit they read.
    std::chrono::microseconds settle{0};
};

// Opens a port by name for this program alone and sets it to 9600 baud,
// 8 data bits, no parity, keeping every other setting as the port had it.
// Destroying the port closes it.
class PortFactory {
public:
    virtual ~PortFactory() = default;
    virtual PortOpenResult Open(const std::string& name) = 0;
};

// The waits of a programming run: millisecond sleeps, the short pause
// between two line changes and the settle time before a bit is read.
// Tests give a virtual clock; a line trace wraps it to record them.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void SleepMs(int milliseconds) = 0;
    // A busy wait of at least kShortDelay that never gives up the
    // processor (see programming_link.h). Overridden by virtual clocks.
    virtual void ShortDelay();
    // At least `duration`, for a slow adapter's status to catch up with
    // the chip; unless overridden, a sleep for all but its last fraction of
    // a millisecond, which is a busy wait.
    virtual void Settle(std::chrono::microseconds duration);
    // The time by this sleeper's clock (the steady clock, or a virtual
    // one), for measuring what port operations take.
    virtual std::chrono::nanoseconds Now() const;
};

}  // namespace trovik
