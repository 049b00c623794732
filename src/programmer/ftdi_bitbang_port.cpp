/*
 * Drives the programming lines through an FT232R in synchronous bit-bang mode, where each byte
 * written sets the pins for one step and a byte of pin levels comes back for it. The port keeps
 * the last byte sent in pins_, and every single-line operation sends that byte with one bit
 * changed. RunSequence compiles a whole list of steps into one byte stream: settle waits become
 * repeated bytes, and CTS levels are picked from the read-back. OpenFtdiBitBangPort opens the
 * adapter and switches it into this mode. The destructor drives the safe pins, resets the mode and
 * closes the device.
 */
#include "programmer/ftdi_bitbang_port.h"

#include <algorithm>
#include <charconv>

namespace trovik {

namespace {

constexpr std::string_view kPrefix = "ftdi:";

}  // namespace

bool IsFtdiPortName(const std::string& name) { return name.starts_with(kPrefix); }

// A rest of at most three digits is an adapter index, and anything else is a serial number: ftdi:0
// gives index 0, while ftdi:1234 and ftdi:12x are taken as serial numbers.
std::optional<FtdiPortName> ParseFtdiPortName(const std::string& name, std::string& error) {
    const std::string_view rest = std::string_view(name).substr(kPrefix.size());
    if (!IsFtdiPortName(name) || rest.empty()) {
        error = "The port name " + name +
                " names no FTDI adapter: give its serial number (ftdi:A50285BI) or its place among the "
                "FT232R adapters plugged in (ftdi:0 for the first); trovik-cli ports lists them.";
        return std::nullopt;
    }
    FtdiPortName selected;
    unsigned index = 0;
    const auto [last, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    if (failure == std::errc() && last == rest.data() + rest.size() && rest.size() <= 3)
        selected.index = index;
    else
        selected.serial = std::string(rest);
    return selected;
}

FtdiBitBangPort::FtdiBitBangPort(std::unique_ptr<FtdiLibrary> library, std::chrono::nanoseconds step)
    : library_(std::move(library)), step_(step) {}

// The safe pin byte goes out while bit-bang mode still holds, before the mode is reset; the
// transfer's result is not checked.
FtdiBitBangPort::~FtdiBitBangPort() {
    std::vector<std::uint8_t> in;
    Transfer({ft232r::kSafe}, in);
    library_->SetBitMode(0, ft232r::kModeReset);
    library_->CloseDevice();
}

// Sends the bytes in chunks of at most kMaxTransfer, and the read-back fills `in` at the same
// positions. A failing call and a short answer give different messages. pins_ takes the last byte
// only when every chunk succeeded.
bool FtdiBitBangPort::Transfer(const std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& in) {
    in.assign(out.size(), 0);
    for (std::size_t at = 0; at < out.size(); at += ft232r::kMaxTransfer) {
        const int size = static_cast<int>(std::min(ft232r::kMaxTransfer, out.size() - at));
        const int got = library_->Exchange(out.data() + at, in.data() + at, size);
        if (got != size) {
            lastError_ = got < 0 ? "the USB transfer failed: " + library_->ErrorString()
                                 : "the adapter answered " + std::to_string(got) + " of " + std::to_string(size) +
                                       " steps";
            return false;
        }
    }
    if (!out.empty()) pins_ = out.back();
    return true;
}

bool FtdiBitBangPort::SetLine(ModemLine line, bool raised) {
    // The pins are active low: raising a line passes false to With, as the Raise cases in
    // RunSequence do.
    const std::uint8_t pin = line == ModemLine::Dtr ? ft232r::kDtr : ft232r::kRts;
    std::vector<std::uint8_t> in;
    return Transfer({With(pins_, pin, !raised)}, in);
}

bool FtdiBitBangPort::SetBreak(bool on) {
    std::vector<std::uint8_t> in;
    return Transfer({With(pins_, ft232r::kTxd, !on)}, in);
}

bool FtdiBitBangPort::ReadCts(bool& raised) {
    std::vector<std::uint8_t> in;
    // Sending the current pins unchanged gives a step whose read-back holds the CTS level.
    if (!Transfer({pins_}, in)) return false;
    // CTS is inverted too: a cleared bit reads as raised.
    raised = (in[0] & ft232r::kCts) == 0;
    return true;
}

bool FtdiBitBangPort::RunSequence(std::span<const LineStep> steps, std::vector<bool>& levels) {
    std::vector<std::uint8_t> out;
    std::vector<std::size_t> samples;  // the bytes whose read-back holds a CTS level
    // Changes go to a local copy; pins_ follows only through Transfer, once the whole stream has
    // been sent.
    std::uint8_t pins = pins_;
    auto hold = [&](long long count) { out.insert(out.end(), static_cast<std::size_t>(std::max(count, 0LL)), pins); };
    for (const LineStep& step : steps) {
        switch (step.op) {
            case LineOp::RaiseDtr: pins = With(pins, ft232r::kDtr, false); break;
            case LineOp::LowerDtr: pins = With(pins, ft232r::kDtr, true); break;
            case LineOp::RaiseRts: pins = With(pins, ft232r::kRts, false); break;
            case LineOp::LowerRts: pins = With(pins, ft232r::kRts, true); break;
            case LineOp::BreakOn: pins = With(pins, ft232r::kTxd, false); break;
            case LineOp::BreakOff: pins = With(pins, ft232r::kTxd, true); break;
            case LineOp::ReadCts:
                // Read back as the pins were one step after the byte before.
                samples.push_back(out.size());
                break;
            case LineOp::Pause: break;
            case LineOp::Settle: {
                const std::chrono::nanoseconds wait = std::chrono::microseconds(step.amount);
                // The wait is rounded up to whole steps, less one for the byte every step adds
                // below. With a 1000 ns step, 50 us gives (50000 + 999) / 1000 - 1 = 49 held
                // bytes, plus that one, 50 in all. A zero settle gives -1, which hold treats as
                // none, and adds no byte at all.
                hold((wait + step_ - std::chrono::nanoseconds(1)) / step_ - 1);
                break;
            }
            case LineOp::Sleep:
                // The stream runs at a fixed step rate, so the whole sequence is refused before
                // anything is sent.
                lastError_ = "a sleep cannot go into a bit-bang transfer";
                return false;
        }
        // Every step is one byte: a change, or the pins held one step more.
        if (step.op != LineOp::Settle || step.amount > 0) hold(1);
    }
    std::vector<std::uint8_t> in;
    if (!Transfer(out, in)) return false;
    // Levels are appended in the order the reads came, after whatever the caller's vector already
    // holds.
    for (std::size_t at : samples) levels.push_back((in[at] & ft232r::kCts) == 0);
    return true;
}

PortOpenResult OpenFtdiBitBangPort(std::unique_ptr<FtdiLibrary> library, const FtdiPortName& name,
                                   const std::string& portName, std::chrono::nanoseconds step) {
    const std::string adapter =
        name.serial.empty() ? "FT232R adapter number " + std::to_string(name.index) : "FT232R adapter " + name.serial;
    // Opened by serial number when one was given, else by its index among the matching adapters.
    if (library->OpenDevice(ft232r::kVendor, ft232r::kProduct, name.serial.empty() ? nullptr : name.serial.c_str(),
                            name.serial.empty() ? name.index : 0) < 0) {
        return {nullptr,
                "The " + adapter + " (" + portName + ") cannot be opened: " + library->ErrorString() +
                    ". Check that it is plugged in (trovik-cli ports lists it) and that your user may use it: "
                    "the fast mode talks to the adapter through libusb, which needs write access to its USB "
                    "device (a udev rule, see the README).",
                {}};
    }
    // All pins inputs first: their pull-ups hold TXD, DTR# and RTS# high,
    // the lines' safe state, while the safe value goes into the output
    // latch; only then do the three become outputs.
    const char* failed = nullptr;
    std::uint8_t in = 0;
    const std::uint8_t safe = ft232r::kSafe;
    if (library->SetLatencyTimer(1) < 0)
        failed = "set its latency timer";
    else if (library->SetBaudRate(ft232r::kBitBangBaud) < 0)
        failed = "set its bit-bang rate";
    else if (library->SetBitMode(0, ft232r::kModeSyncBitBang) < 0 || library->PurgeBuffers() < 0 ||
             library->Exchange(&safe, &in, 1) != 1)
        failed = "enter synchronous bit-bang mode";
    else if (library->SetBitMode(ft232r::kOutputs, ft232r::kModeSyncBitBang) < 0 ||
             library->Exchange(&safe, &in, 1) != 1)
        failed = "drive its DTR, RTS and TXD pins";
    // On any failure the error text is taken before the mode is reset and the device closed, and
    // no port is returned.
    if (failed) {
        std::string message = "The " + adapter + " (" + portName + ") was opened but could not " + failed + ": " +
                              library->ErrorString() + ". Unplug it and plug it in again, then try again.";
        library->SetBitMode(0, ft232r::kModeReset);
        library->CloseDevice();
        return {nullptr, message, {}};
    }
    // The step is shown in whole microseconds, truncated: a 1500 ns step shows as 1 us.
    return {std::make_unique<FtdiBitBangPort>(std::move(library), step), {},
            "FT232R synchronous bit-bang, a step of " + std::to_string(step.count() / 1000) +
                " us: DTR, RTS and TXD driven, CTS sampled"};
}

}  // namespace trovik
