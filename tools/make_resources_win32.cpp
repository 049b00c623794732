// Writes the resources a Windows executable carries, from the program's
// resource tables, for the resource compiler:
//   make_resources_win32 OUTPUT_DIR
// OUTPUT_DIR/trovik.ico: icon 128 with its images in the 16 colours of
// Windows' standard palette; OUTPUT_DIR/trovik_resources.rc: that icon, the
// string table and the version information.
//
// It runs on the build machine, so it uses nothing but the standard
// library and the tables.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "resources/resource_data.h"

namespace {

namespace rs = trovik::resources;

// The 16 colours every Windows display has, in their usual order.
constexpr std::uint32_t kStandardPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The palette index of a pixel's key, or -1 for a pixel the drawing leaves
// out (transparent).
int PaletteIndex(const rs::IconResource& icon, char key, bool& ok) {
    for (const rs::IconPaletteEntry& colour : icon.palette) {
        if (colour.key != key) continue;
        for (int i = 0; i < 16; ++i)
            if (kStandardPalette[i] == colour.rgb) return i;
        std::fprintf(stderr, "make_resources_win32: colour %06X is not one of the 16 standard colours\n",
                     static_cast<unsigned>(colour.rgb));
        ok = false;
        return 0;
    }
    return -1;
}

// One image as an icon file holds it: a 4-bit bitmap, bottom row first,
// with its transparency mask below it.
std::vector<std::uint8_t> IconBitmap(const rs::IconResource& icon, const rs::IconImage& image, bool& ok) {
    const int size = image.size;
    const int colourRow = ((size * 4 + 31) / 32) * 4;
    const int maskRow = ((size + 31) / 32) * 4;
    std::vector<std::uint8_t> out;
    Put32(out, 40);  // BITMAPINFOHEADER
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size * 2));  // the colours and the mask
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>((colourRow + maskRow) * size));
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (std::uint32_t rgb : kStandardPalette) {
        out.push_back(static_cast<std::uint8_t>(rgb & 0xFF));
        out.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
        out.push_back(0);
    }
    std::vector<std::vector<int>> pixels(static_cast<std::size_t>(size), std::vector<int>(static_cast<std::size_t>(size), -1));
    for (int y = 0; y < size && y < static_cast<int>(image.rows.size()); ++y) {
        const std::string_view row = image.rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < size && x < static_cast<int>(row.size()); ++x)
            pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                PaletteIndex(icon, row[static_cast<std::size_t>(x)], ok);
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(colourRow), 0);
        for (int x = 0; x < size; ++x) {
            const int index = std::max(pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], 0);
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(maskRow), 0);
        for (int x = 0; x < size; ++x)
            if (pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] < 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<std::uint8_t> IconFile(const rs::IconResource& icon, bool& ok) {
    std::vector<std::vector<std::uint8_t>> bitmaps;
    for (const rs::IconImage& image : icon.images) bitmaps.push_back(IconBitmap(icon, image, ok));
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // an icon
    Put16(out, static_cast<unsigned>(bitmaps.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * bitmaps.size());
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const int size = icon.images[i].size;
        out.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        out.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        out.push_back(16);  // colours
        out.push_back(0);
        Put16(out, 1);  // planes
        Put16(out, 4);  // bits per pixel
        Put32(out, static_cast<std::uint32_t>(bitmaps[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(bitmaps[i].size());
    }
    for (const auto& bitmap : bitmaps) out.insert(out.end(), bitmap.begin(), bitmap.end());
    return out;
}

// A string as the resource compiler reads it.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += "\"\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

std::string Version(const std::array<int, 4>& v) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," +
           std::to_string(v[3]);
}

std::string ResourceScript(const std::string& iconFile) {
    std::string rc = "// Made by make_resources_win32 from the program's resource tables.\n";
    rc += "#pragma code_page(65001)\n\n";
    rc += std::to_string(IDR_MAINFRAME) + " ICON " + Quoted(iconFile) + "\n\n";
    rc += "STRINGTABLE\nBEGIN\n";
    for (int id : {IDS_ABOUTBOX, IDS_READPIC, IDS_OPEN, IDS_SAVE}) {
        const std::string_view text = rs::LoadResourceString(id);
        if (!text.empty()) rc += "  " + std::to_string(id) + ", " + Quoted(text) + "\n";
    }
    rc += "END\n\n";
    const rs::VersionInfo& version = rs::GetVersionInfo();
    rc += "1 VERSIONINFO\n";
    rc += "FILEVERSION " + Version(version.fileVersion) + "\n";
    rc += "PRODUCTVERSION " + Version(version.productVersion) + "\n";
    rc += "FILEFLAGSMASK 0x3F\nFILEFLAGS 0\nFILEOS 0x4\nFILETYPE 0x1\nFILESUBTYPE 0\n";  // Win32, an application
    rc += "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK " + Quoted(version.language) + "\n    BEGIN\n";
    for (const rs::VersionString& entry : version.strings)
        rc += "      VALUE " + Quoted(entry.key) + ", " + Quoted(entry.value) + "\n";
    rc += "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n";
    const unsigned long block = std::stoul(std::string(version.language), nullptr, 16);
    rc += "    VALUE \"Translation\", 0x" + [&] {
        char text[32];
        std::snprintf(text, sizeof text, "%04lX, %lu", block >> 16, block & 0xFFFF);
        return std::string(text);
    }() + "\n";
    rc += "  END\nEND\n";
    return rc;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources_win32 OUTPUT_DIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    const rs::IconResource* icon = rs::FindIcon(IDR_MAINFRAME);
    if (icon == nullptr || icon->images.empty()) return 1;
    bool ok = true;
    const std::vector<std::uint8_t> ico = IconFile(*icon, ok);
    if (!ok) return 1;
    const std::string icoPath = folder + "/trovik.ico";
    std::ofstream icoFile(icoPath, std::ios::binary);
    icoFile.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    std::ofstream rcFile(folder + "/trovik_resources.rc", std::ios::binary);
    rcFile << ResourceScript(icoPath);
    icoFile.close();
    rcFile.close();
    if (!icoFile || !rcFile) {
        std::fprintf(stderr, "make_resources_win32: cannot write in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
