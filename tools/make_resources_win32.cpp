// Writes the resources a Windows executable carries, from the program's
// resource tables, for the resource compiler:
//   make_resources_win32 OUTPUT_DIR
// OUTPUT_DIR/trovik.ico: icon 128 in the sizes Windows asks for, in 32-bit
// colour, drawn as the Linux icons are; OUTPUT_DIR/trovik_resources.rc:
// that icon, the string table and the version information.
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

// The sizes Windows asks an application's icon for: the title bar and
// lists at 100 % and 150 %, the taskbar and Alt+Tab, large icons, and
// Explorer's largest views.
constexpr int kIconSizes[] = {256, 48, 32, 24, 16};

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One image as an icon file holds it: a 32-bit bitmap with its alpha,
// bottom row first, and below it the mask that systems without alpha use.
std::vector<std::uint8_t> IconBitmap(const std::vector<std::uint32_t>& pixels, int size) {
    const int maskRow = ((size + 31) / 32) * 4;
    std::vector<std::uint8_t> out;
    Put32(out, 40);  // BITMAPINFOHEADER
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size * 2));  // the colours and the mask
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>((size * 4 + maskRow) * size));
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) Put32(out, pixels[static_cast<std::size_t>(y * size + x)]);  // B G R A
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(maskRow), 0);
        for (int x = 0; x < size; ++x)
            if ((pixels[static_cast<std::size_t>(y * size + x)] >> 24) == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<std::uint8_t> IconFile(const rs::IconResource& icon) {
    std::vector<std::vector<std::uint8_t>> bitmaps;
    for (int size : kIconSizes) bitmaps.push_back(IconBitmap(rs::DrawIcon(icon, size), size));
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // an icon
    Put16(out, static_cast<unsigned>(bitmaps.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * bitmaps.size());
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const int size = kIconSizes[i];
        out.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        out.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        out.push_back(0);  // colours: more than a palette holds
        out.push_back(0);
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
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
    const std::vector<std::uint8_t> ico = IconFile(*icon);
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
