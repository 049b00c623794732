/*
 * Stands in for the FTDI library with an FT232R whose pins feed a SimulatedChip. Each call checks
 * that the device is open and counts itself. The mode, output mask and latch it keeps are what
 * Pins() turns into the eight pin levels. Drive() hands DTR#, RTS# and TXD to the chip as inverted
 * line levels, stamped with the virtual clock's time, or the steady clock's without one.
 * Exchange() needs OpenDevice() and then SetBitMode() into synchronous bit-bang, and CloseDevice()
 * tells the chip the port went away.
 */
#include "sim/simulated_ft232r.h"

#include <thread>

namespace trovik {
namespace {

// The pins by their data sheet names, written here on their own.
constexpr std::uint8_t kPinTxd = 1U << 0;
constexpr std::uint8_t kPinRts = 1U << 2;
constexpr std::uint8_t kPinCts = 1U << 3;
constexpr std::uint8_t kPinDtr = 1U << 4;
constexpr unsigned char kSyncBitBang = 0x04;

}  // namespace

SimulatedFt232r::SimulatedFt232r(std::shared_ptr<SimulatedChip> chip, VirtualClock* clock, std::string serial,
                                 std::chrono::nanoseconds transferCost, std::chrono::nanoseconds step)
    : chip_(std::move(chip)),
      clock_(clock),
      serial_(std::move(serial)),
      transferCost_(transferCost),
      step_(step) {}

SimulatedChip::Time SimulatedFt232r::Now() const {
    if (clock_) return clock_->Now();
    return std::chrono::steady_clock::now().time_since_epoch();
}

std::uint8_t SimulatedFt232r::Pins() const {
    const bool bitBang = mode_ == kSyncBitBang;
    std::uint8_t pins = 0xFF;  // pulled up, or the UART's idle levels
    // Output pins take the latch's bits and the others keep their pull-up: outputs 0x15 and latch
    // 0x04 give 0xEA | 0x04, which is 0xEE.
    if (bitBang) pins = static_cast<std::uint8_t>((pins & ~outputs_) | (latch_ & outputs_));
    // CTS# is an input: the chip's data line through the cable.
    if (!(bitBang && (outputs_ & kPinCts))) {
        // A chip driving CTS shows as the pin low, because the cable inverts.
        if (chip_->Cts())
            pins = static_cast<std::uint8_t>(pins & ~kPinCts);
        else
            pins = static_cast<std::uint8_t>(pins | kPinCts);
    }
    return pins;
}

void SimulatedFt232r::Drive(SimulatedChip::Time when) {
    const std::uint8_t pins = Pins();
    chip_->SetDtr((pins & kPinDtr) == 0, when);
    chip_->SetRts((pins & kPinRts) == 0, when);
    chip_->SetBreak((pins & kPinTxd) == 0, when);
}

int SimulatedFt232r::OpenDevice(int vendor, int product, const char* serial, unsigned index) {
    if (open_) return Fail("the device is open already");
    // A null serial matches any device; only the first device, index 0, exists.
    if (vendor != 0x0403 || product != 0x6001 || (serial && serial_ != serial) || index > 0)
        return Fail("device not found");
    open_ = true;
    return 0;
}

int SimulatedFt232r::SetLatencyTimer(unsigned char milliseconds) {
    if (!open_) return Fail("USB device unavailable");
    if (milliseconds < 1) return Fail("latency out of range. Only valid for 1-255");
    ++counts_.controls;
    return 0;
}

int SimulatedFt232r::SetBaudRate(int baud) {
    if (!open_) return Fail("USB device unavailable");
    if (baud <= 0) return Fail("Silly baudrate <= 0.");
    baud_ = baud;
    ++counts_.controls;
    return 0;
}

int SimulatedFt232r::SetBitMode(unsigned char outputs, unsigned char mode) {
    if (!open_) return Fail("USB device unavailable");
    ++counts_.controls;
    mode_ = mode;
    outputs_ = outputs;
    // This drives at once, so leaving bit-bang mode lets every pin go high and lowers DTR, RTS and
    // the break on the chip.
    Drive(Now());
    return 0;
}

int SimulatedFt232r::PurgeBuffers() {
    if (!open_) return Fail("USB device unavailable");
    ++counts_.controls;
    return 0;
}

int SimulatedFt232r::Exchange(const std::uint8_t* out, std::uint8_t* in, int size) {
    if (!open_) return Fail("USB device unavailable");
    if (mode_ != kSyncBitBang) return Fail("the device is not in synchronous bit-bang mode");
    // With FailOneTransferAfter(2), two transfers count it down to 0. The third fails uncounted,
    // and the post-decrement wraps it to SIZE_MAX, so later transfers work.
    if (failAfter_ != SIZE_MAX && failAfter_-- == 0) return Fail("usb bulk write failed");
    ++counts_.transfers;
    counts_.bytes += static_cast<std::size_t>(size);
    const SimulatedChip::Time start = Now();
    for (int k = 0; k < size; ++k) {
        in[k] = Pins();  // just before the byte takes the pins
        latch_ = out[k];
        // Byte k changes the pins at start plus k steps; the clock itself moves only after the
        // loop.
        Drive(start + step_ * k);
    }
    // For example, 1 ms of cost and 3 bytes take 1 ms plus three steps.
    const std::chrono::nanoseconds took = transferCost_ + step_ * size;
    if (clock_)
        clock_->Advance(took);
    else
        std::this_thread::sleep_for(took);
    return size;
}

int SimulatedFt232r::CloseDevice() {
    if (!open_) return Fail("USB device unavailable");
    open_ = false;
    chip_->PortClosed();
    return 0;
}

}  // namespace trovik
