#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programmer/serial_port.h"

namespace trovik {

// An FT232R driven in synchronous bit-bang mode instead of as a serial
// port: the bytes written set its pins one step at a time, and for each
// byte the pins as they were just before it are read back. A whole chip
// operation (a command and its frame, every bit of a read) is then one USB
// transfer instead of a transaction for each line change.
//
// The lines keep the serial port's sense. The FT232R's UART pins are
// active low and the cable's RS-232 driver turns them over, so DTR raised
// is the DTR# pin low, RTS raised the RTS# pin low, CTS raised reads as the
// CTS# pin low, and the break is TXD held low.
namespace ft232r {
inline constexpr int kVendor = 0x0403;
inline constexpr int kProduct = 0x6001;
// Bit-bang data bus bits of the UART's pins.
inline constexpr std::uint8_t kTxd = 0x01;  // D0
inline constexpr std::uint8_t kRts = 0x04;  // D2, RTS#
inline constexpr std::uint8_t kCts = 0x08;  // D3, CTS#
inline constexpr std::uint8_t kDtr = 0x10;  // D4, DTR#
inline constexpr std::uint8_t kOutputs = kTxd | kRts | kDtr;
// Break off, DTR and RTS low: every output pin high.
inline constexpr std::uint8_t kSafe = kOutputs;
inline constexpr unsigned char kModeReset = 0x00;        // the serial port again
inline constexpr unsigned char kModeSyncBitBang = 0x04;
// The chip clocks bit-bang bytes at 16 times its baud rate, and libftdi
// sets that to 4 times the rate asked for in bit-bang mode: 7812 gives a
// step of about 2 us, as long as a native port's line change, and longer
// than the chip's and the cable's edges need.
inline constexpr int kBitBangBaud = 7812;
inline constexpr std::chrono::nanoseconds kStep = std::chrono::microseconds(2);
// The most bytes one transfer carries; longer sequences take several.
inline constexpr std::size_t kMaxTransfer = 16384;
}  // namespace ft232r

// The few calls of libftdi1 the bit-bang port makes, one for one, so that
// a simulated FT232R can take the library's place. Results are libftdi's:
// negative on failure, ErrorString() then says why.
class FtdiLibrary {
public:
    virtual ~FtdiLibrary() = default;
    // ftdi_usb_open_desc_index: the `index`-th device of this vendor and
    // product with this serial number (any when null).
    virtual int OpenDevice(int vendor, int product, const char* serial, unsigned index) = 0;
    virtual int SetLatencyTimer(unsigned char milliseconds) = 0;   // ftdi_set_latency_timer
    virtual int SetBaudRate(int baud) = 0;                         // ftdi_set_baudrate
    virtual int SetBitMode(unsigned char outputs, unsigned char mode) = 0;  // ftdi_set_bitmode
    virtual int PurgeBuffers() = 0;                                // ftdi_tcioflush
    // One transfer: ftdi_read_data_submit of `size` bytes into `in`,
    // ftdi_write_data_submit of `size` bytes from `out`, and
    // ftdi_transfer_data_done on both. The bytes read, or negative.
    virtual int Exchange(const std::uint8_t* out, std::uint8_t* in, int size) = 0;
    virtual int CloseDevice() = 0;                                 // ftdi_usb_close
    virtual std::string ErrorString() = 0;                         // ftdi_get_error_string
};

// Which FT232R a port name means: "ftdi:A50285BI" by its serial number,
// "ftdi:0" the first one found (ftdi:1 the second).
struct FtdiPortName {
    std::string serial;  // empty: by index
    unsigned index = 0;
};
bool IsFtdiPortName(const std::string& name);
// nullopt and `error` for a name that says neither.
std::optional<FtdiPortName> ParseFtdiPortName(const std::string& name, std::string& error);

class FtdiBitBangPort : public SerialPort {
public:
    // `library` has the device open in synchronous bit-bang mode with the
    // pins at ft232r::kSafe.
    FtdiBitBangPort(std::unique_ptr<FtdiLibrary> library, std::chrono::nanoseconds step);
    // Leaves the pins safe, gives the pins back to the serial port and
    // closes the device.
    ~FtdiBitBangPort() override;
    FtdiBitBangPort(const FtdiBitBangPort&) = delete;
    FtdiBitBangPort& operator=(const FtdiBitBangPort&) = delete;

    bool SetLine(ModemLine line, bool raised) override;
    bool ReadCts(bool& raised) override;
    bool SetBreak(bool on) override;
    std::string LastError() const override { return lastError_; }
    bool TakesSequences() const override { return true; }
    bool RunSequence(std::span<const LineStep> steps, std::vector<bool>& levels) override;

private:
    bool Transfer(const std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& in);
    static std::uint8_t With(std::uint8_t pins, std::uint8_t pin, bool high) {
        return static_cast<std::uint8_t>(high ? pins | pin : pins & ~pin);
    }

    std::unique_ptr<FtdiLibrary> library_;
    std::chrono::nanoseconds step_;
    std::uint8_t pins_ = ft232r::kSafe;
    std::string lastError_;
};

// Opens the FT232R `name` selects through `library` and puts it in
// synchronous bit-bang mode with the lines safe. The message for a device
// that cannot be opened says what to check.
PortOpenResult OpenFtdiBitBangPort(std::unique_ptr<FtdiLibrary> library, const FtdiPortName& name,
                                   const std::string& portName, std::chrono::nanoseconds step = ft232r::kStep);

}  // namespace trovik
