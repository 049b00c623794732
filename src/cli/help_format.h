#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace CLI { class App; }

namespace trovik::cli {

// Help is made for an 80-column terminal.
inline constexpr std::size_t kHelpWidth = 80;

// Text broken at blanks into lines of at most `width` characters (a word
// longer than that stands alone); a line break in the text is kept.
std::vector<std::string> WrapText(std::string_view text, std::size_t width);

// Gives the app, and the commands added to it afterwards, help that fits
// kHelpWidth: options' descriptions wrapped under their own column, the
// commands one line each, and "COMMAND" in the usage line.
void UseHelpFormat(CLI::App& app);

// The list of commands, one line each, as the top-level help has it.
std::string CommandList(const CLI::App& app);

// How a command can end, for the end of its help.
struct ExitCode {
    std::string_view code;     // "0", "128+"
    std::string_view meaning;  // "programmed and verified"
};
// "Exit codes:" and a line a code, the meanings wrapped under their column,
// then the code of a command stopped by a signal, which every command can
// end with and all word alike.
std::string ExitCodesText(const std::vector<ExitCode>& codes);

}  // namespace trovik::cli
