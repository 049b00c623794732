#pragma once

#include <string>

#include "programmer/serial_port.h"

namespace trovik {

// Whether this build has the FTDI fast mode (it needs libftdi1).
bool FtdiFastModeBuilt();

// Opens an "ftdi:" port name: the FT232R it names, in synchronous bit-bang
// mode through libftdi1, which is loaded then and not before. A build
// without the fast mode, or a machine without libftdi1, says so.
PortOpenResult OpenFtdiPort(const std::string& name);

// The same through the libftdi1 that dlopen finds as `libraryFile`, for
// what a missing or an older library gives.
PortOpenResult OpenFtdiPortThrough(const std::string& name, const char* libraryFile);

}  // namespace trovik
