/*
 * Models the chip at bit level from the port's line changes. SetRts turns RTS changes into clock
 * edges, but only in program mode, which SetBreak enters. Falling edges shift DTR into a six-bit
 * command; Execute then runs it and may start a 16-clock frame in or out. Rising edges drive read
 * frames onto CTS and settle any pending write, as does the break going off.
 */
#include "sim/simulated_chip.h"

namespace trovik {

namespace {

constexpr int kCommandClocks = 6;
constexpr int kFrameClocks = 16;  // start bit, 14 data bits, stop bit
constexpr std::uint16_t kWordMask = 0x3FFF;

}  // namespace

SimulatedChip::SimulatedChip(SimulatedChipOptions options) : options_(options) {
    program_.fill(kBlank);
    // Slots 4 and 5 read as zero, and slot 6 holds the device ID masked to 14 bits.
    configuration_ = {kBlank, kBlank, kBlank, kBlank, 0, 0, static_cast<std::uint16_t>(options_.deviceId & kWordMask),
                      kBlank};
}

void SimulatedChip::SetProgramWord(std::size_t address, std::uint16_t word) {
    // Addresses wrap, so 1030 writes word 6.
    program_[address % kProgramWords] = word & kWordMask;
}

void SimulatedChip::SetConfigurationWord(std::uint16_t word) { configuration_[7] = word & kWordMask; }

std::uint16_t SimulatedChip::Read(std::uint16_t address) const {
    // Configuration space uses only the low three bits: 0x2007 and 0x200F both read slot 7.
    if (address < kConfigurationBase) return program_[address % kProgramWords];
    return configuration_[address & 7U];
}

// DTR is only stored; it is sampled on RTS falling edges.
void SimulatedChip::SetDtr(bool raised, Time) { dtr_ = raised; }

void SimulatedChip::SetRts(bool raised, Time now) {
    // An unchanged level is no edge, and outside program mode RTS is only stored.
    if (raised == rts_) return;
    rts_ = raised;
    if (!programMode_) return;
    if (raised)
        ClockRising(now);
    else
        ClockFalling();
    // Bits arrive least significant first, DTR at falling edge k giving bit k. After the sixth
    // edge the command runs and the count restarts.
    if (phase_ == Phase::Command && clocks_ == kCommandClocks) {
        const unsigned command = shift_;
        shift_ = 0;
        clocks_ = 0;
        Execute(command, now);
    }
}

void SimulatedChip::SetBreak(bool on, Time now) {
    if (on == break_) return;
    break_ = on;
    if (options_.absent) return;
    if (on) {
        // Program/verify mode needs clock and data low as the voltage rises.
        if (dtr_ || rts_) return;
        // Entering program mode restarts the address and the command, whatever state an earlier
        // session left.
        programMode_ = true;
        address_ = 0;
        phase_ = Phase::Command;
        shift_ = 0;
        clocks_ = 0;
    } else {
        // Turning the break off decides a pending write before program mode ends.
        SettleWrite(now);
        programMode_ = false;
        cts_ = false;
    }
}

void SimulatedChip::ClockRising(Time now) {
    // A write in progress ends here: done if its time has passed, lost if not.
    SettleWrite(now);
    // clocks_ counts the falling edges so far, so the rising edge of clock 1 shows the start bit
    // (low), and with clocks_ at 3 the edge drives bit 2: readValue_ 0x0005 raises CTS.
    if (phase_ == Phase::FrameOut)
        cts_ = clocks_ >= 1 && clocks_ <= 14 && ((readValue_ >> (clocks_ - 1)) & 1U) != 0;
}

void SimulatedChip::ClockFalling() {
    const unsigned bit = dtr_ ? 1U : 0U;
    switch (phase_) {
        case Phase::Command:
            shift_ |= bit << clocks_;
            ++clocks_;
            break;
        case Phase::FrameIn:
            // Edge 0 is the start bit and edge 15 the stop bit; neither is stored.
            if (clocks_ >= 1 && clocks_ <= 14) shift_ |= bit << (clocks_ - 1);
            if (++clocks_ == kFrameClocks) {
                latch_ = static_cast<std::uint16_t>(shift_ & kWordMask);
                phase_ = Phase::Command;
                shift_ = 0;
                clocks_ = 0;
            }
            break;
        case Phase::FrameOut:
            if (++clocks_ == kFrameClocks) {
                // After the sixteenth falling edge CTS drops and the chip waits for a command.
                cts_ = false;
                phase_ = Phase::Command;
                clocks_ = 0;
            }
            break;
    }
}

void SimulatedChip::Execute(unsigned command, Time now) {
    // Every command is logged, including those it ignores.
    commands_.push_back(static_cast<std::uint8_t>(command));
    switch (command) {
        case 0x00:  // Load Configuration
            address_ = kConfigurationBase;
            phase_ = Phase::FrameIn;
            break;
        case 0x02:  // Load Data for Program Memory
            phase_ = Phase::FrameIn;
            break;
        case 0x04:  // Read Data from Program Memory
            readValue_ = Read(address_);
            phase_ = Phase::FrameOut;
            break;
        case 0x06:  // Increment Address, within program or configuration space
            // The 0x2000 bit is kept and the lower 13 bits wrap: 0x1FFF becomes 0x0000, and 0x2007
            // becomes 0x2008, which reads slot 0.
            address_ = static_cast<std::uint16_t>((address_ & kConfigurationBase) |
                                                  ((address_ + 1U) & (kConfigurationBase - 1U)));
            break;
        case 0x08:  // Begin Programming
            pending_ = PendingWrite{address_, latch_, now};
            break;
        default:
            break;
    }
}

void SimulatedChip::SettleWrite(Time now) {
    if (!pending_) return;
    // Example: a write begun at 5 ms is written by an edge at 15 ms, and lost at 12 ms.
    if (now - pending_->started >= kProgrammingTime)
        Write(pending_->address, pending_->word);
    else
        ++writesLost_;
    pending_.reset();
}

void SimulatedChip::Write(std::uint16_t address, std::uint16_t word) {
    word &= kWordMask;
    if (address < kConfigurationBase) {
        const std::size_t index = address % kProgramWords;
        // failAt is compared with the wrapped index, and a refused write is not counted.
        if (options_.failAt && *options_.failAt == index) return;
        program_[index] = word;
        ++wordsWritten_;
        return;
    }
    const unsigned offset = address & 7U;
    // Offsets 4 to 6 take no write. The configuration count grows even when the write is refused.
    if (offset <= 3) configuration_[offset] = word;  // ID words
    if (offset == 7) {
        ++configurationWrites_;
        if (!options_.configurationFails) configuration_[offset] = word;
    }
}

}  // namespace trovik
