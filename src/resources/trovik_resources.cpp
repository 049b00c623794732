// The resource script of the program, as tables.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "resources/resource.h"
#include "resources/resource_data.h"
#include "settings/tracker_settings.h"

namespace trovik::resources {
namespace {

using K = ControlKind;

// kVisible is the only thing that makes a control start shown; Configuration 1's boxes add kShown,
// while Configuration 2's use the box styles alone and so start hidden.
constexpr std::uint32_t kShown = kVisible;
constexpr std::uint32_t kLabel = kVisible | kGroup;  // static texts start a group
// No kVisible here on purpose: the same style serves the hidden Configuration 2 boxes.
constexpr std::uint32_t kBox = kTabStop;             // an edit box or list, created hidden
// Edit boxes for numbers: a tab stop that takes only digits from the keyboard.
constexpr std::uint32_t kNumberBox = kTabStop | kDigitsOnly;
// Used for callsigns and paths, whose letters are turned into capitals as they are typed.
constexpr std::uint32_t kCapitalsBox = kTabStop | kUpperCase;

// Dialog 102: both configurations lie on top of each other; Configuration
// 2's controls start hidden.
constexpr DialogControl kMainDialogControls[] = {
    {IDC_ICON_CODE1, K::Edit, "", 252, 17, 13, 12, kShown | kBox},
    {IDC_AUTO_INTERVAL1, K::Edit, "", 49, 83, 22, 12, kShown | kNumberBox},
    {IDC_MANUAL_INTERVAL1, K::Edit, "", 130, 83, 22, 12, kShown | kNumberBox},
    {IDC_STATIC, K::Static, "Callsign", 15, 19, 29, 8, kLabel},
    {IDC_CALLSIGN1, K::Edit, "", 15, 28, 36, 12, kShown | kCapitalsBox},
    {IDC_SSID1, K::Edit, "", 62, 28, 12, 12, kShown | kNumberBox},
    {IDC_PATH1, K::Edit, "", 84, 29, 76, 12, kShown | kCapitalsBox},
    {IDOK, K::DefaultPushButton, "Program PIC", 9, 204, 60, 18, kShown | kTabStop},
    {IDCANCEL, K::PushButton, "Quit", 229, 204, 60, 18, kShown | kTabStop},
    {IDC_STATIC, K::Static, "SSID", 58, 19, 17, 8, kLabel},
    {IDC_STATIC, K::Static, "Path:", 87, 19, 17, 8, kLabel},
    {IDC_STATIC, K::Static, "Delay Between Auto Transmissions", 27, 64, 74, 18, kLabel | kCentered},
    {IDC_STATIC, K::Static, "Delay Between Manual Transmissions", 108, 64, 74, 18, kLabel | kCentered},
    {IDC_STATIC, K::Static, "Secs", 76, 85, 19, 12, kLabel},
    {IDC_STATIC, K::Static, "Secs", 157, 85, 19, 12, kLabel},
    {IDC_STATIC, K::Static, "Above timings will be rounded to the nearest 10 secs.", 17, 99, 162, 8,
     kLabel | kCentered},
    {IDC_STATIC, K::Static, "Quiet Time: (Secs)", 199, 68, 38, 21, kLabel | kCentered},
    {IDC_QUIET_TIME1, K::Edit, "", 239, 69, 15, 12, kShown | kNumberBox},
    {IDC_STATIC, K::Static, "Slow Speed Factor:", 194, 90, 38, 16, kLabel | kCentered},
    {IDC_SLOW_SPEED1, K::Edit, "", 237, 92, 19, 12, kShown | kNumberBox},
    {IDC_STATIC, K::Static, "Icon Number:", 189, 18, 59, 10, kLabel | kCentered},
    {IDC_ALT_ICON_TABLE1, K::AutoCheckBox, "Use Alt Icon Table", 197, 34, 69, 9, kShown | kTabStop | kLeftText},
    {IDC_STATIC, K::Static, "Beacon Text (50 Characters Max)", 25, 127, 108, 10, kLabel},
    {IDC_BEACON_TEXT1, K::Edit, "", 13, 137, 167, 12, kShown | kBox},
    {IDC_STATIC, K::Static, "Beacon Every", 21, 155, 45, 9, kLabel},
    {IDC_BEACON_EVERY1, K::Edit, "", 68, 154, 16, 12, kShown | kNumberBox},
    {IDC_STATIC, K::Static, "Transmissions", 89, 155, 66, 9, kLabel},
    {IDC_STATIC, K::Static, "Auto TXDelay (ms.):", 16, 189, 68, 10, kLabel},
    {IDC_STATIC, K::Static, "Manual TXDelay (ms.):", 115, 190, 76, 10, kLabel},
    {IDC_MANUAL_TXDELAY, K::Edit, "", 193, 188, 19, 12, kShown | kNumberBox},
    {IDC_AUTO_TXDELAY, K::Edit, "", 85, 187, 19, 12, kShown | kNumberBox},
    {IDC_CALLSIGN2, K::Edit, "", 15, 28, 36, 12, kCapitalsBox},
    {IDC_SSID2, K::Edit, "", 62, 28, 12, 12, kNumberBox},
    {IDC_PATH2, K::Edit, "", 85, 29, 75, 12, kCapitalsBox},
    {IDC_AUTO_INTERVAL2, K::Edit, "", 49, 83, 22, 12, kNumberBox},
    {IDC_MANUAL_INTERVAL2, K::Edit, "", 130, 83, 22, 12, kNumberBox},
    {IDC_QUIET_TIME2, K::Edit, "", 240, 69, 15, 12, kNumberBox},
    {IDC_SLOW_SPEED2, K::Edit, "", 237, 92, 19, 12, kNumberBox},
    {IDC_ICON_CODE2, K::Edit, "", 252, 17, 13, 12, kBox},
    {IDC_ALT_ICON_TABLE2, K::AutoCheckBox, "Use Alt Icon Table", 197, 34, 69, 9, kTabStop | kLeftText},
    {IDC_BEACON_TEXT2, K::Edit, "", 13, 137, 167, 12, kBox},
    {IDC_BEACON_EVERY2, K::Edit, "", 68, 154, 16, 12, kNumberBox},
    {IDC_STATIC, K::Static, "Com Port", 254, 172, 35, 8, kLabel},
    {IDC_CONFIGURATION1, K::AutoRadioButton, "Configuration 1", 49, 172, 63, 11, kShown | kGroup},
    {IDC_CONFIGURATION2, K::AutoRadioButton, "Configuration 2", 122, 172, 64, 11, kShown},
    {IDC_MESSAGE_BITS1, K::DropDownList, "", 207, 138, 58, 87, kShown | kTabStop},
    {IDC_STATIC, K::Static, "Message Bits:", 215, 126, 44, 8, kLabel},
    {IDC_MESSAGE_BITS2, K::DropDownList, "", 208, 138, 58, 85, kTabStop},
    {IDC_STATIC, K::GroupBox, "Identification", 7, 7, 282, 43, kShown},
    {IDC_STATIC, K::GroupBox, "Timing Parameters", 7, 51, 282, 61, kShown},
    {IDC_STATIC, K::GroupBox, "Beacon and Message", 7, 116, 282, 55, kShown},
    {IDC_COM_PORT, K::DropDownList, "", 248, 182, 41, 44, kShown | kTabStop | kSorted},
    {IDC_CREATE_HEX_FILE, K::PushButton, "Create Hex File", 119, 204, 60, 18, kShown | kTabStop},
};

// Shared by the About box and the LegalCopyright version string, so that both always say the same.
constexpr std::string_view kMakersNotice = "Copyright (C) the Trovik developers";

// The version and licence lines use kNoPrefix so that an '&' in them is shown as typed; the OK
// button starts its own group.
constexpr DialogControl kAboutControls[] = {
    {IDC_STATIC, K::Static, "Trovik ver 1.0", 40, 10, 119, 8, kLabel | kNoPrefix},
    {IDC_STATIC, K::Static, kMakersNotice, 40, 25, 119, 8, kLabel},
    {IDC_STATIC, K::Static, "Licence: GPL-3.0-or-later", 40, 40, 119, 8, kLabel | kNoPrefix},
    {IDOK, K::DefaultPushButton, "OK", 178, 7, 32, 14, kShown | kTabStop | kGroup},
};

// FindDialogTemplate searches this table by id; the sizes are the client area in dialog units.
constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About Trovik", 217, 55, "MS Sans Serif", 8, kAboutControls},
    {IDD_TROVIK_DIALOG, "Trovik  APRS Configuration", 299, 229, "MS Sans Serif", 8, kMainDialogControls},
};

// Dialog 102's lists, in the order the entries are added.
constexpr DialogInitEntry kMainDialogInit[] = {
    {IDC_MESSAGE_BITS1, kMessageListEntries[0]}, {IDC_MESSAGE_BITS1, kMessageListEntries[1]},
    {IDC_MESSAGE_BITS1, kMessageListEntries[2]}, {IDC_MESSAGE_BITS1, kMessageListEntries[3]},
    {IDC_MESSAGE_BITS1, kMessageListEntries[4]}, {IDC_MESSAGE_BITS1, kMessageListEntries[5]},
    {IDC_MESSAGE_BITS1, kMessageListEntries[6]}, {IDC_MESSAGE_BITS1, kMessageListEntries[7]},
    {IDC_MESSAGE_BITS2, kMessageListEntries[0]}, {IDC_MESSAGE_BITS2, kMessageListEntries[1]},
    {IDC_MESSAGE_BITS2, kMessageListEntries[2]}, {IDC_MESSAGE_BITS2, kMessageListEntries[3]},
    {IDC_MESSAGE_BITS2, kMessageListEntries[4]}, {IDC_MESSAGE_BITS2, kMessageListEntries[5]},
    {IDC_MESSAGE_BITS2, kMessageListEntries[6]}, {IDC_MESSAGE_BITS2, kMessageListEntries[7]},
    {IDC_COM_PORT, kComPortNames[0]}, {IDC_COM_PORT, kComPortNames[1]}, {IDC_COM_PORT, kComPortNames[2]},
    {IDC_COM_PORT, kComPortNames[3]}, {IDC_COM_PORT, kComPortNames[4]}, {IDC_COM_PORT, kComPortNames[5]},
    {IDC_COM_PORT, kComPortNames[6]}, {IDC_COM_PORT, kComPortNames[7]},
};

// One entry of the string table, searched by id in LoadResourceString.
struct StringEntry {
    int id;
    std::string_view text;
};
// The text after the tab in each menu string names the same key that kMainDialogAccelerators binds
// to that item's command, e.g. Ctrl+R for IDM_READPIC.
constexpr StringEntry kStrings[] = {
    {IDS_ABOUTBOX, "&About Trovik..."},
    {IDS_READPIC, "&Read PIC\tCtrl+R"},
    {IDS_OPEN, "&Open...\tCtrl+O"},
    {IDS_SAVE, "&Save Settings...\tCtrl+S"},
};

// Dialog 102's keys.
constexpr Accelerator kMainDialogAccelerators[] = {
    {'R', true, IDM_READPIC},
    {'O', true, IDM_OPEN},
    {'S', true, IDM_SAVE},
};

// Icon 128, drawn by hand: "Pic" in bright green on red, and a lone P at
// 16 x 16. 'd' is the dark red rim.
constexpr IconPaletteEntry kIconPalette[] = {
    {'r', 0xFF0000},
    {'g', 0x00FF00},
    {'d', 0x800000},
};

// 32 rows of 32 characters; any character that is not a palette key, and any missing row or
// column, becomes a transparent pixel in ImagePixels.
constexpr std::string_view kIcon32[] = {
    "dddddddddddddddddddddddddddddddd",
    "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
    "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
    "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
    "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
    "drgggggggggrrrrrrrrrrrrrrrrrrrrd",
    "drgggggggggggrrrrrrrrrrrrrrrrrrd",
    "drggggggggggggrrrrrrrrrrrrrrrrrd",
    "drgggrrrrrrrggrrgggrrrrrrrrrrrrd",
    "drgggrrrrrrrggrrgggrrrrrrrrrrrrd",
    "drgggrrrrrrrggrrgggrrrrrrrrrrrrd",
    "drgggrrrrrrrggrrrrrrrrrrrrrrrrrd",
    "drgggrrrrrrrggrrrrrrrrrrrrrrrrrd",
    "drgggrrrrrrrggrggggrrrrggggggrrd",
    "drgggrrrrrrrggrggggrrgggggggggrd",
    "drggggggggggggrrgggrrgggggggggrd",
    "drgggggggggggrrrgggrggggrrrrggrd",
    "drgggggggggrrrrrgggrggggrrrrrrrd",
    "drgggrrrrrrrrrrrgggrgggrrrrrrrrd",
    "drgggrrrrrrrrrrrgggrgggrrrrrrrrd",
    "drgggrrrrrrrrrrrgggrgggrrrrrrrrd",
    "drgggrrrrrrrrrrrgggrgggrrrrrrrrd",
    "drgggrrrrrrrrrrrgggrggggrrrrrrrd",
    "drgggrrrrrrrrrrrgggrggggrrrrggrd",
    "drgggrrrrrrrrrrrgggrrgggggggggrd",
    "drgggrrrrrrrrrrrgggrrgggggggggrd",
    "dggggggrrrrrrrrgggggrrrggggggrrd",
    "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
    "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
    "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
    "drrrrrrrrrrrrrrrrrrrrrrrrrrrrrrd",
    "dddddddddddddddddddddddddddddddd",
};

// The 16 x 16 image, with the same palette and the same rim.
constexpr std::string_view kIcon16[] = {
    "dddddddddddddddd",
    "drrrrrrrrrrrrrrd",
    "drrrgggggggrrrrd",
    "drrrgggggggggrrd",
    "drrrgggrrrrggrrd",
    "drrrgggrrrrggrrd",
    "drrrgggrrrrggrrd",
    "drrrgggrrrrggrrd",
    "drrrgggggggggrrd",
    "drrrgggggggrrrrd",
    "drrrgggrrrrrrrrd",
    "drrrgggrrrrrrrrd",
    "drrrgggrrrrrrrrd",
    "drrrgggrrrrrrrrd",
    "drrrrrrrrrrrrrrd",
    "dddddddddddddddd",
};

// Largest first, as IconResource asks; DrawIcon relies on that order only when it falls back to
// the front image.
constexpr IconImage kMainIconImages[] = {{32, kIcon32}, {16, kIcon16}};
// FindIcon finds this icon only by IDR_MAINFRAME (128).
constexpr IconResource kIcons[] = {{IDR_MAINFRAME, kIconPalette, kMainIconImages}};

// Empty values are kept as entries with an empty string, not left out.
constexpr VersionString kVersionStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "Trovik MFC Application"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "Trovik"},
    {"LegalCopyright", kMakersNotice},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Trovik.EXE"},
    {"ProductName", "Trovik Application"},
    {"ProductVersion", "1, 0, 0, 1"},
};

// The numeric file and product versions match the "1, 0, 0, 1" strings above; a change to one must
// be made to the other.
constexpr VersionInfo kVersionInfo = {{1, 0, 0, 1}, {1, 0, 0, 1}, "040904B0", kVersionStrings};

}  // namespace

namespace {

// The entry of a resource table with the given id, or null.
template <class Table>
auto FindById(const Table& table, int id) -> decltype(&*std::begin(table)) {
    // A linear scan that returns the first entry with the id; the pointer points into a constant
    // table, so it stays valid for as long as the program runs.
    for (const auto& entry : table)
        if (entry.id == id) return &entry;
    return nullptr;
}

}  // namespace

// Null for any id but IDD_ABOUTBOX (100) and IDD_TROVIK_DIALOG (102).
const DialogTemplate* FindDialogTemplate(int id) { return FindById(kDialogs, id); }

std::span<const DialogInitEntry> FindDialogInit(int dialogId) {
    // Only the main dialog has list contents; the About box gets an empty span.
    if (dialogId == IDD_TROVIK_DIALOG) return kMainDialogInit;
    return {};
}

std::span<const Accelerator> FindAccelerators(int dialogId) {
    // Only the main dialog has keys; any other id gets an empty span.
    if (dialogId == IDD_TROVIK_DIALOG) return kMainDialogAccelerators;
    return {};
}

std::string_view LoadResourceString(int id) {
    const StringEntry* entry = FindById(kStrings, id);
    // An id the table lacks gives an empty view, which a caller cannot tell from an empty string.
    return entry != nullptr ? entry->text : std::string_view();
}

// Null for every id but IDR_MAINFRAME.
const IconResource* FindIcon(int id) { return FindById(kIcons, id); }

namespace {

// An image's pixels as 0xAARRGGBB.
std::vector<std::uint32_t> ImagePixels(const IconResource& icon, const IconImage& image) {
    // Every pixel starts as 0, fully transparent, so unmatched keys and short rows need no extra
    // step.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.size * image.size), 0);
    // Both bounds are checked, so a table with fewer rows or shorter rows than image.size is read
    // without going past its end.
    for (int y = 0; y < image.size && y < static_cast<int>(image.rows.size()); ++y) {
        const std::string_view row = image.rows[static_cast<std::size_t>(y)];
        // Each pixel looks its character up in the palette; with duplicate keys the last match
        // would win. A found colour is made fully opaque.
        for (int x = 0; x < image.size && x < static_cast<int>(row.size()); ++x)
            for (const IconPaletteEntry& colour : icon.palette)
                if (colour.key == row[static_cast<std::size_t>(x)])
                    pixels[static_cast<std::size_t>(y * image.size + x)] = 0xFF000000u | colour.rgb;
    }
    return pixels;
}

}  // namespace

std::vector<std::uint32_t> DrawIcon(const IconResource& icon, int size) {
    // No image, or a size of zero or less, gives an empty vector rather than a picture.
    if (icon.images.empty() || size <= 0) return {};
    const IconImage* whole = nullptr;
    const IconImage* larger = nullptr;
    for (const IconImage& image : icon.images) {
        // whole is the largest image whose size divides the asked size; larger is the smallest
        // image bigger than it. For 64 both images divide, and 32 wins; for 48 only 16 divides;
        // for 24 neither divides and larger is 32; for 8 larger is 16.
        if (size % image.size == 0 && (whole == nullptr || image.size > whole->size)) whole = &image;
        if (image.size > size && (larger == nullptr || image.size < larger->size)) larger = &image;
    }
    // When no image divides the size and none is bigger, e.g. 40, the front (largest) image is
    // used, and the averaging below then spreads each source pixel over more than one output
    // pixel.
    const IconImage& source = whole != nullptr ? *whole : larger != nullptr ? *larger : icon.images.front();
    const std::vector<std::uint32_t> from = ImagePixels(icon, source);
    // The output starts transparent, like the image pixels.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size * size), 0);
    if (whole != nullptr) {
        // Each output pixel copies one source pixel: for 64 from 32, factor 2, output (x 7, y 5)
        // takes source (x 3, y 2).
        const int factor = size / source.size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                out[static_cast<std::size_t>(y * size + x)] =
                    from[static_cast<std::size_t>((y / factor) * source.size + x / factor)];
        return out;
    }
    // For 24 from 32 the scale is 1.333, so each output pixel spans a third more than one source
    // pixel.
    const double scale = static_cast<double>(source.size) / size;  // source pixels an output pixel spans
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The colours weighted by how much of the pixel each covers and
            // by how opaque it is, so that a transparent edge adds no colour.
            double weight = 0, alpha = 0, red = 0, green = 0, blue = 0;
            // The output pixel's edges in source coordinates: for 24 from 32, x 1 spans 1.333 to
            // 2.667.
            const double top = y * scale, bottom = (y + 1) * scale, left = x * scale, right = (x + 1) * scale;
            // Starts at the source pixel holding the top edge and stops at the bottom edge or the
            // image's own edge, whichever comes first.
            for (int sy = static_cast<int>(top); sy < source.size && sy < bottom; ++sy)
                for (int sx = static_cast<int>(left); sx < source.size && sx < right; ++sx) {
                    // The area of the overlap between this source pixel and the output pixel; in
                    // the example, sx 1 covers 0.667 and sx 2 covers 0.667.
                    const double w = (std::min<double>(bottom, sy + 1) - std::max<double>(top, sy)) *
                                     (std::min<double>(right, sx + 1) - std::max<double>(left, sx));
                    const std::uint32_t p = from[static_cast<std::size_t>(sy * source.size + sx)];
                    // Colours are summed weighted by opacity as well as area, so transparent
                    // pixels add no colour to the mean.
                    const double a = (p >> 24) / 255.0;
                    weight += w;
                    alpha += w * a;
                    red += w * a * ((p >> 16) & 0xFF);
                    green += w * a * ((p >> 8) & 0xFF);
                    blue += w * a * (p & 0xFF);
                }
            // An area that is wholly transparent leaves the output pixel at 0.
            if (alpha <= 0) continue;
            // Rounds to the nearest whole channel value, clamped to 0 to 255.
            auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
            // Alpha is the area-weighted mean opacity, and each colour is divided by the summed
            // alpha to undo the weighting: an area half opaque red and half transparent gives
            // alpha 128 (127.5 rounded) and red 255.
            out[static_cast<std::size_t>(y * size + x)] = channel(255 * alpha / weight) << 24 |
                                                          channel(red / alpha) << 16 | channel(green / alpha) << 8 |
                                                          channel(blue / alpha);
        }
    // Pixels run row by row, the top row first, size times size in all.
    return out;
}

// A reference to a constant table, valid for the whole run of the program.
const VersionInfo& GetVersionInfo() { return kVersionInfo; }

}  // namespace trovik::resources
