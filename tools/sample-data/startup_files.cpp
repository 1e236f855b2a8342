// The files start-up reads: the title file and a splash picture of our own.
#include "tests/support/app_info_builder.h"
#include "tests/support/files.h"
#include "tests/support/png_builder.h"
#include "tests/support/registry.h"

using namespace testsupport;

namespace {

// 1024 x 512: a dark blue ground (also the letterbox colour) with a lighter band across the
// middle and a bright square in its centre.
PngDesc splashPicture() {
    PngDesc s = solidRgbPng(1024, 512, 12, 18, 40);
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 1024; ++x) {
            size_t at = (size_t(y) * 1024 + x) * 3;
            bool band = y >= 192 && y < 320;
            bool square = band && x >= 448 && x < 576;
            if (band) {
                s.samples[at] = uint16_t(30 + x / 16);
                s.samples[at + 1] = uint16_t(50 + x / 12);
                s.samples[at + 2] = 120;
            }
            if (square) s.samples[at] = s.samples[at + 1] = s.samples[at + 2] = 235;
        }
    return s;
}

} // namespace

KRUX_SAMPLE_DATA(startup_files) {
    writeFile(installFolder / "kotappinfo", appInfoFile("krux", {"krux"}, LineEnd::CrLf));
    writeFile(installFolder / "Default.png", buildPng(splashPicture()));
}
