/*
 * Builds the default settings of the two configurations and turns the settings into a port name. A
 * port given by name wins over the index. An index outside the window's list of COM ports gives an
 * error message in place of a name.
 */
#include "settings/tracker_settings.h"

namespace trovik {

ProfileSettings DefaultProfile(int profile) {
    ProfileSettings p;
    if (profile == 0) {
        p.beaconText = "Configuration 1 Beacon Text";
    } else {
        // Configuration 2 differs from the member defaults only in these two intervals, its SSID
        // and its beacon text. Configuration 1 differs from them only in its text.
        p.autoIntervalSecs = 150;
        p.manualIntervalSecs = 150;
        p.ssid = 1;
        p.beaconText = "Configuration 2 Beacon Text";
    }
    return p;
}

TrackerSettings::TrackerSettings() : profiles{DefaultProfile(0), DefaultProfile(1)} {}

std::string ComPortName(int comPortIndex) {
    if (comPortIndex < 0 || comPortIndex >= kComPortCount) return {};
    return std::string(kComPortNames[static_cast<std::size_t>(comPortIndex)]);
}

PortChoice ChosenPort(const TrackerSettings& settings) {
    if (!settings.port.empty()) return {settings.port, {}};
    return PortNameForIndex(settings.comPortIndex);
}

PortChoice PortNameForIndex(int comPortIndex) {
    if (comPortIndex < 0 || comPortIndex >= kComPortCount)
        return {{},
                "comPortIndex " + std::to_string(comPortIndex) + " selects no port: it must be 0 to " +
                    std::to_string(kComPortCount - 1) + " (COM1 to COM" + std::to_string(kComPortCount) + ")."};
    return {ComPortName(comPortIndex), {}};
}

}  // namespace trovik
