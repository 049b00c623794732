#include <memory>

#include "platform/win32.h"

#include "platform/serial_ports.h"
#include "platform/windows_text.h"
#include "platform/ftdi_port.h"
#include "programmer/ftdi_bitbang_port.h"

namespace trovik {

namespace {

class Win32SerialPort : public SerialPort {
public:
    explicit Win32SerialPort(HANDLE handle) : handle_(handle) {}
    ~Win32SerialPort() override { ::CloseHandle(handle_); }
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    bool SetLine(ModemLine line, bool raised) override {
        const DWORD function = line == ModemLine::Dtr ? (raised ? SETDTR : CLRDTR) : (raised ? SETRTS : CLRRTS);
        return Check(::EscapeCommFunction(handle_, function));
    }
    bool ReadCts(bool& raised) override {
        DWORD status = 0;
        if (!Check(::GetCommModemStatus(handle_, &status))) return false;
        raised = (status & MS_CTS_ON) != 0;
        return true;
    }
    bool SetBreak(bool on) override { return Check(on ? ::SetCommBreak(handle_) : ::ClearCommBreak(handle_)); }
    std::string LastError() const override { return lastError_; }

private:
    bool Check(BOOL ok) {
        if (ok) return true;
        const DWORD error = ::GetLastError();
        lastError_ = error != ERROR_SUCCESS ? WindowsErrorText(error) : "the port's driver refused it without a reason";
        return false;
    }

    HANDLE handle_;
    std::string lastError_;
};

bool IsBareDeviceName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

PortOpenFailure PortOpenFailureFromWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return PortOpenFailure::NoSuchPort;
        // Windows gives a serial port to one program at a time and tells
        // the next one "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return PortOpenFailure::Busy;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_HANDLE:
            return PortOpenFailure::NotASerialPort;
        default:
            return PortOpenFailure::Other;
    }
}

std::string DevicePathForPortName(const std::string& name) {
    return IsBareDeviceName(name) ? "\\\\.\\" + name : name;
}

PortOpenResult SystemPortFactory::Open(const std::string& name) {
    if (IsFtdiPortName(name)) return OpenFtdiPort(name);  // an FT232R in bit-bang mode, not a serial device
    const std::string device = DevicePathForPortName(name);
    auto failed = [&](PortOpenFailure failure, const std::string& reason) {
        return PortOpenResult{nullptr, DescribePortOpenFailure(name, name, failure, reason), {}};
    };

    // Share mode 0: this program's alone, as Windows gives every serial port.
    HANDLE handle = ::CreateFileW(WideFromUtf8(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return failed(PortOpenFailureFromWindowsError(error), WindowsErrorText(error));
    }
    auto port = std::make_unique<Win32SerialPort>(handle);

    // A file, a pipe or a device that is no serial port has no settings.
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (::GetFileType(handle) != FILE_TYPE_CHAR || !::GetCommState(handle, &settings))
        return failed(PortOpenFailure::NotASerialPort, {});
    settings.BaudRate = CBR_9600;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.fParity = FALSE;
    settings.fBinary = TRUE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fInX = FALSE;
    settings.fOutX = FALSE;
    settings.fAbortOnError = FALSE;
    // A handshake would have the driver move DTR or RTS itself; a line it
    // drove lies low, the state every run starts from. A line the port
    // holds steady stays as it is until the run sets it.
    if (settings.fDtrControl == DTR_CONTROL_HANDSHAKE) settings.fDtrControl = DTR_CONTROL_DISABLE;
    if (settings.fRtsControl == RTS_CONTROL_HANDSHAKE || settings.fRtsControl == RTS_CONTROL_TOGGLE)
        settings.fRtsControl = RTS_CONTROL_DISABLE;
    if (!::SetCommState(handle, &settings))
        return failed(PortOpenFailure::Other,
                      "it does not take 9600 baud, 8 data bits, no parity (" + WindowsErrorText(::GetLastError()) + ")");

    const char* stopBits = settings.StopBits == TWOSTOPBITS    ? "2 stop bits"
                           : settings.StopBits == ONE5STOPBITS ? "1.5 stop bits"
                                                               : "1 stop bit";
    return {std::move(port), {}, std::string("9600 baud, 8 data bits, no parity, ") + stopBits};
}

}  // namespace trovik
