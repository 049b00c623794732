#pragma once

#include <string>
#include <vector>

namespace trovik {

// Whether standard error goes to a terminal, where progress lines belong:
// on Windows a console that takes their escape sequences.
bool StandardErrorIsTerminal();

// The program's arguments after its own name, in UTF-8. On Windows they
// come from the wide command line, so no name is lost to the system's
// code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// A window program on Windows starts with no standard output unless it
// was redirected; this gives it the console of the program that started
// it, if any, for a few lines of text (--help). Elsewhere it does nothing.
void UseStartersConsole();

// While it lives, the console shows the program's UTF-8 output as it is
// and takes the escape sequences of progress lines; afterwards it is as it
// was. Only Windows needs this.
class ConsoleSession {
public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

private:
    unsigned restoreCodePage_ = 0;
    unsigned long restoreErrorMode_ = 0;
    bool errorModeChanged_ = false;
};

}  // namespace trovik
