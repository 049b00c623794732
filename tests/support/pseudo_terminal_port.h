#pragma once

#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <pty.h>
#include <unistd.h>
#endif

namespace trovik::testing {

// A serial port that opens and keeps its settings like any other but has
// no modem lines, so every line operation on it fails: a pseudo-terminal.
// On Windows, the COM port that scripts/wine-session.sh maps to one and
// names in TROVIK_TEST_PTY_PORT; elsewhere there is none.
class PseudoTerminalPort {
public:
    PseudoTerminalPort() {
#ifdef _WIN32
        if (const char* name = std::getenv("TROVIK_TEST_PTY_PORT")) name_ = name;
#else
        char name[128] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) name_ = name;
#endif
    }
    ~PseudoTerminalPort() {
#ifndef _WIN32
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
#endif
    }
    PseudoTerminalPort(const PseudoTerminalPort&) = delete;
    PseudoTerminalPort& operator=(const PseudoTerminalPort&) = delete;

    bool Available() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }
#ifndef _WIN32
    int Terminal() const { return slave_; }
#endif

    static constexpr const char* kMissing =
        "no pseudo-terminal port: on Windows it is the COM port that scripts/wine-session.sh maps to one";

private:
    std::string name_;
#ifndef _WIN32
    int master_ = -1;
    int slave_ = -1;
#endif
};

}  // namespace trovik::testing
