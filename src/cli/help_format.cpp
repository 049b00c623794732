#include "cli/help_format.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include <CLI/CLI.hpp>

namespace trovik::cli {
namespace {

// Characters as a terminal shows them: UTF-8 continuation bytes take no
// column.
std::size_t Columns(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// `text` wrapped to the columns right of `indent`; the first line goes on
// where `lead` (at most `indent` columns, else it stands on a line of its
// own) leaves off.
std::string Hanging(const std::string& lead, std::string_view text, std::size_t indent) {
    std::string out = lead;
    if (text.empty()) return out + "\n";
    if (Columns(lead) >= indent) out += "\n" + std::string(indent, ' ');
    else out += std::string(indent - Columns(lead), ' ');
    const std::vector<std::string> lines = WrapText(text, kHelpWidth - indent);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += std::string(indent, ' ');
        out += lines[i] + "\n";
    }
    return out;
}

// Options in a column wide enough for the longest ("--configuration-word
// HEX"); commands in a narrower one, so that each fits a line.
constexpr std::size_t kOptionColumn = 28;
constexpr std::size_t kCommandColumn = 12;

class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter() {
        column_width(kOptionColumn);
        label("SUBCOMMAND", "COMMAND");
    }

    std::string make_option(const CLI::Option* option, bool positional) const override {
        return Hanging("  " + make_option_name(option, positional) + make_option_opts(option),
                       make_option_desc(option), kOptionColumn);
    }

    std::string make_subcommand(const CLI::App* command) const override {
        return Hanging("  " + command->get_display_name(), command->get_description(), kCommandColumn);
    }

    std::string make_description(const CLI::App* app) const override {
        std::string out;
        for (const std::string& line : WrapText(app->get_description(), kHelpWidth)) out += line + "\n";
        return out;
    }

    std::string make_footer(const CLI::App* app) const override {
        std::string out;
        for (const std::string& line : WrapText(app->get_footer(), kHelpWidth)) out += line + "\n";
        return out;
    }
};

}  // namespace

std::vector<std::string> WrapText(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view paragraph = text.substr(start, end - start);
        start = end + 1;
        // A line that fits is kept as written, columns and all.
        if (Columns(paragraph) <= width) {
            lines.emplace_back(paragraph);
            continue;
        }
        // Leading blanks are an indent the wrapped lines keep.
        const std::size_t indent = std::min(paragraph.find_first_not_of(' '), paragraph.size());
        std::string line(paragraph.substr(0, indent));
        bool lineHasWord = false;
        std::istringstream words{std::string(paragraph.substr(indent))};
        for (std::string word; words >> word;) {
            if (lineHasWord && Columns(line) + 1 + Columns(word) > width) {
                lines.push_back(line);
                line = std::string(indent, ' ');
                lineHasWord = false;
            }
            line += (lineHasWord ? " " : "") + word;
            lineHasWord = true;
        }
        lines.push_back(line);
    }
    return lines;
}

void UseHelpFormat(CLI::App& app) { app.formatter(std::make_shared<HelpFormatter>()); }

std::string CommandList(const CLI::App& app) {
    std::string out;
    for (const CLI::App* command : app.get_subcommands({})) out += HelpFormatter().make_subcommand(command);
    return out;
}

std::string ExitCodesText(const std::vector<ExitCode>& codes) {
    std::string out = "Exit codes:\n";
    for (const ExitCode& code : codes) out += Hanging("  " + std::string(code.code), code.meaning, 8);
    return out + Hanging("  128+", "stopped: 128 + the signal's number, 130 for Ctrl-C", 8);
}

}  // namespace trovik::cli
