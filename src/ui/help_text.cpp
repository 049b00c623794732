/*
 * Builds the F1 help as one string: fixed paragraphs on files, buttons and keys, with the
 * template, output name and folder spliced in, then one line per box taken from two tables. Each
 * box line takes its label from its table entry. Its explanation comes from the entry's own window
 * text, or else from the settings field description for its FieldId. The caller's port summary
 * closes the text, after the shared boxes.
 */
#include "ui/help_text.h"

#include "image/hex_export.h"
#include "image/hex_image.h"
#include "settings/settings_fields.h"

namespace {

using trovik::FieldId;

// One line of the box list; `id` supplies the explanation only when `windowText` is null.
struct HelpLine {
    FieldId id;
    const char* label;      // as the window shows it
    const char* windowText;  // the window's own words where the settings file's do not fit
};

// The boxes in the window's order.
constexpr HelpLine kConfigurationLines[] = {
    {FieldId::Callsign, "Callsign", nullptr},
    {FieldId::Ssid, "SSID", nullptr},
    {FieldId::Path, "Path", nullptr},
    {FieldId::IconCode, "Icon Number", nullptr},
    {FieldId::UseAltIconTable, "Use Alt Icon Table", "Checked: take the symbol from the alternate symbol table"},
    {FieldId::AutoIntervalSecs, "Delay Between Auto Transmissions", nullptr},
    {FieldId::ManualIntervalSecs, "Delay Between Manual Transmissions", nullptr},
    {FieldId::QuietTimeSecs, "Quiet Time", nullptr},
    {FieldId::SlowSpeedFactor, "Slow Speed Factor", nullptr},
    {FieldId::BeaconText, "Beacon Text", nullptr},
    {FieldId::BeaconEvery, "Beacon Every ... Transmissions", nullptr},
    {FieldId::MessageCode, "Message Bits", "The Mic-E message the tracker sends"},
};

// Boxes that are not per configuration, listed after the per-configuration ones under their own
// heading.
constexpr HelpLine kSharedLines[] = {
    {FieldId::AutoTxDelayMs, "Auto TXDelay (ms.)", nullptr},
    {FieldId::ManualTxDelayMs, "Manual TXDelay (ms.)", nullptr},
};

// Appends each entry in [begin, end) as two spaces, the label, a colon, the explanation, a period
// and a newline. For example {Ssid, "SSID", nullptr} gives "  SSID: " + FieldDescription(Ssid) +
// ".\n". An empty range adds nothing.
void AddLines(std::string& text, const HelpLine* begin, const HelpLine* end) {
    for (const HelpLine* line = begin; line != end; ++line) {
        text += "  ";
        text += line->label;
        text += ": ";
        // Any non-null window text is used as it stands; only a null one falls back to the field
        // description.
        text += line->windowText != nullptr ? std::string(line->windowText)
                                          : std::string(trovik::FieldDescription(line->id));
        text += ".\n";
    }
}

}  // namespace

std::string ConfigHelpText(const std::string& folder, const std::string& templateInUse,
                           const std::string& portSummary) {
    // Held as std::string so that each + chain below has a std::string operand next to its string
    // literals.
    const std::string templateName = trovik::kTemplateFileName;
    const std::string outputName = trovik::kOutputFileName;
    // On the template line, an empty `templateInUse` means the start folder's file, shown as
    // "<name> in <folder>"; any other value is shown exactly as the caller gave it.
    std::string text =
        "Trovik writes the settings of an APRS tracker into its PIC16 firmware.\n"
        "\n"
        "The window holds two configurations. The radio buttons \"Configuration 1\" and\n"
        "\"Configuration 2\" choose which one you see; both always go into the firmware.\n"
        "Every start begins with the defaults; nothing is saved unless you save it.\n"
        "\n"
        "Files\n"
        "  Template: " + (templateInUse.empty() ? templateName + " in " + folder : templateInUse) +
        ", read by both buttons.\n"
        "  Without " + templateName + " in the start folder, choose an image with Open... to use\n"
        "  as the template, or Read PIC: the tracker's own firmware then serves as one.\n"
        "  Output: \"Create Hex File\" writes " + outputName + " in " + folder + ",\n"
        "  replacing an earlier one.\n"
        "  Backup: before \"Program PIC\" changes the chip, what it held is saved as\n"
        "  TROVIK-BACKUP-<date>-<time>.HEX in the same folder (never over an earlier\n"
        "  file); \"trovik-cli program --image FILE\" puts it back.\n"
        "\n"
        "Buttons and keys\n"
        "  Program PIC (Enter): programs and verifies the chip through the port chosen\n"
        "  under \"Com Port\", then programs its configuration word. Stop, or closing\n"
        "  the window, stops a run safely: the chip leaves program mode first.\n"
        "  Create Hex File: writes the patched firmware to " + outputName + ".\n"
        "  Quit (Escape, Alt+F4): ends the program.\n"
        "  F1: this help. Right click on the window's background, or Alt+Space, opens\n"
        "  the menu:\n"
        "    Read PIC (Ctrl+R): reads the tracker's chip through the chosen port into\n"
        "      both configurations, and keeps the image read as TROVIK-READ-<date>-\n"
        "      <time>.HEX in the same folder. Nothing is written to the chip.\n"
        "    Open... (Ctrl+O): shows the settings of a settings file (.toml) or an\n"
        "      image (OUTPUT.HEX, a read image, a backup).\n"
        "    Save Settings... (Ctrl+S): checks every box as Create Hex File does and\n"
        "      saves the settings as a file that trovik-cli and Open... read.\n"
        "    About Trovik...\n"
        "  Both buttons first check every box of both configurations and stop at the\n"
        "  first wrong one; a box of the hidden configuration takes the focus when you\n"
        "  show that configuration.\n"
        "\n"
        "Each configuration\n";
    // The per-configuration boxes are listed once, since both configurations have the same boxes.
    AddLines(text, std::begin(kConfigurationLines), std::end(kConfigurationLines));
    text += "\nShared by both configurations\n";
    AddLines(text, std::begin(kSharedLines), std::end(kSharedLines));
    // `portSummary` is followed directly by the next sentence, so it should be whole sentences
    // ending in a period, as PortSummary's results are.
    text += "  Com Port: the serial port of the programming adapter. " + portSummary +
            " After them the list shows this machine's other serial ports, USB adapters\n"
            "  among them, as they are when the list drops down.\n";
    return text;
}
