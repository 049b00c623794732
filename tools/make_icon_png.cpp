// Writes icon 128 as PNG files for a desktop's icon theme:
//   make_icon_png OUTPUT_DIR SIZE...
// Each size is drawn as the Windows icon's sizes are (DrawIcon).

#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "resources/resource.h"
#include "resources/resource_data.h"

// Each SIZE argument gives one file; the first bad size or failed write ends the run with an
// error, and files already written stay.
int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon_png OUTPUT_DIR SIZE...\n");
        return 2;
    }
    const trovik::resources::IconResource* icon = trovik::resources::FindIcon(IDR_MAINFRAME);
    // Without the icon or any image in it, the run fails silently before writing anything.
    if (icon == nullptr || icon->images.empty()) return 1;
    const QDir outputDir(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        // atoi reads text that is not a number as 0, which the test below refuses; "12px" is read
        // as 12.
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "make_icon_png: %s is not a size\n", argv[i]);
            return 2;
        }
        // DrawIcon gives one value per pixel, top row first; at size 16, pixel (3,2) is index
        // 2*16+3 = 35.
        const std::vector<std::uint32_t> pixels = trovik::resources::DrawIcon(*icon, size);
        QImage picture(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) picture.setPixel(x, y, pixels[static_cast<std::size_t>(y * size + x)]);
        const QString path = outputDir.filePath(QStringLiteral("trovik-%1.png").arg(size));
        if (!picture.save(path, "PNG")) {
            std::fprintf(stderr, "make_icon_png: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
