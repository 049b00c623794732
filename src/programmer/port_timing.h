#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/chip_probe.h"

namespace trovik {

// How a port's status reads see CTS.
enum class StatusReads {
    Direct,  // the system reads the UART's pins (a built-in port, a bit-bang adapter)
    Fresh,   // each read asks the USB adapter (ftdi_sio, cp210x): right, but a round trip
    Cached,  // reads answer from a copy the adapter refreshes now and then (ch341, pl2303)
};

// What is known of the adapter behind a port, for choosing its timing.
struct PortAdapter {
    enum class Kind { Unknown, BuiltIn, Usb, BitBang };
    Kind kind = Kind::Unknown;
    std::string driver;       // the system's driver: ftdi_sio, cp210x, ch341, pl2303, ...
    std::string description;  // "USB serial adapter: FTDI FT232R USB UART", for messages
    // What a measured timing is remembered by: "usb 0403:6001 A50285BI"
    // (vendor, product, serial number; the model alone when the adapter
    // has no serial number); empty when nothing tells the adapter apart.
    std::string id;
    // For a simulated adapter, what is known of it without its driver.
    std::optional<StatusReads> reads;
    std::optional<PortTimings> costs;
};

// The status reads a driver gives: the USB serial drivers that ask the
// adapter at each read are fresh, those known to answer from a copy are
// cached, and so is any other USB driver, to be safe. A port that is not
// a USB adapter, or one nothing is known of, reads directly.
StatusReads StatusReadsOf(const PortAdapter& adapter);

// The timing a run uses on a port, and where it comes from.
struct PortTiming {
    std::chrono::microseconds settle{0};
    // What one operation is expected to take, for estimates.
    PortTimings costs;
    // What one transfer costs, on a port that takes whole sequences.
    std::chrono::nanoseconds transfer{0};
    bool takesSequences = false;
    // Why this settle time, as the end of a sentence: "a built-in serial
    // port reads CTS directly".
    std::string source;
    // What the user should know of where it came from: lines of the
    // measurements file that were passed over, as sentences.
    std::vector<std::string> notes;
};

// What is known without measuring: no settle time where reads are direct
// or fresh; for cached reads, enough for two refreshes of a millisecond
// and a margin.
inline constexpr std::chrono::microseconds kCachedStatusSettle{3000};
// The longest settle time a run takes, asked for or kept by probe: a
// second a bit is far beyond any adapter, and a run with it takes days.
inline constexpr std::chrono::microseconds kMaxSettle{1000000};
PortTiming KnownPortTiming(const PortAdapter& adapter);

// What probe measured on an adapter.
struct MeasuredTiming {
    std::chrono::microseconds settle{0};
    std::chrono::microseconds lineChange{0};
    std::chrono::microseconds ctsRead{0};
    friend bool operator==(const MeasuredTiming&, const MeasuredTiming&) = default;
};
using MeasuredTimings = std::map<std::string, MeasuredTiming>;  // by PortAdapter::id

// The file probe keeps its measurements in: one adapter a line,
//   <settle us> <line change us> <CTS read us> <adapter id>
// with '#' comments. Each number is at most a second. Lines that do not
// read so are passed over, each with a problem ("line 4: ...") when
// `problems` is given.
MeasuredTimings ParseMeasuredTimings(std::string_view text, std::vector<std::string>* problems = nullptr);
// The file with the adapter's line put in, or changed: every other line,
// comments and lines it does not read among them, stays as it was.
std::string UpdateMeasuredTimings(std::string_view text, const std::string& id, const MeasuredTiming& measured);
// The whole file for these timings, with its explaining comments.
std::string MeasuredTimingsText(const MeasuredTimings& timings);
// The longest a measured line change or CTS read may be.
inline constexpr std::chrono::microseconds kMaxOperationCost{1000000};
inline constexpr const char* kMeasuredTimingsFileName = "adapters.txt";

// "3 ms", "1.5 ms", "250 us", "0 ms"
std::string DescribeSettle(std::chrono::microseconds settle);

}  // namespace trovik
