#pragma once

#include <optional>
#include <string>
#include <vector>

// The window's own options, --help and --version, answered before the
// window's toolkit starts so that they need no display: the text to print
// when the arguments (after the program's name) ask for one of them;
// nullopt when the window is to open. Any other argument is the toolkit's.
std::optional<std::string> CommandLineAnswer(const std::vector<std::string>& args);
