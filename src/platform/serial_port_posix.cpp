/*
 * Opens and drives serial ports on POSIX systems. SystemPortFactory::Open hands ftdi: names to the
 * FTDI code and maps COM1 to COM8 onto /dev/ttyS0 to /dev/ttyS7. It opens the device without
 * blocking, locks it for this program and sets 9600 baud, 8 data bits and no parity. The result is
 * a PosixSerialPort that owns the descriptor; its line calls go through ioctl, are retried after
 * EINTR, and keep the last errno text for LastError.
 */
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial_ports.h"
#include "platform/ftdi_port.h"
#include "programmer/ftdi_bitbang_port.h"

namespace trovik {

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Retries a call that a signal (Ctrl-C's handler) cut short.
template <typename Call>
int Retry(Call call) {
    int result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

class PosixSerialPort : public SerialPort {
public:
    explicit PosixSerialPort(int fd) : fd_(fd) {}
    // Exclusive mode is cleared before closing so later opens can succeed. With copying deleted,
    // the descriptor is closed exactly once.
    ~PosixSerialPort() override {
        ::ioctl(fd_, TIOCNXCL);  // others may open it again, even if they held it open meanwhile
        ::close(fd_);
    }
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool SetLine(ModemLine line, bool raised) override {
        // Any line other than DTR is taken as RTS; TIOCMBIS raises the given bits and TIOCMBIC
        // lowers them.
        int bits = line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
        return Check(Retry([&] { return ::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &bits); }));
    }
    bool ReadCts(bool& raised) override {
        int status = 0;
        if (!Check(Retry([&] { return ::ioctl(fd_, TIOCMGET, &status); }))) return false;
        raised = (status & TIOCM_CTS) != 0;
        return true;
    }
    bool SetBreak(bool on) override {
        return Check(Retry([&] { return ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK); }));
    }
    std::string LastError() const override { return lastError_; }

private:
    // Turns a -1 result into false and keeps the errno text for LastError; any other result is
    // success.
    bool Check(int result) {
        if (result != -1) return true;
        lastError_ = ErrnoText(errno);
        return false;
    }

    int fd_;
    std::string lastError_;
};

}  // namespace

PortOpenFailure PortOpenFailureFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return PortOpenFailure::NoSuchPort;
        case EACCES:
        case EPERM:
            return PortOpenFailure::PermissionDenied;
        case EBUSY:
        // EWOULDBLOCK is what flock with LOCK_NB returns when another program already holds the
        // lock.
        case EWOULDBLOCK:
            return PortOpenFailure::Busy;
        case ENOTTY:
            return PortOpenFailure::NotASerialPort;
        default:
            return PortOpenFailure::Other;
    }
}

std::string DevicePathForPortName(const std::string& name) {
    // The digit less one is the tty number, so COM1 gives ttyS0 and COM8 gives ttyS7; COM9, COM10
    // and any other name come back unchanged.
    if (name.size() == 4 && name.starts_with("COM") && name[3] >= '1' && name[3] <= '8')
        return "/dev/ttyS" + std::string(1, static_cast<char>(name[3] - 1));
    return name;
}

PortOpenResult SystemPortFactory::Open(const std::string& name) {
    if (IsFtdiPortName(name)) return OpenFtdiPort(name);  // an FT232R in bit-bang mode, not a serial device
    const std::string device = DevicePathForPortName(name);
    auto failed = [&](int error, const std::string& doing) {
        const PortOpenFailure failure = PortOpenFailureFromErrno(error);
        return PortOpenResult{nullptr, DescribePortOpenFailure(name, device, failure, doing + ErrnoText(error)), {}};
    };

    // Non-blocking, so a port without carrier does not hang the open.
    const int fd = Retry([&] { return ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (fd == -1) return failed(errno, "");
    // Wrapping the descriptor at once means every failure return below closes it through the
    // destructor.
    auto port = std::make_unique<PosixSerialPort>(fd);
    if (!::isatty(fd)) return failed(ENOTTY, "");
    // For this program alone: the lock turns away any program that locks
    // the port the same way, TIOCEXCL any later open but root's.
    if (::flock(fd, LOCK_EX | LOCK_NB) == -1) return failed(errno, "cannot lock it: ");
    if (::ioctl(fd, TIOCEXCL) == -1) return failed(errno, "cannot have it alone: ");

    termios settings{};
    if (::tcgetattr(fd, &settings) == -1) return failed(errno, "cannot read its settings: ");
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    // Only character size, parity and hardware flow control change; CSTOPB stays as the port had
    // it, which is why the stop bits are read back for the returned description.
    settings.c_cflag = (settings.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS)) | CS8;
    settings.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXOFF);
    if (Retry([&] { return ::tcsetattr(fd, TCSANOW, &settings); }) == -1)
        return failed(errno, "cannot set 9600 baud, 8 data bits, no parity: ");

    const bool twoStopBits = (settings.c_cflag & CSTOPB) != 0;
    return {std::move(port), {},
            std::string("9600 baud, 8 data bits, no parity, ") + (twoStopBits ? "2 stop bits" : "1 stop bit")};
}

}  // namespace trovik
