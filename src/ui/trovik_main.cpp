// The window's executable: the framework runs the application object.

#include <iostream>

#include "framework/afxwin.h"
#include "platform/terminal.h"
#include "ui/command_line.h"

int main(int argc, char* argv[]) {
    if (const auto answer = CommandLineAnswer(trovik::CommandLineArguments(argc, argv))) {
        trovik::UseStartersConsole();
        std::cout << *answer << std::flush;
        return std::cout ? 0 : 1;
    }
    return AfxWinMain(argc, argv);
}
