#include "platform/ftdi_port.h"

#include "programmer/ftdi_bitbang_port.h"

#ifdef TROVIK_WITH_LIBFTDI
#include <ftdi.h>
#endif

namespace trovik {

#ifdef TROVIK_WITH_LIBFTDI

namespace {

// libftdi1 itself, one call for each of FtdiLibrary's.
class LibFtdi : public FtdiLibrary {
public:
    LibFtdi() : context_(ftdi_new()) {
        // Give the serial driver the adapter back when the port is closed.
        if (context_) context_->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    }
    ~LibFtdi() override {
        if (context_) ftdi_free(context_);
    }
    LibFtdi(const LibFtdi&) = delete;
    LibFtdi& operator=(const LibFtdi&) = delete;

    int OpenDevice(int vendor, int product, const char* serial, unsigned index) override {
        if (!context_) return -100;
        return ftdi_usb_open_desc_index(context_, vendor, product, nullptr, serial, index);
    }
    int SetLatencyTimer(unsigned char milliseconds) override {
        return ftdi_set_latency_timer(context_, milliseconds);
    }
    int SetBaudRate(int baud) override { return ftdi_set_baudrate(context_, baud); }
    int SetBitMode(unsigned char outputs, unsigned char mode) override {
        return ftdi_set_bitmode(context_, outputs, mode);
    }
    int PurgeBuffers() override { return ftdi_tcioflush(context_); }
    int Exchange(const std::uint8_t* out, std::uint8_t* in, int size) override {
        // The read goes in first, so that the adapter always has room for
        // the pins it samples and never stops clocking the bytes out.
        ftdi_transfer_control* read = ftdi_read_data_submit(context_, in, size);
        if (!read) return -1;
        ftdi_transfer_control* write = ftdi_write_data_submit(context_, const_cast<std::uint8_t*>(out), size);
        if (!write) {
            ftdi_transfer_data_cancel(read, nullptr);
            return -1;
        }
        const int written = ftdi_transfer_data_done(write);
        const int got = ftdi_transfer_data_done(read);
        if (written < 0) return written;
        return got;
    }
    int CloseDevice() override { return ftdi_usb_close(context_); }
    std::string ErrorString() override {
        const char* text = context_ ? ftdi_get_error_string(context_) : nullptr;
        return text && *text ? text : "libftdi could not start (no USB access)";
    }

private:
    ftdi_context* context_;
};

}  // namespace

bool FtdiFastModeBuilt() { return true; }

PortOpenResult OpenFtdiPort(const std::string& name) {
    std::string error;
    const std::optional<FtdiPortName> selected = ParseFtdiPortName(name, error);
    if (!selected) return {nullptr, error, {}};
    return OpenFtdiBitBangPort(std::make_unique<LibFtdi>(), *selected, name);
}

#else

bool FtdiFastModeBuilt() { return false; }

PortOpenResult OpenFtdiPort(const std::string& name) {
    return {nullptr,
            "The port " + name +
                " needs the FTDI fast mode, which this build of Trovik does not have (it was built without "
                "libftdi1). Open the adapter as a serial port instead: trovik-cli ports lists it.",
            {}};
}

#endif

}  // namespace trovik
