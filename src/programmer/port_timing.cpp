/*
 * Decides how a run times a port, and keeps probe's measured timings in a text file. StatusReadsOf
 * sorts an adapter by how its CTS reads are answered. KnownPortTiming turns that into a settle
 * time, expected operation costs and a sentence saying why, then lets bit-bang adapters and given
 * costs override parts of it. ReadTimingLine parses one line of the file. ParseMeasuredTimings,
 * UpdateMeasuredTimings and MeasuredTimingsText read, edit in place and write the whole file, all
 * in the line form TimingLine produces.
 */
#include "programmer/port_timing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace trovik {
namespace {

// Drivers are compared by exact name. Only kFreshDrivers changes the result; kCachedDrivers only
// picks the wording of the cached message, since every other USB driver is taken as cached anyway.
constexpr std::array<std::string_view, 2> kFreshDrivers{"ftdi_sio", "cp210x"};
constexpr std::array<std::string_view, 3> kCachedDrivers{"ch341", "pl2303", "cdc_acm"};

}  // namespace

StatusReads StatusReadsOf(const PortAdapter& adapter) {
    // A given `reads` wins over kind and driver. Only a Usb kind looks at its driver; every other
    // kind, Unknown included, reads directly.
    if (adapter.reads) return *adapter.reads;
    switch (adapter.kind) {
        case PortAdapter::Kind::Usb:
            return std::find(kFreshDrivers.begin(), kFreshDrivers.end(), adapter.driver) != kFreshDrivers.end()
                       ? StatusReads::Fresh
                       : StatusReads::Cached;
        case PortAdapter::Kind::Unknown:
        case PortAdapter::Kind::BuiltIn:
        case PortAdapter::Kind::BitBang: break;
    }
    return StatusReads::Direct;
}

PortTiming KnownPortTiming(const PortAdapter& adapter) {
    using std::chrono::microseconds;
    PortTiming timing;
    // Either " (ch341)" or nothing, so that a message never shows empty parentheses.
    const std::string driver = adapter.driver.empty() ? std::string() : " (" + adapter.driver + ")";
    switch (StatusReadsOf(adapter)) {
        case StatusReads::Direct:
            // A system call and a UART register: microseconds.
            timing.costs.lineChange = timing.costs.ctsRead = microseconds(2);
            timing.source = adapter.kind == PortAdapter::Kind::BitBang ? "the adapter samples CTS itself"
                            : adapter.kind == PortAdapter::Kind::Unknown
                                ? "nothing says it is a USB adapter"
                                : "a built-in serial port reads CTS directly";
            break;
        case StatusReads::Fresh:
            timing.costs.lineChange = timing.costs.ctsRead = microseconds(250);
            timing.source = "its driver" + driver + " asks the adapter for CTS at each read";
            break;
        case StatusReads::Cached:
            timing.settle = kCachedStatusSettle;
            timing.costs.lineChange = timing.costs.ctsRead = microseconds(1000);
            // Claims the driver is known to cache only when `reads` was given or the driver is in
            // kCachedDrivers. A USB driver "foo" gives "nothing is known of its driver (foo), so
            // it is taken ...".
            timing.source = adapter.reads || std::find(kCachedDrivers.begin(), kCachedDrivers.end(),
                                                       adapter.driver) != kCachedDrivers.end()
                                ? "its driver" + driver + " answers status reads from a copy the adapter updates now "
                                                          "and then"
                                : "nothing is known of its driver" + driver +
                                      ", so it is taken to answer status reads from a copy, to be safe";
            break;
    }
    // A bit-bang adapter reaches here through Direct, so its settle stays 0 and its line change
    // and CTS read stay at 2 us.
    if (adapter.kind == PortAdapter::Kind::BitBang) {
        // Each step takes a couple of microseconds of the adapter's clock;
        // the transfers cost what USB does.
        timing.takesSequences = true;
        timing.transfer = std::chrono::milliseconds(1);
        timing.costs.shortDelay = microseconds(2);
    }
    // Applied last, so given costs replace whatever the status reads chose. Only these two fields
    // are copied; shortDelay keeps its value.
    if (adapter.costs) {
        timing.costs.lineChange = adapter.costs->lineChange;
        timing.costs.ctsRead = adapter.costs->ctsRead;
    }
    return timing;
}

namespace {

// Every header line begins with '#', so ReadTimingLine skips them and UpdateMeasuredTimings keeps
// them as they are.
constexpr std::string_view kTimingsHeader =
    "# The settle time each serial adapter needs before a bit is read, as trovik-cli probe measured it,\n"
    "# with what a line change and a CTS read took. Delete a line to forget an adapter.\n"
    "# settle-us line-change-us cts-read-us adapter\n";

// Single spaces, in the order ReadTimingLine reads. Settle 3000, line change 250 and CTS read 1000
// for "usb 0403:6001 A50285BI" give "3000 250 1000 usb 0403:6001 A50285BI".
std::string TimingLine(const std::string& id, const MeasuredTiming& t) {
    return std::to_string(t.settle.count()) + " " + std::to_string(t.lineChange.count()) + " " +
           std::to_string(t.ctsRead.count()) + " " + id;
}

// One line of the file: its adapter and timing, or why it is not one
// (empty for a comment or an empty line).
struct TimingLineRead {
    std::optional<std::pair<std::string, MeasuredTiming>> entry;
    std::string problem;
};

TimingLineRead ReadTimingLine(std::string_view line) {
    // The trailing CR is dropped so that files with CRLF endings read; a line holding only "\r"
    // then counts as empty.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return {};
    constexpr std::array<long long, 3> kLimits{kMaxSettle.count(), kMaxOperationCost.count(), kMaxOperationCost.count()};
    constexpr std::array<std::string_view, 3> kNames{"settle time", "line change", "CTS read"};
    std::array<long long, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto [last, error] = std::from_chars(line.data(), line.data() + line.size(), numbers[i]);
        // Each number must be followed by one space. from_chars stops at the first non-digit and
        // skips no spaces, so "3000 250 1000" with no adapter fails here, and so does a doubled
        // space.
        if (error != std::errc() || last == line.data() + line.size() || *last != ' ')
            return {std::nullopt, "it does not read as three numbers of microseconds and an adapter"};
        // A leading '-' parses, so negative values are caught by this range check.
        if (numbers[i] < 0 || numbers[i] > kLimits[i])
            return {std::nullopt, "its " + std::string(kNames[i]) + " is not from 0 to " +
                                      std::to_string(kLimits[i]) + " microseconds"};
        // Steps past the number and its space. After three numbers the rest, inner spaces and all,
        // is the adapter id; "3000 250 1000 " leaves it empty.
        line.remove_prefix(static_cast<std::size_t>(last - line.data()) + 1);
    }
    if (line.empty()) return {std::nullopt, "it names no adapter"};
    return {std::pair{std::string(line),
                      MeasuredTiming{std::chrono::microseconds(numbers[0]), std::chrono::microseconds(numbers[1]),
                                     std::chrono::microseconds(numbers[2])}},
            {}};
}

}  // namespace

// Lines count from 1, comments and empty lines included, so that a problem names the file's own
// line. A later line for the same adapter replaces an earlier one. A last line without '\n' is
// still read, and a final '\n' adds no extra line.
MeasuredTimings ParseMeasuredTimings(std::string_view text, std::vector<std::string>* problems) {
    MeasuredTimings timings;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        const TimingLineRead read = ReadTimingLine(line);
        if (read.entry)
            timings[read.entry->first] = read.entry->second;
        else if (!read.problem.empty() && problems)
            problems->push_back("line " + std::to_string(number) + ": " + read.problem);
    }
    return timings;
}

std::string UpdateMeasuredTimings(std::string_view text, const std::string& id, const MeasuredTiming& measured) {
    // The header is added only when the file is empty.
    std::string updated = text.empty() ? std::string(kTimingsHeader) : std::string();
    bool placed = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const TimingLineRead read = ReadTimingLine(line);
        // The adapter's first line is replaced where it stood and any later lines for it are
        // dropped, so the file ends with one line for it. If no line has it, the new line goes at
        // the end.
        if (read.entry && read.entry->first == id) {
            if (!placed) updated += TimingLine(id, measured) + "\n";
            placed = true;
            continue;
        }
        // The original text is copied, CR included; a last line without '\n' gains one.
        updated += std::string(line) + "\n";
    }
    if (!placed) updated += TimingLine(id, measured) + "\n";
    return updated;
}

std::string MeasuredTimingsText(const MeasuredTimings& timings) {
    std::string text(kTimingsHeader);
    for (const auto& [id, t] : timings) text += TimingLine(id, t) + "\n";
    return text;
}

// 0 gives "0 ms", 3000 gives "3 ms" and 1500 gives "1.5 ms". 1250 gives "1250 us", since only one
// decimal is shown, and 100 gives "100 us", since it is under 1000.
std::string DescribeSettle(std::chrono::microseconds settle) {
    const long long us = settle.count();
    if (us == 0) return "0 ms";
    if (us % 1000 == 0) return std::to_string(us / 1000) + " ms";
    if (us >= 1000 && us % 100 == 0)
        return std::to_string(us / 1000) + "." + std::to_string((us % 1000) / 100) + " ms";
    return std::to_string(us) + " us";
}

}  // namespace trovik
