#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "programmer/ftdi_bitbang_port.h"
#include "sim/simulated_chip.h"
#include "sim/virtual_clock.h"

namespace trovik {

// An FT232R on an RS-232 cable, with the programming adapter and the
// simulated chip behind it, in place of libftdi. It knows the chip only by
// its data sheet: bit-bang data bus bits D0 TXD, D2 RTS#, D3 CTS#, D4
// DTR#; in synchronous bit-bang mode each byte written drives the output
// pins for one step and the byte read back for it is all eight pins just
// before; pins that are not outputs are pulled up; out of bit-bang mode the
// UART holds TXD high and DTR# and RTS# high. The cable turns the pins
// over: a pin low is its line raised (the break, for TXD).
//
// Every call is counted. Each transfer costs `transferCost` and a step
// each, on `clock` (real waits without one).
class SimulatedFt232r : public FtdiLibrary {
public:
    SimulatedFt232r(std::shared_ptr<SimulatedChip> chip, VirtualClock* clock, std::string serial = "FT0SIM01",
                    std::chrono::nanoseconds transferCost = std::chrono::milliseconds(1),
                    std::chrono::nanoseconds step = ft232r::kStep);

    int OpenDevice(int vendor, int product, const char* serial, unsigned index) override;
    int SetLatencyTimer(unsigned char milliseconds) override;
    int SetBaudRate(int baud) override;
    int SetBitMode(unsigned char outputs, unsigned char mode) override;
    int PurgeBuffers() override;
    int Exchange(const std::uint8_t* out, std::uint8_t* in, int size) override;
    int CloseDevice() override;
    std::string ErrorString() override { return error_; }

    // For tests: what went on.
    struct Counts {
        std::size_t transfers = 0;
        std::size_t bytes = 0;
        std::size_t controls = 0;  // latency, baud, bit mode, purge
    };
    const Counts& Calls() const { return counts_; }
    bool Open() const { return open_; }
    unsigned char Mode() const { return mode_; }
    unsigned char Outputs() const { return outputs_; }
    // All eight pins as they are now.
    std::uint8_t Pins() const;
    // Makes one transfer fail, after `after` more have worked.
    void FailOneTransferAfter(std::size_t after) { failAfter_ = after; }

private:
    int Fail(std::string error) {
        error_ = std::move(error);
        return -1;
    }
    void Drive(SimulatedChip::Time when);
    SimulatedChip::Time Now() const;

    std::shared_ptr<SimulatedChip> chip_;
    VirtualClock* clock_;
    std::string serial_;
    std::chrono::nanoseconds transferCost_;
    std::chrono::nanoseconds step_;
    bool open_ = false;
    unsigned char mode_ = ft232r::kModeReset;
    unsigned char outputs_ = 0;
    std::uint8_t latch_ = 0;  // what the output pins drive in bit-bang mode
    int baud_ = 0;
    std::string error_;
    Counts counts_;
    std::size_t failAfter_ = SIZE_MAX;
};

}  // namespace trovik
