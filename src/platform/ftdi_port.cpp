/*
 * Opens "ftdi:" port names by loading libftdi1 at run time with dlopen, binding its functions into
 * a table of pointers, and wrapping that table in an FtdiLibrary that the bit-bang port code then
 * drives. OpenFtdiPort loads the library once per process and keeps the outcome, a failure
 * included, in a static. OpenFtdiPortThrough loads the file it is given on each call. The port
 * name is parsed before the load result is looked at, so a malformed name reports its own error
 * first. Without TROVIK_WITH_LIBFTDI, OpenFtdiPort gives no port and a text saying why.
 */
#include "platform/ftdi_port.h"

#include "programmer/ftdi_bitbang_port.h"

#ifdef TROVIK_WITH_LIBFTDI
#include <dlfcn.h>
#include <ftdi.h>
#endif

namespace trovik {

#ifdef TROVIK_WITH_LIBFTDI

namespace {

// libftdi1 is opened only when an "ftdi:" port is, so that neither program
// needs it, nor libusb, to start: the fast mode is the one user of both.
constexpr const char* kLibFtdiFile = "libftdi1.so.2";

// Pointers typed from libftdi's own declarations, so a signature that does not match fails to
// compile; each starts null until LoadLibFtdi fills it.
struct LibFtdiCalls {
    decltype(&ftdi_new) newContext = nullptr;
    decltype(&ftdi_free) freeContext = nullptr;
    decltype(&ftdi_usb_open_desc_index) openDevice = nullptr;
    decltype(&ftdi_set_latency_timer) setLatencyTimer = nullptr;
    decltype(&ftdi_set_baudrate) setBaudRate = nullptr;
    decltype(&ftdi_set_bitmode) setBitMode = nullptr;
    decltype(&ftdi_tcioflush) purgeBuffers = nullptr;
    decltype(&ftdi_read_data_submit) readSubmit = nullptr;
    decltype(&ftdi_write_data_submit) writeSubmit = nullptr;
    decltype(&ftdi_transfer_data_done) transferDone = nullptr;
    decltype(&ftdi_transfer_data_cancel) transferCancel = nullptr;
    decltype(&ftdi_usb_close) closeDevice = nullptr;
    decltype(&ftdi_get_error_string) errorString = nullptr;
};

// The pointers in calls are usable only when error is empty.
struct LoadedLibFtdi {
    LibFtdiCalls calls;
    std::string error;  // why the library cannot be used; empty when it can
};

// Stores the symbol cast to the pointer's own type; only the first symbol not found is recorded,
// so the message names one.
template <typename Function>
bool Find(void* library, const char* symbol, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(::dlsym(library, symbol));
    if (!function && missing.empty()) missing = symbol;
    return function != nullptr;
}

// The library stays loaded for the rest of the process: libusb may keep
// threads of its own, and a port may still be open when a caller returns.
LoadedLibFtdi LoadLibFtdi(const char* file) {
    LoadedLibFtdi loaded;
    // RTLD_NOW resolves the library's own references while loading, so a broken library fails here
    // rather than in the middle of a transfer; RTLD_LOCAL keeps its symbols from being found by
    // libraries loaded later.
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror can give null, and then the file name takes its place in the message.
        const char* reason = ::dlerror();
        loaded.error = std::string("The FTDI fast mode needs libftdi1, which could not be loaded (") +
                       (reason ? reason : file) +
                       "). Install it (on Debian and Ubuntu: sudo apt install libftdi1-2), or open the adapter "
                       "as a serial port instead: trovik-cli ports lists it.";
        return loaded;
    }
    LibFtdiCalls& c = loaded.calls;
    std::string missing;
    // Each lookup runs whatever the ones before it found; missing keeps the first name that
    // failed.
    Find(library, "ftdi_new", c.newContext, missing);
    Find(library, "ftdi_free", c.freeContext, missing);
    Find(library, "ftdi_usb_open_desc_index", c.openDevice, missing);
    Find(library, "ftdi_set_latency_timer", c.setLatencyTimer, missing);
    Find(library, "ftdi_set_baudrate", c.setBaudRate, missing);
    Find(library, "ftdi_set_bitmode", c.setBitMode, missing);
    Find(library, "ftdi_tcioflush", c.purgeBuffers, missing);
    Find(library, "ftdi_read_data_submit", c.readSubmit, missing);
    Find(library, "ftdi_write_data_submit", c.writeSubmit, missing);
    Find(library, "ftdi_transfer_data_done", c.transferDone, missing);
    Find(library, "ftdi_transfer_data_cancel", c.transferCancel, missing);
    Find(library, "ftdi_usb_close", c.closeDevice, missing);
    Find(library, "ftdi_get_error_string", c.errorString, missing);
    // The library is closed again, so calls must not be used when error is set; OpenThrough checks
    // error before it builds a LibFtdi.
    if (!missing.empty()) {
        loaded.error = std::string("The FTDI fast mode needs libftdi1 1.5 or later, but the ") + file +
                       " found lacks " + missing +
                       ". Update libftdi1-2, or open the adapter as a serial port instead: trovik-cli ports lists it.";
        ::dlclose(library);
    }
    return loaded;
}

// libftdi1 itself, one call for each of FtdiLibrary's.
class LibFtdi : public FtdiLibrary {
public:
    // f_ is declared before context_, so it is set first and newContext can be called through it;
    // context_ may still be null, and then OpenDevice returns -100 and ErrorString gives a fixed
    // text.
    explicit LibFtdi(const LibFtdiCalls& calls) : f_(calls), context_(f_.newContext()) {
        // Give the serial driver the adapter back when the port is closed.
        if (context_) context_->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    }
    ~LibFtdi() override {
        if (context_) f_.freeContext(context_);
    }
    LibFtdi(const LibFtdi&) = delete;
    LibFtdi& operator=(const LibFtdi&) = delete;

    int OpenDevice(int vendor, int product, const char* serial, unsigned index) override {
        if (!context_) return -100;
        return f_.openDevice(context_, vendor, product, nullptr, serial, index);
    }
    int SetLatencyTimer(unsigned char milliseconds) override { return f_.setLatencyTimer(context_, milliseconds); }
    int SetBaudRate(int baud) override { return f_.setBaudRate(context_, baud); }
    int SetBitMode(unsigned char outputs, unsigned char mode) override {
        return f_.setBitMode(context_, outputs, mode);
    }
    int PurgeBuffers() override { return f_.purgeBuffers(context_); }
    // Returns the count read, or the write's negative result if the write failed; both transfers
    // are waited on before either result is checked, so neither is still using its buffer on
    // return.
    int Exchange(const std::uint8_t* out, std::uint8_t* in, int size) override {
        // The read goes in first, so that the adapter always has room for
        // the pins it samples and never stops clocking the bytes out.
        ftdi_transfer_control* read = f_.readSubmit(context_, in, size);
        if (!read) return -1;
        ftdi_transfer_control* write = f_.writeSubmit(context_, const_cast<std::uint8_t*>(out), size);
        if (!write) {
            // The read already submitted is cancelled so that it no longer fills in.
            f_.transferCancel(read, nullptr);
            return -1;
        }
        const int written = f_.transferDone(write);
        const int got = f_.transferDone(read);
        if (written < 0) return written;
        return got;
    }
    int CloseDevice() override { return f_.closeDevice(context_); }
    std::string ErrorString() override {
        const char* text = context_ ? f_.errorString(context_) : nullptr;
        // A null or empty error text falls back to the fixed message.
        return text && *text ? text : "libftdi could not start (no USB access)";
    }

private:
    // The table is copied in and kept for the object's life.
    const LibFtdiCalls f_;
    ftdi_context* context_;
};

// The name is parsed first, so a bad name gets its own error even when the library failed to load.
PortOpenResult OpenThrough(const LoadedLibFtdi& loaded, const std::string& name) {
    std::string error;
    const std::optional<FtdiPortName> selected = ParseFtdiPortName(name, error);
    if (!selected) return {nullptr, error, {}};
    if (!loaded.error.empty()) return {nullptr, "The port " + name + " cannot be opened. " + loaded.error, {}};
    return OpenFtdiBitBangPort(std::make_unique<LibFtdi>(loaded.calls), *selected, name);
}

}  // namespace

bool FtdiFastModeBuilt() { return true; }

PortOpenResult OpenFtdiPort(const std::string& name) {
    // Initialized on the first call only, in a thread-safe way; a failed load is kept and returned
    // again without a retry.
    static const LoadedLibFtdi loaded = LoadLibFtdi(kLibFtdiFile);
    return OpenThrough(loaded, name);
}

// Loads the given file on every call, with nothing cached.
PortOpenResult OpenFtdiPortThrough(const std::string& name, const char* libraryFile) {
    return OpenThrough(LoadLibFtdi(libraryFile), name);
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

PortOpenResult OpenFtdiPortThrough(const std::string& name, const char*) { return OpenFtdiPort(name); }

#endif

}  // namespace trovik
