/*
 * Builds the message shown for a port that could not be opened, with advice that differs between
 * Windows and POSIX systems.
 */
#include "platform/serial_ports.h"

namespace trovik {

std::string DescribePortOpenFailure(const std::string& name, const std::string& device,
                                    PortOpenFailure failure, const std::string& reason) {
    // The device appears in parentheses only when it differs from the name, so COM1 on POSIX reads
    // "The port COM1 (/dev/ttyS0)". The Windows Open passes the name twice, so its messages never
    // carry parentheses.
    const std::string port = "The port " + name + (device != name ? " (" + device + ")" : std::string());
    switch (failure) {
        case PortOpenFailure::NoSuchPort:
#ifdef _WIN32
            return port +
                   " does not exist. Check that the adapter is plugged in and which COM port it is: "
                   "trovik-cli ports lists them, as does Device Manager under Ports (COM & LPT).";
#else
            return port + " does not exist. Check the port's name and that the adapter is plugged in.";
#endif
        case PortOpenFailure::PermissionDenied:
#ifdef _WIN32
            return port + " cannot be opened: access was denied. Close any program that uses it and try again.";
#else
            return port +
                   " cannot be opened: permission denied. Add your user to the dialout group "
                   "(sudo usermod -aG dialout $USER), then log out and in again.";
#endif
        case PortOpenFailure::Busy:
#ifdef _WIN32
            return port +
                   " is busy: another program holds it (a terminal, another programmer or a modem or GPS "
                   "tool). Close that program and try again.";
#else
            return port + " is busy: another program holds it. Close that program and try again.";
#endif
        case PortOpenFailure::NotASerialPort:
#ifdef _WIN32
            return port + " is not a serial port. Name a COM port such as COM3; trovik-cli ports lists them.";
#else
            return port + " is not a serial port. Name a serial port such as COM1 or /dev/ttyUSB0.";
#endif
        // Only Other falls through to the message that includes reason; every other kind returns
        // above without using it.
        case PortOpenFailure::Other:
            break;
    }
#ifdef _WIN32
    return port + " cannot be opened: " + reason + ". Check the adapter in Device Manager under Ports (COM & LPT).";
#else
    return port + " cannot be opened: " + reason + ".";
#endif
}

}  // namespace trovik
