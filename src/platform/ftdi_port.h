#pragma once

#include <string>

#include "programmer/serial_port.h"

namespace trovik {

// Whether this build has the FTDI fast mode (it needs libftdi1).
bool FtdiFastModeBuilt();

// Opens an "ftdi:" port name: the FT232R it names, in synchronous bit-bang
// mode through libftdi1. A build without libftdi1 says so.
PortOpenResult OpenFtdiPort(const std::string& name);

}  // namespace trovik
