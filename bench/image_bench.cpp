// Building one image in memory: check the template text, patch the
// configuration block and recompute the checksums.
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "image/settings_block.h"
#include "image/hex_image.h"

namespace {

// Reads the whole sample template in binary mode, so no line ending is translated; if the file
// cannot be opened the string is empty.
std::string SampleTemplateText() {
    std::ifstream in(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each iteration parses the text and then patches it, so the time includes reading the image; a
// path with three entries and a 50-character beacon text are set once, outside the timed loop.
void BuildImageFromBuffer(benchmark::State& state) {
    const std::string text = SampleTemplateText();
    trovik::TrackerSettings settings;
    settings.profiles[0].path = "WIDE1-1,WIDE2-12,TRACE";
    settings.profiles[1].beaconText = std::string(50, 'b');
    for (auto _ : state) {
        auto read = trovik::HexImageFromText(text, "TROVIK.HEX");
        auto image = trovik::BuildPatchedImage(*read.image, settings);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BuildImageFromBuffer);

// The image is parsed once, before the loop, so only patching with default settings and the
// checksums are timed.
void PatchAndChecksumOnly(benchmark::State& state) {
    const auto templateImage = *trovik::HexImageFromText(SampleTemplateText(), "TROVIK.HEX").image;
    const trovik::TrackerSettings settings;
    for (auto _ : state) {
        auto image = trovik::BuildPatchedImage(templateImage, settings);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(PatchAndChecksumOnly);

}  // namespace
