// Tiles the screen tour's pictures (the PNG files of a folder, in name order) into one contact
// sheet: each picture scaled down to a cell, its name (less the run's place) lettered under it,
// eight cells a row.
#include "port/image/png_decode.h"
#include "tests/support/files.h"
#include "tests/support/font_builder.h"
#include "tests/support/png_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Rows are counted by rounding up, so a last, partly filled row still gets its full height.
constexpr int kColumns = 8;
constexpr int kCellWidth = 240, kCellHeight = 135; // a 1280 x 720 picture at 3/16
constexpr int kLabelHeight = 14, kGap = 4;
constexpr uint32_t kLabelColour = 0xFFE0E0E0u; // red first, opaque
// Every byte of the sheet starts at this value, alpha included; drawn cells set their alpha to
// 0xFF, and alpha is dropped when the sheet is encoded as RGB.
constexpr uint8_t kBackground = 0x20;

// The name is the file's stem, used for the sort and the label; the decoded image is freed with
// freePngImage once drawn.
struct Picture {
    std::string name;
    KOT::PngImage image;
};

// The picture's pixel as RGB, whatever its layout.
void rgbAt(const KOT::PngImage& image, uint32_t x, uint32_t y, int sum[3]) {
    // Addressing by bytesPerPixel covers every layout; grey layouts repeat their first byte into
    // all three channels, and any alpha is ignored.
    const uint8_t* p = image.pixels + (size_t(y) * image.width + x) * image.bytesPerPixel;
    const bool grey = image.layout == KOT::kPngGrey || image.layout == KOT::kPngGreyAlpha;
    for (int k = 0; k < 3; ++k) sum[k] += grey ? p[0] : p[k];
}

// Scaled to fit the cell (box filter), centred in it, at (x, y) of the sheet.
void drawCell(std::vector<uint8_t>& sheet, int sheetWidth, int x, int y, const KOT::PngImage& image) {
    // The larger of the two ratios makes the picture fit both ways: 1280 x 720 gives 5.33 each way
    // and fills the cell at 240 x 135, while 640 x 720 gives 5.33 and comes out 120 x 135, centred
    // 60 in from the left.
    const double scale = std::max(double(image.width) / kCellWidth, double(image.height) / kCellHeight);
    const int w = std::max(1, int(image.width / scale)), h = std::max(1, int(image.height / scale));
    const int left = x + (kCellWidth - w) / 2, top = y + (kCellHeight - h) / 2;
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w; ++cx) {
            // Each output pixel averages the source box from cx × scale up to (cx + 1) × scale,
            // widened to at least one pixel and clipped to the image's edge.
            const uint32_t x0 = uint32_t(cx * scale), y0 = uint32_t(cy * scale);
            const uint32_t x1 = std::min(image.width, std::max(x0 + 1, uint32_t((cx + 1) * scale)));
            const uint32_t y1 = std::min(image.height, std::max(y0 + 1, uint32_t((cy + 1) * scale)));
            int sum[3] = {0, 0, 0};
            for (uint32_t sy = y0; sy < y1; ++sy)
                for (uint32_t sx = x0; sx < x1; ++sx) rgbAt(image, sx, sy, sum);
            const int n = int((x1 - x0) * (y1 - y0));
            // The sheet holds four bytes a pixel, RGBA.
            uint8_t* out = &sheet[(size_t(top + cy) * size_t(sheetWidth) + size_t(left + cx)) * 4];
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(sum[k] / n);
            out[3] = 0xFF;
        }
}

} // namespace

int main(int argc, char** argv) {
    // Exactly two arguments, neither starting with '-'; "--help" alone prints the usage to stdout
    // and returns 0, anything else prints it to stderr and returns 2.
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        const bool help = argc == 2 && std::string_view(argv[1]) == "--help";
        std::fprintf(help ? stdout : stderr, "usage: tour-sheet <folder of pictures> <sheet.png>\n");
        return help ? 0 : 2;
    }
    std::vector<Picture> pictures;
    std::error_code error;
    // The error_code form reports a missing or unreadable folder through `error` instead of
    // throwing; it is checked after the loop.
    for (const fs::directory_entry& e : fs::directory_iterator(argv[1], error)) {
        if (e.path().extension() != ".png") continue;
        const std::vector<uint8_t> bytes = testsupport::readFileBytes(e.path());
        Picture p;
        p.name = e.path().stem().string();
        // A file that fails to decode is reported and skipped; the run goes on.
        if (KOT::decodePng(bytes.data(), bytes.size(), p.image) != KOT::kPngOk) {
            std::fprintf(stderr, "tour-sheet: %s: %s\n", e.path().c_str(), p.image.message);
            continue;
        }
        pictures.push_back(std::move(p));
    }
    if (error || pictures.empty()) {
        std::fprintf(stderr, "tour-sheet: no pictures in %s\n", argv[1]);
        return 1;
    }
    // Stems are compared byte by byte, so the sheet's order does not depend on the folder's
    // listing order.
    std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) { return a.name < b.name; });

    const int rows = (int(pictures.size()) + kColumns - 1) / kColumns;
    // For 17 pictures: 3 rows, a sheet 8 × 244 + 4 = 1956 wide and 3 × 153 + 4 = 463 high.
    const int width = kColumns * (kCellWidth + kGap) + kGap;
    const int height = rows * (kCellHeight + kLabelHeight + kGap) + kGap;
    std::vector<uint8_t> sheet(size_t(width) * size_t(height) * 4, kBackground);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int x = kGap + int(i % kColumns) * (kCellWidth + kGap);
        const int y = kGap + int(i / kColumns) * (kCellHeight + kLabelHeight + kGap);
        drawCell(sheet, width, x, y, pictures[i].image);
        const std::string& name = pictures[i].name;
        // A name whose first character is a digit loses everything up to its first dash, so
        // "12-inventory" is labelled "inventory"; only the first character is checked for a digit.
        const size_t dash = name.find('-');
        const std::string label = dash != std::string::npos && dash > 0 && std::isdigit(uint8_t(name[0]))
                                      ? name.substr(dash + 1)
                                      : name;
        testsupport::drawDotText(sheet, width, height, x + 2, y + kCellHeight + 4, 1, label, kLabelColour);
        KOT::freePngImage(pictures[i].image);
    }
    testsupport::PngDesc png;
    png.width = uint32_t(width);
    png.height = uint32_t(height);
    // Colour type 2 is PNG's RGB, so the loop below copies three of every four bytes.
    png.colourType = 2;
    png.samples.reserve(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < sheet.size(); i += 4)
        for (size_t k = 0; k < 3; ++k) png.samples.push_back(sheet[i + k]);
    const std::vector<uint8_t> file = testsupport::buildPng(png);
    // An empty result from the encoder is taken as failure.
    if (file.empty()) {
        std::fprintf(stderr, "tour-sheet: the sheet could not be encoded\n");
        return 1;
    }
    testsupport::writeFile(argv[2], file);
    std::printf("tour-sheet: %zu pictures into %s\n", pictures.size(), argv[2]);
    return 0;
}
