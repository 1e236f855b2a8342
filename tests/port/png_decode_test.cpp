/*
 * Checks the PNG decoder against files made by the test builder. Every colour type and bit depth
 * must decode to 8-bit rows equal to the builder's expected pixels. Bad-signature, truncated,
 * oversized and checksum-broken files must come back with the matching refusal code. Most refusal
 * tests go through decodeBytes, which also checks that pixels are set exactly when the result is
 * kPngOk, then frees them.
 */
#include "port/image/png_decode.h"
#include "tests/support/png_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/resource.h>

using namespace testsupport;

namespace {

struct DecodeCase {
    const char* name;
    int colourType;
    int bitDepth;
    uint32_t width;
    uint32_t height;
    bool interlaced;
    bool transparency;
    int layout; // expected decoded layout
};
// Test listings show the case by name, not by its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Colour types follow PNG: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA. Palette images are
// expected as RGB, or as RGBA when they carry transparency. Widths such as 13 at 1 bit leave spare
// bits at the end of each packed row.
const DecodeCase kCases[] = {
    {"grey1", 0, 1, 13, 5, false, false, KOT::kPngGrey},
    {"grey2", 0, 2, 7, 3, false, false, KOT::kPngGrey},
    {"grey4", 0, 4, 9, 4, false, false, KOT::kPngGrey},
    {"grey8", 0, 8, 5, 3, false, false, KOT::kPngGrey},
    {"grey16", 0, 16, 6, 2, false, false, KOT::kPngGrey},
    {"rgb8", 2, 8, 5, 3, false, false, KOT::kPngRgb},
    {"rgb16", 2, 16, 3, 7, false, false, KOT::kPngRgb},
    {"palette8", 3, 8, 11, 6, false, false, KOT::kPngRgb},
    {"palette4Trns", 3, 4, 11, 6, false, true, KOT::kPngRgba},
    {"palette2", 3, 2, 3, 3, false, false, KOT::kPngRgb},
    {"greyAlpha8", 4, 8, 5, 5, false, false, KOT::kPngGreyAlpha},
    {"greyAlpha16", 4, 16, 3, 2, false, false, KOT::kPngGreyAlpha},
    {"rgba8", 6, 8, 7, 3, false, false, KOT::kPngRgba},
    {"rgba16", 6, 16, 1, 9, false, false, KOT::kPngRgba},
    {"rgbInterlaced", 2, 8, 17, 11, true, false, KOT::kPngRgb},
    {"grey1Interlaced", 0, 1, 9, 9, true, false, KOT::kPngGrey},
    {"paletteTrnsInterlaced", 3, 8, 10, 10, true, true, KOT::kPngRgba},
    {"rgba16Interlaced", 6, 16, 5, 5, true, false, KOT::kPngRgba},
};

class PngDecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PngDecodeTable, DecodesToEightBitRows) {
    const DecodeCase& c = GetParam();
    PngDesc desc = patternPng(c.colourType, c.bitDepth, c.width, c.height, c.interlaced, c.transparency);
    std::vector<uint8_t> file = buildPng(desc);
    ASSERT_FALSE(file.empty());

    KOT::PngImage image;
    ASSERT_EQ(KOT::decodePng(file.data(), file.size(), image), KOT::kPngOk) << image.message;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.layout, c.layout);
    EXPECT_EQ(int(image.bytesPerPixel), expectedBytesPerPixel(desc));
    std::vector<uint8_t> expected = expectedPixels8(desc);
    // Example: a 5x3 RGB case must give 45 bytes, so a wrong bytesPerPixel fails here instead of
    // reading past the decoded pixels.
    ASSERT_EQ(expected.size(), size_t(c.width) * c.height * image.bytesPerPixel);
    std::vector<uint8_t> got(image.pixels, image.pixels + expected.size());
    EXPECT_EQ(got, expected);
    KOT::freePngImage(image);
    // freePngImage must reset pixels so a record can be freed or reused without a dangling
    // pointer.
    EXPECT_EQ(image.pixels, nullptr);
}

// The name generator labels each instance by its case name, as PrintTo does in failure messages.
INSTANTIATE_TEST_SUITE_P(Png, PngDecodeTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngDecode, SixteenBitKeepsTheHighByteNotALinearLightConversion) {
    PngDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.colourType = 0;
    desc.bitDepth = 16;
    desc.samples = {0x8000, 0x80FF};
    std::vector<uint8_t> file = buildPng(desc);
    KOT::PngImage image;
    ASSERT_EQ(KOT::decodePng(file.data(), file.size(), image), KOT::kPngOk);
    // Both samples have high byte 0x80, so both must read 128; the low byte, 0x00 or 0xFF, is
    // simply dropped.
    EXPECT_EQ(image.pixels[0], 128);
    EXPECT_EQ(image.pixels[1], 128);
    KOT::freePngImage(image);
}

TEST(PngDecode, GreyWithTransparencyChunkStaysGrey) {
    // Only palette images gain alpha from tRNS.
    PngDesc desc = patternPng(0, 8, 4, 4);
    desc.transparentGrey = desc.samples[0];
    std::vector<uint8_t> file = buildPng(desc);
    ASSERT_FALSE(file.empty());
    // This check confirms the builder wrote the chunk, so a grey result really means tRNS was
    // ignored for grey.
    ASSERT_NE(std::string(file.begin(), file.end()).find("tRNS"), std::string::npos);
    KOT::PngImage image;
    ASSERT_EQ(KOT::decodePng(file.data(), file.size(), image), KOT::kPngOk);
    EXPECT_EQ(image.layout, KOT::kPngGrey);
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 16), expectedPixels8(desc));
    KOT::freePngImage(image);
}

KOT::PngResult decodeBytes(const std::vector<uint8_t>& bytes, std::string* message = nullptr) {
    // Exact-size heap copy so a read past the end is caught by ASan.
    std::vector<uint8_t> exact(bytes);
    KOT::PngImage image;
    // An empty input goes in as a null pointer with size zero and must still be refused by
    // signature.
    KOT::PngResult r = KOT::decodePng(exact.empty() ? nullptr : exact.data(), exact.size(), image);
    EXPECT_EQ(r == KOT::kPngOk, image.pixels != nullptr);
    if (message) *message = image.message;
    KOT::freePngImage(image);
    return r;
}

TEST(PngDecode, RefusesWhatIsNotAPng) {
    std::vector<uint8_t> good = buildPng(patternPng(2, 8, 8, 8));
    EXPECT_EQ(decodeBytes(pngWithBadSignature(good)), KOT::kPngBadSignature);
    EXPECT_EQ(decodeBytes({}), KOT::kPngBadSignature);
    // Seven bytes is one short of the eight-byte signature, so even a correct prefix counts as not
    // a PNG.
    EXPECT_EQ(decodeBytes(pngTruncated(good, 7)), KOT::kPngBadSignature);
    std::string text = "this is a text file, not an image";
    EXPECT_EQ(decodeBytes(std::vector<uint8_t>(text.begin(), text.end())), KOT::kPngBadSignature);
}

TEST(PngDecode, EveryTruncationBeforeTheImageDataEndsFails) {
    std::vector<uint8_t> good = buildPng(patternPng(6, 8, 9, 7, true));
    // Without IEND (12 bytes) the image still decodes: its rows are complete.
    size_t idatEnd = good.size() - 12;
    EXPECT_EQ(decodeBytes(pngTruncated(good, idatEnd)), KOT::kPngOk);
    // Every cut from 8 bytes, just past the signature, up to the last IDAT byte must be reported
    // as corrupt, not as a bad signature.
    for (size_t keep = 8; keep < idatEnd; ++keep)
        EXPECT_EQ(decodeBytes(pngTruncated(good, keep)), KOT::kPngCorrupt) << "kept " << keep;
}

TEST(PngDecode, BadChunkChecksumsFail) {
    std::vector<uint8_t> good = buildPng(patternPng(2, 8, 8, 8));
    for (const char* chunk : {"IHDR", "IDAT"}) {
        std::string message;
        EXPECT_EQ(decodeBytes(pngWithBadCrc(good, chunk), &message), KOT::kPngCorrupt) << chunk;
        // The message must name the failed check, not only the result code.
        EXPECT_NE(message.find("CRC"), std::string::npos) << message;
    }
}

// A text chunk declaring 1.4 GB in a file of a few hundred bytes once had that much taken and
// cleared before the read found the file's end.
TEST(PngDecode, AChunkDeclaringMoreThanTheChunkLimitIsRefusedBeforeAnyBufferIsTaken) {
    const std::vector<uint8_t> base = buildPng(patternPng(2, 8, 7, 5));
    for (const char* type : {"iTXt", "zTXt", "tEXt", "iCCP", "abCd"}) {
        SCOPED_TRACE(type);
        // The declared length far exceeds the few hundred bytes the file actually holds.
        const std::vector<uint8_t> png = pngWithOversizedChunk(base, type, 0x524E53FFu, 20);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        KOT::PngImage image;
        EXPECT_EQ(KOT::decodePng(png.data(), png.size(), image), KOT::kPngCorrupt);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_EQ(image.pixels, nullptr);
        // ru_maxrss is in KiB on Linux, so the bound allows 256 MiB of new peak memory, well under
        // the declared length.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KiB of peak memory";
        KOT::freePngImage(image);
    }
}

TEST(PngDecode, RefusesImagesOverTheSizeLimit) {
    std::vector<uint8_t> good = buildPng(patternPng(0, 8, 4, 4));
    // The limit is 8192 per side, so 8193 on either side is refused, as are sizes whose pixel
    // count would be huge.
    struct { uint32_t w, h; } sizes[] = {{8193, 1}, {1, 8193}, {100000, 100000}, {65536, 65536}};
    for (auto s : sizes)
        EXPECT_EQ(decodeBytes(pngWithDeclaredSize(good, s.w, s.h)), KOT::kPngTooLarge)
            << s.w << " x " << s.h;
    // Beyond what libpng itself accepts: still refused, whichever check sees it first.
    EXPECT_NE(decodeBytes(pngWithDeclaredSize(good, 0x7FFFFFFF, 0x7FFFFFFF)), KOT::kPngOk);
    // A declared size within the limit but larger than the data runs out of data.
    EXPECT_EQ(decodeBytes(pngWithDeclaredSize(good, 8192, 8192)), KOT::kPngCorrupt);
}

TEST(PngDecode, AcceptsTheLargestSide) {
    // An 8192-wide 1-bit row needs only 1024 bytes, so the widest side is tested with little data.
    std::vector<uint8_t> file = buildPng(patternPng(0, 1, 8192, 2));
    EXPECT_EQ(decodeBytes(file), KOT::kPngOk);
}

TEST(PngDecode, ReusedImageIsFreedFirst) {
    std::vector<uint8_t> a = buildPng(patternPng(6, 8, 4, 4));
    KOT::PngImage image;
    ASSERT_EQ(KOT::decodePng(a.data(), a.size(), image), KOT::kPngOk);
    // A second decode into the same record must not leak the first rows (LSan).
    ASSERT_EQ(KOT::decodePng(a.data(), a.size(), image), KOT::kPngOk);
    std::vector<uint8_t> bad = pngWithBadSignature(a);
    // A failed decode into a used record must still free the old rows, leave pixels null and set a
    // message.
    EXPECT_EQ(KOT::decodePng(bad.data(), bad.size(), image), KOT::kPngBadSignature);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_STRNE(image.message, "");
}

} // namespace
