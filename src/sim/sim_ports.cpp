/*
 * Turns "sim..." port names into simulated ports. ParseSimPortName checks a name and builds its
 * options. SimPortFactory::Open then finds or creates the name's chip, filling a new one from a
 * keep or image file, and wraps it in a SimulatedPort, or in an FT232R bit-bang port. With keep=
 * set, the result is wrapped once more in a KeepingPort that saves the chip as it closes.
 * SimulatedPort charges each line change and CTS read the adapter's cost on the shared virtual
 * clock, or in real time without one. It keeps a history of CTS levels so that cached adapters can
 * answer from an older report.
 */
#include "sim/sim_ports.h"

#include <charconv>
#include <string_view>
#include <thread>

#include "image/hex_image.h"
#include "image/image_words.h"
#include "programmer/ftdi_bitbang_port.h"
#include "programmer/programming_link.h"
#include "sim/simulated_ft232r.h"

namespace trovik {

namespace {

// IsSimPortName takes exactly "sim" or a name starting with this prefix, so "simx" is a machine
// port name.
constexpr std::string_view kPrefix = "sim:";
constexpr const char* kSimulatedSettings = "9600 baud, 8 data bits, no parity, 1 stop bit (simulated)";

std::string OptionsHelp() {
    return "a simulated port is \"sim\" or \"sim:\" followed by options separated by commas: "
           "absent, fail-at=N (N from 0 to 1023) or fail-at=config, device-id=N (hex, e.g. 0x3fff), image=FILE, "
           "keep=FILE, realtime, and for a USB adapter usb=ftdi, "
           "usb=cached or usb=bitbang with op-us=N, read-us=N, refresh-us=N, delay-us=N, serial=TEXT";
}

// The adapters a simulated port can have, as the issue of each kind has it.
SimulatedAdapter AdapterOfKind(SimulatedAdapter::Kind kind) {
    using std::chrono::microseconds;
    // Every cost starts at zero, so a None adapter spends no time on any operation.
    SimulatedAdapter adapter;
    adapter.kind = kind;
    switch (kind) {
        case SimulatedAdapter::Kind::None: break;
        case SimulatedAdapter::Kind::Fresh:
            // A control transfer to the adapter for each operation.
            adapter.lineChange = adapter.statusRead = microseconds(250);
            break;
        case SimulatedAdapter::Kind::Cached:
            // Changes go out in control transfers; the status comes in on
            // the interrupt endpoint every millisecond, half a millisecond old.
            adapter.lineChange = adapter.statusRead = microseconds(1000);
            adapter.refresh = microseconds(1000);
            adapter.delay = microseconds(500);
            break;
        // Only the transfer cost and the serial are set here; ParseSimPortName refuses read-us,
        // refresh-us and delay-us for this kind.
        case SimulatedAdapter::Kind::BitBang:
            adapter.lineChange = microseconds(1000);  // one transfer
            adapter.serial = "FT0SIM01";
            break;
    }
    return adapter;
}

// Passes everything on to the port it wraps, and writes what the chip
// holds to its file when the port closes.
class KeepingPort : public SerialPort {
public:
    KeepingPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<SimulatedChip> chip, FileAccess& files,
                std::string path)
        : inner_(std::move(inner)), chip_(std::move(chip)), files_(files), path_(std::move(path)) {}
    ~KeepingPort() override {
        // The inner port is destroyed first, so the snapshot below comes after whatever it does as
        // it closes.
        inner_.reset();
        ChipContents contents;
        // The snapshot takes every program word, the device ID from configuration space and the
        // configuration word, and turns them into an image that replaces the keep file.
        for (std::size_t i = 0; i < contents.words.size(); ++i) contents.words[i] = chip_->ProgramWord(i);
        contents.deviceId = chip_->Read(SimulatedChip::kDeviceIdAddress);
        contents.configurationWord = chip_->ConfigurationWord();
        files_.ReplaceFile(path_, ImageFromChip(contents).View());
    }
    KeepingPort(const KeepingPort&) = delete;
    KeepingPort& operator=(const KeepingPort&) = delete;

    bool SetLine(ModemLine line, bool raised) override { return inner_->SetLine(line, raised); }
    bool ReadCts(bool& raised) override { return inner_->ReadCts(raised); }
    bool SetBreak(bool on) override { return inner_->SetBreak(on); }
    std::string LastError() const override { return inner_->LastError(); }
    bool TakesSequences() const override { return inner_->TakesSequences(); }
    bool RunSequence(std::span<const LineStep> steps, std::vector<bool>& levels) override {
        return inner_->RunSequence(steps, levels);
    }

private:
    std::unique_ptr<SerialPort> inner_;
    std::shared_ptr<SimulatedChip> chip_;
    FileAccess& files_;
    std::string path_;
};

}  // namespace

SimulatedPort::SimulatedPort(std::shared_ptr<SimulatedChip> chip, VirtualClock* clock, SimulatedAdapter adapter)
    : chip_(std::move(chip)), clock_(clock), adapter_(std::move(adapter)) {
    // Seeding the history with Time::min gives LevelAt an entry for any time until trimming, and
    // the trim in NoteCts always leaves at least one entry.
    ctsHistory_.emplace_back(Time::min(), chip_->Cts());
}

SimulatedChip::Time SimulatedPort::Now() const {
    if (clock_) return clock_->Now();
    // Without a virtual clock, time comes from the steady clock, so programming delays and report
    // delays are measured in real time.
    return std::chrono::steady_clock::now().time_since_epoch();
}

void SimulatedPort::Spend(std::chrono::nanoseconds cost) {
    // Zero costs return at once; real costs under 200 microseconds are busy-waited rather than
    // slept.
    if (cost.count() <= 0) return;
    if (clock_)
        clock_->Advance(cost);
    else if (cost < std::chrono::microseconds(200))
        BusyWait(cost);
    else
        std::this_thread::sleep_for(cost);
}

void SimulatedPort::NoteCts() {
    // With no refresh and no delay, ReadCts reads the chip directly, so no history is needed.
    if (adapter_.refresh.count() == 0 && adapter_.delay.count() == 0) return;
    const bool level = chip_->Cts();
    const Time now = Now();
    // Only changes are appended, stamped after the adapter's cost. Entries are then trimmed: with
    // refresh 1 ms and delay 0.5 ms, oldest is now minus 4 ms, and the front entry goes only once
    // the entry after it is at or before that time, so the level at any time since then can still
    // be answered.
    if (level != ctsHistory_.back().second) ctsHistory_.emplace_back(now, level);
    // What no status read can ask for any more goes.
    const Time oldest = now - 2 * (adapter_.refresh + adapter_.delay) - std::chrono::milliseconds(1);
    while (ctsHistory_.size() > 1 && ctsHistory_[1].first <= oldest) ctsHistory_.pop_front();
}

// Scans from the newest entry for the last change at or before `when`; if every entry is later, it
// answers with the oldest.
bool SimulatedPort::LevelAt(Time when) const {
    for (auto it = ctsHistory_.rbegin(); it != ctsHistory_.rend(); ++it)
        if (it->first <= when) return it->second;
    return ctsHistory_.front().second;
}

bool SimulatedPort::SetLine(ModemLine line, bool raised) {
    // The cost is spent before the chip sees the change, so, for example, on a Fresh adapter an
    // RTS edge reaches the chip 250 microseconds after the call.
    Spend(adapter_.lineChange);
    if (line == ModemLine::Dtr)
        chip_->SetDtr(raised, {});  // the chip samples data on clock edges only
    else
        chip_->SetRts(raised, Now());
    // An RTS edge can change CTS during a read frame, so the level is noted after every change.
    NoteCts();
    return true;
}

bool SimulatedPort::ReadCts(bool& raised) {
    // With no refresh and no delay (None and Fresh adapters), the read sees the chip's level at
    // this moment.
    if (adapter_.refresh.count() == 0 && adapter_.delay.count() == 0) {
        raised = chip_->Cts();
    } else {
        // The level of the adapter's last report before the read.
        Time report = Now();
        // Example: refresh 1 ms, delay 0.5 ms, now 3.7 ms: the last report came at 3 ms and shows
        // the level at 2.5 ms.
        if (adapter_.refresh.count() > 0) report = (report / adapter_.refresh) * adapter_.refresh;
        raised = LevelAt(report - adapter_.delay);
    }
    // The read cost is spent after the level is taken, so it moves the clock on without changing
    // what this read sees.
    Spend(adapter_.statusRead);
    return true;
}

bool SimulatedPort::SetBreak(bool on) {
    Spend(adapter_.lineChange);
    // Turning the break off settles any write in progress at this time, after the adapter's cost.
    chip_->SetBreak(on, Now());
    NoteCts();
    return true;
}

bool IsSimPortName(const std::string& name) {
    return name == "sim" || name.starts_with(kPrefix);
}

SimPortNameResult ParseSimPortName(const std::string& name) {
    // Names that are not simulated get the full options help in their error.
    if (!IsSimPortName(name)) return {std::nullopt, name + " is not a simulated port: " + OptionsHelp() + "."};
    SimPortOptions options;
    // A bare "sim" gets the default options: a chip with no adapter on the virtual clock.
    if (name == "sim") return {options, {}};
    // Numbers given for the adapter, applied over its kind's own.
    std::optional<std::chrono::microseconds> opUs, readUs, refreshUs, delayUs;
    // The numbers and serial are applied after the loop, so "op-us=100,usb=ftdi" works in either
    // order. A repeated option overrides the earlier one, for example usb=ftdi,usb=cached gives a
    // Cached adapter.
    std::optional<std::string> serial;
    // "sim:" alone leaves rest empty, which the loop rejects as an empty option.
    std::string_view rest = std::string_view(name).substr(kPrefix.size());
    auto fail = [&](const std::string& what) {
        return SimPortNameResult{std::nullopt, "The port name " + name + " " + what + ": " + OptionsHelp() + "."};
    };
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma, substr takes the whole rest as the last option.
        const std::string_view option = rest.substr(0, comma);
        if (option == "absent") {
            options.chip.absent = true;
        } else if (option == "realtime") {
            options.realtime = true;
        } else if (option == "fail-at=config") {
            options.chip.configurationFails = true;
        } else if (option.starts_with("device-id=")) {
            std::string_view number = option.substr(10);
            // "device-id=0x" leaves an empty number, which the check below refuses.
            if (number.starts_with("0x") || number.starts_with("0X")) number.remove_prefix(2);
            unsigned id = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), id, 16);
            // IDs above 0x3FFF are refused because the chip keeps 14-bit words.
            if (number.empty() || error != std::errc() || end != number.data() + number.size() || id > 0x3FFF)
                return fail("has a bad device ID (hex, 0 to 0x3fff) in '" + std::string(option) + "'");
            options.chip.deviceId = static_cast<std::uint16_t>(id);
        } else if (option.starts_with("keep=") && option.size() > 5) {
            options.keepFile = std::string(option.substr(5));
        } else if (option.starts_with("fail-at=")) {
            const std::string_view number = option.substr(8);
            std::size_t word = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), word);
            if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
                word >= SimulatedChip::kProgramWords)
                return fail("has a bad word number in '" + std::string(option) + "'");
            options.chip.failAt = word;
        } else if (option.starts_with("image=") && option.size() > 6) {
            options.imageFile = std::string(option.substr(6));
        } else if (option == "usb=ftdi" || option == "usb=cached" || option == "usb=bitbang") {
            options.adapter = AdapterOfKind(option == "usb=ftdi"     ? SimulatedAdapter::Kind::Fresh
                                            : option == "usb=cached" ? SimulatedAdapter::Kind::Cached
                                                                     : SimulatedAdapter::Kind::BitBang);
        } else if (option.starts_with("op-us=") || option.starts_with("read-us=") ||
                   option.starts_with("refresh-us=") || option.starts_with("delay-us=")) {
            const std::size_t equals = option.find('=');
            const std::string_view number = option.substr(equals + 1);
            long us = 0;
            // A leading minus sign parses, and the range check refuses it.
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), us);
            if (number.empty() || error != std::errc() || end != number.data() + number.size() || us < 0 ||
                us > 1000000)
                return fail("has a bad number of microseconds (0 to 1000000) in '" + std::string(option) + "'");
            // The key before '=' picks which of the four optionals takes the value.
            const std::string_view key = option.substr(0, equals);
            (key == "op-us" ? opUs : key == "read-us" ? readUs : key == "refresh-us" ? refreshUs : delayUs) =
                std::chrono::microseconds(us);
        } else if (option.starts_with("serial=") && option.size() > 7) {
            serial = std::string(option.substr(7));
        } else {
            return fail(option.empty() ? "has an empty option" : "has an unknown option '" + std::string(option) + "'");
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    SimulatedAdapter& adapter = options.adapter;
    // Adapter numbers or a serial without a usb= kind are refused.
    if ((opUs || readUs || refreshUs || delayUs || serial) && adapter.kind == SimulatedAdapter::Kind::None)
        return fail("sets an adapter's numbers without one: add usb=ftdi, usb=cached or usb=bitbang");
    // op-us sets both costs, and then read-us overrides the read cost:
    // "usb=ftdi,read-us=50,op-us=100" gives line changes 100 microseconds and reads 50, whatever
    // the order.
    if (opUs) adapter.lineChange = adapter.statusRead = *opUs;
    if (readUs) adapter.statusRead = *readUs;
    if (refreshUs) adapter.refresh = *refreshUs;
    if (delayUs) adapter.delay = *delayUs;
    if (serial) adapter.serial = *serial;
    // op-us and serial= are still allowed for a bit-bang adapter.
    if (adapter.kind == SimulatedAdapter::Kind::BitBang && (readUs || refreshUs || delayUs))
        return fail("gives a bit-bang adapter status read numbers: it samples CTS itself; op-us is its transfer");
    return {options, {}};
}

PortOpenResult SimPortFactory::Open(const std::string& name) {
    if (!IsSimPortName(name)) {
        if (otherPorts_) return otherPorts_->Open(name);
        return {nullptr, "The port " + name + " does not exist here: only simulated ports (\"sim...\") can be opened.", {}};
    }
    SimPortNameResult parsed = ParseSimPortName(name);
    if (!parsed.options) return {nullptr, parsed.error, {}};
    const SimPortOptions& options = *parsed.options;

    // Chips are keyed by the whole name, so "sim" and "sim:realtime" are separate chips.
    // operator[] inserts an empty entry, which each failure below erases so that a later open
    // tries again.
    std::shared_ptr<SimulatedChip>& chip = chips_[name];
    if (!chip) {
        auto fresh = std::make_shared<SimulatedChip>(options.chip);
        // A kept chip goes on where it was left; otherwise it starts
        // holding the image named, if any.
        const bool kept = !options.keepFile.empty() && files_.Exists(options.keepFile);
        const std::string& start = kept ? options.keepFile : options.imageFile;
        if (!start.empty()) {
            FileAccess::ReadResult read = files_.ReadFile(start, kTemplateImageSize);
            if (!read.ok) {
                chips_.erase(name);
                return {nullptr, "The simulated port " + name + " cannot read its image " + start + ": " + read.reason + ".",
                        {}};
            }
            HexImageRead image = HexImageFromText(read.bytes, start);
            if (!image.image) {
                chips_.erase(name);
                return {nullptr, "The simulated port " + name + " cannot use its image: " + image.error, {}};
            }
            const WordTable words = BuildWordTable(*image.image);
            // SetProgramWord masks each word to 14 bits and wraps its address into program memory.
            for (std::size_t i = 0; i < words.size(); ++i) fresh->SetProgramWord(i, words[i]);
            // A chip programmed from this image holds its configuration word too.
            if (const auto configuration = ImageConfigurationWord(*image.image))
                fresh->SetConfigurationWord(*configuration);
        }
        // The chip is stored only once its image has loaded, and later opens of the same name
        // reuse it.
        chip = std::move(fresh);
    }
    // Realtime ports get no clock, so their costs and programming times are real waits.
    VirtualClock* clock = options.realtime ? nullptr : &clock_;
    PortOpenResult opened;
    if (options.adapter.kind == SimulatedAdapter::Kind::BitBang) {
        // The simulated FT232R gets the chip, the clock, the serial and the transfer cost, and is
        // opened with the adapter's serial.
        auto ft232r = std::make_unique<SimulatedFt232r>(chip, clock, options.adapter.serial, options.adapter.lineChange);
        opened = OpenFtdiBitBangPort(std::move(ft232r), {options.adapter.serial, 0}, name);
        if (opened.port) opened.settings += " (simulated)";
    } else {
        opened = {std::make_unique<SimulatedPort>(chip, clock, options.adapter), {}, kSimulatedSettings};
    }
    // Keeping wraps either kind of port, and only a port that opened.
    if (opened.port && !options.keepFile.empty())
        opened.port = std::make_unique<KeepingPort>(std::move(opened.port), chip, files_, options.keepFile);
    return opened;
}

Sleeper& SimPortFactory::SleeperFor(const std::string& name, Sleeper& real) {
    if (!IsSimPortName(name)) return real;
    const SimPortNameResult parsed = ParseSimPortName(name);
    // A sim name that fails to parse still gets the virtual clock.
    return parsed.options && parsed.options->realtime ? real : clock_;
}

std::shared_ptr<SimulatedChip> SimPortFactory::Chip(const std::string& name) const {
    const auto found = chips_.find(name);
    // Null for a name never opened, or for one whose open failed while loading its image.
    return found == chips_.end() ? nullptr : found->second;
}

}  // namespace trovik
