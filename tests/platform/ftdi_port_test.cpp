#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <gtest/gtest.h>

#include "platform/ftdi_port.h"

namespace trovik {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Without libftdi1, or with one that lacks a call the fast mode makes, an
// ftdi: port fails to open with what to install; a bad name is still told
// as such first.
TEST(FtdiPort, AMissingOrOlderLibftdiSaysWhatToDo) {
    if (!FtdiFastModeBuilt()) GTEST_SKIP() << "this build has no FTDI fast mode";
    struct Case {
        const char* port;
        const char* library;
        const char* says;
    };
    for (const Case& c : {Case{"ftdi:A50285BI", "libftdi1-not-installed.so.2", "sudo apt install libftdi1-2"},
                          Case{"ftdi:A50285BI", "libc.so.6", "lacks ftdi_new"},
                          Case{"ftdi:", "libftdi1-not-installed.so.2", "names no FTDI adapter"}}) {
        const PortOpenResult opened = OpenFtdiPortThrough(c.port, c.library);
        EXPECT_EQ(opened.port, nullptr) << c.library;
        EXPECT_TRUE(Contains(opened.error, c.says)) << opened.error;
        EXPECT_TRUE(Contains(opened.error, c.port)) << opened.error;
    }
}

#ifndef _WIN32
// The programs start without libftdi1: it is loaded by the first ftdi: port
// opened, and then reached (here it finds no such adapter).
TEST(FtdiPort, LibftdiIsLoadedByTheFirstFtdiPortOnly) {
    if (!FtdiFastModeBuilt()) GTEST_SKIP() << "this build has no FTDI fast mode";
    EXPECT_EQ(::dlopen("libftdi1.so.2", RTLD_NOW | RTLD_NOLOAD), nullptr) << "libftdi1 was loaded at start";
    const PortOpenResult opened = OpenFtdiPort("ftdi:TROVIKNOSUCH0");
    if (Contains(opened.error, "could not be loaded")) GTEST_SKIP() << "libftdi1 is not installed: " << opened.error;
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_TRUE(Contains(opened.error, "The FT232R adapter TROVIKNOSUCH0 (ftdi:TROVIKNOSUCH0) cannot be opened"))
        << opened.error;
    void* loaded = ::dlopen("libftdi1.so.2", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded) ::dlclose(loaded);
}
#endif

}  // namespace
}  // namespace trovik
