/*
 * Produces PNG files for decoder tests and damages them in controlled ways. buildPng packs a
 * PngDesc's samples into byte rows and hands row pointers to libpng, whose write callback appends
 * to a vector; it then returns those bytes. patternPng and solidRgbPng fill descriptions, and
 * expectedPixels8 gives the 8-bit output a decoder should match. The damage helpers walk the
 * finished file's chunks by their big-endian length fields, change bytes and, where wanted,
 * rewrite CRCs with zlib's crc32.
 */
#include "tests/support/png_builder.h"

#include "tests/support/files.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace testsupport {
namespace {

// Reached from libpng through the io pointer: out collects the file, packed holds every row, and
// rows points into packed, so packed must not be reallocated once rows is filled.
struct WriteState {
    std::vector<uint8_t> out;
    std::vector<uint8_t> packed;
    std::vector<png_bytep> rows;
};

void writeBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* st = static_cast<WriteState*>(png_get_io_ptr(png));
    st->out.insert(st->out.end(), data, data + n);
}
// Output goes to memory, so there is nothing to flush.
void flushNothing(png_structp) {}

// Packs samples into PNG rows: sub-byte depths most significant bits first, 16 bits big-endian.
void packRows(const PngDesc& s, WriteState& st) {
    int ch = pngChannels(s.colourType);
    size_t rowBits = size_t(s.width) * ch * s.bitDepth;
    // Rows round up to whole bytes, e.g. width 5 grey at 2 bits is 10 bits, so 2 bytes.
    size_t rowBytes = (rowBits + 7) / 8;
    // Zero-filled because the sub-byte branch ORs bits in; samples missing from a short samples
    // vector also end up 0.
    st.packed.assign(rowBytes * s.height, 0);
    for (uint32_t y = 0; y < s.height; ++y) {
        uint8_t* row = st.packed.data() + rowBytes * y;
        for (size_t i = 0; i < size_t(s.width) * ch; ++i) {
            size_t idx = size_t(y) * s.width * ch + i;
            uint16_t v = idx < s.samples.size() ? s.samples[idx] : 0;
            if (s.bitDepth == 16) {
                row[2 * i] = uint8_t(v >> 8);
                row[2 * i + 1] = uint8_t(v);
            } else if (s.bitDepth == 8) {
                row[i] = uint8_t(v);
            } else {
                size_t bit = i * s.bitDepth;
                // Earlier samples take the high bits: at 2 bits, sample i = 5 starts at bit 10, so
                // it goes into byte 1 with shift 8 - 2 - 2 = 4.
                int shift = 8 - s.bitDepth - int(bit % 8);
                row[bit / 8] |= uint8_t((v & ((1u << s.bitDepth) - 1)) << shift);
            }
        }
        st.rows.push_back(row);
    }
}

bool encode(const PngDesc& s, WriteState& st, png_structp png, png_infop info) {
    // libpng reports errors by longjmp back to this point, which turns them into a false result
    // instead of ending the test.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &st, writeBytes, flushNothing);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> pal;
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
        // Palette bytes are taken three at a time; a trailing partial entry is ignored.
        for (size_t i = 0; i + 2 < s.palette.size(); i += 3)
            pal.push_back({s.palette[i], s.palette[i + 1], s.palette[i + 2]});
        png_set_PLTE(png, info, pal.data(), int(pal.size()));
        if (!s.transparency.empty())
            png_set_tRNS(png, info, s.transparency.data(), int(s.transparency.size()), nullptr);
    }
    if (s.colourType == PNG_COLOR_TYPE_GRAY && s.transparentGrey >= 0) {
        png_color_16 grey{};
        grey.gray = png_uint_16(s.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // Lets png_write_image write the seven Adam7 passes from the full rows.
    if (s.interlaced) png_set_interlace_handling(png);
    png_write_image(png, st.rows.data());
    png_write_end(png, info);
    return true;
}

// zlib's CRC-32, the checksum PNG chunks carry.
uint32_t crcOf(const uint8_t* p, size_t n) { return uint32_t(crc32(0, p, uInt(n))); }

uint32_t loadBE(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void storeBE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Offset of the length field of the first chunk of that type, or 0 when absent.
size_t findChunk(const std::vector<uint8_t>& png, const std::string& type) {
    // Starts after the 8-byte signature, so 0 can mean absent; each chunk is a 4-byte length, a
    // 4-byte type, the data and a 4-byte CRC, hence the 12.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t len = loadBE(&png[at]);
        if (std::memcmp(&png[at + 4], type.data(), 4) == 0) return at;
        at += 12 + size_t(len);
    }
    return 0;
}

uint8_t widen(uint16_t v, int depth) {
    switch (depth) {
    case 1: return v ? 255 : 0;
    // Scales so the top value reaches 255: 3 x 85 = 255 at 2 bits, 15 x 17 = 255 at 4 bits.
    case 2: return uint8_t(v * 85);
    case 4: return uint8_t(v * 17);
    case 16: return uint8_t(v >> 8);
    default: return uint8_t(v);
    }
}

} // namespace

// Grey and palette, types 0 and 3, like any other value, count as one sample per pixel.
int pngChannels(int colourType) {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

std::vector<uint8_t> buildPng(const PngDesc& desc) {
    WriteState st;
    packRows(desc, st);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Each step runs only when the one before it succeeded; a refused request gives an empty
    // vector.
    bool ok = png && info && encode(desc, st, png, info);
    png_destroy_write_struct(&png, &info);
    return ok ? st.out : std::vector<uint8_t>{};
}

PngDesc patternPng(int colourType, int bitDepth, uint32_t width, uint32_t height, bool interlaced,
                   bool withTransparency) {
    PngDesc s;
    s.width = width;
    s.height = height;
    s.colourType = colourType;
    s.bitDepth = bitDepth;
    s.interlaced = interlaced;
    int ch = pngChannels(colourType);
    // Depth 4 gives 15, for example; palette images use up to 16 entries, but only 2 at depth 1.
    uint32_t maxValue = (1u << bitDepth) - 1;
    uint32_t entries = 16;
    if (colourType == 3) {
        entries = std::min<uint32_t>(16, maxValue + 1);
        for (uint32_t i = 0; i < entries; ++i) {
            s.palette.push_back(uint8_t(i * 16 + 3));
            s.palette.push_back(uint8_t(255 - i * 13));
            s.palette.push_back(uint8_t(i * 7 + 100));
            if (withTransparency) s.transparency.push_back(uint8_t(255 - i * 17));
        }
    }
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < ch; ++c) {
                // A multiplicative hash of position and channel, wrapping in 32 bits, so
                // neighbouring samples differ; the modulo keeps each one within the depth or the
                // palette.
                uint32_t v = (x * 37u + y * 101u + uint32_t(c) * 59u) * 2654435761u >> 7;
                s.samples.push_back(uint16_t(colourType == 3 ? v % entries : v % (maxValue + 1)));
            }
    return s;
}

void keepRgbPicture(const std::filesystem::path& file, uint32_t width, uint32_t height,
                    const uint8_t* pixels, int channels) {
    PngDesc png;
    png.width = width;
    png.height = height;
    png.colourType = 2;
    png.samples.reserve(size_t(width) * height * 3);
    // Takes the first three bytes of each pixel, so with channels 4 the alpha is skipped; bitDepth
    // stays at its default of 8.
    for (size_t at = 0; at < size_t(width) * height * size_t(channels); at += size_t(channels))
        png.samples.insert(png.samples.end(), {pixels[at], pixels[at + 1], pixels[at + 2]});
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, buildPng(png));
}

PngDesc solidRgbPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    PngDesc s;
    s.width = width;
    s.height = height;
    s.colourType = 2;
    s.bitDepth = 8;
    s.samples.reserve(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        s.samples.push_back(r);
        s.samples.push_back(g);
        s.samples.push_back(b);
    }
    return s;
}

int expectedBytesPerPixel(const PngDesc& s) {
    if (s.colourType == 3) return s.transparency.empty() ? 3 : 4;
    return pngChannels(s.colourType);
}

std::vector<uint8_t> expectedPixels8(const PngDesc& s) {
    std::vector<uint8_t> out;
    size_t pixels = size_t(s.width) * s.height;
    if (s.colourType == 3) {
        for (size_t i = 0; i < pixels; ++i) {
            size_t e = s.samples[i];
            for (int c = 0; c < 3; ++c)
                out.push_back(3 * e + c < s.palette.size() ? s.palette[3 * e + c] : 0);
            if (!s.transparency.empty())
                out.push_back(e < s.transparency.size() ? s.transparency[e] : 255);
        }
        return out;
    }
    for (uint16_t v : s.samples) out.push_back(widen(v, s.bitDepth));
    return out;
}

std::vector<uint8_t> pngWithBadSignature(std::vector<uint8_t> png) {
    if (png.size() > 1) png[1] ^= 0x20; // 'P' becomes 'p'
    return png;
}

std::vector<uint8_t> pngTruncated(const std::vector<uint8_t>& png, size_t keep) {
    return std::vector<uint8_t>(png.begin(), png.begin() + std::min(keep, png.size()));
}

std::vector<uint8_t> pngWithBadCrc(std::vector<uint8_t> png, const std::string& chunk) {
    size_t at = findChunk(png, chunk);
    if (at == 0) return png;
    // The CRC follows the 8 bytes of length and type plus the data; flipping the low bit of its
    // last byte changes the checksum but not the length.
    size_t crcAt = at + 8 + loadBE(&png[at]);
    png[crcAt + 3] ^= 0x01;
    return png;
}

std::vector<uint8_t> pngWithChunkCrcsFixed(std::vector<uint8_t> png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t length = loadBE(&png[at]);
        // Stops at a chunk whose declared length would run past the end, leaving that tail as it
        // is; comparing against the bytes left avoids overflow in at + 12 + length.
        if (length > png.size() - at - 12) break;
        // The CRC covers the type and the data, 4 + length bytes from at + 4.
        storeBE(&png[at + 8 + length], crcOf(&png[at + 4], 4 + length));
        at += 12 + length;
    }
    return png;
}

std::vector<uint8_t> pngWithOversizedChunk(std::vector<uint8_t> png, const std::string& type,
                                           uint32_t length, size_t held) {
    // The cut is always at the first IDAT, whatever type is; with no IDAT, or a type that is not 4
    // bytes, the file comes back unchanged.
    const size_t at = findChunk(png, "IDAT");
    if (at == 0 || type.size() != 4) return png;
    png.resize(at);
    uint8_t word[4];
    storeBE(word, length);
    png.insert(png.end(), word, word + 4);
    const size_t typeAt = png.size();
    png.insert(png.end(), type.begin(), type.end());
    // Filler letters a to z, repeating, so the held bytes are non-zero.
    for (size_t i = 0; i < held; ++i) png.push_back(uint8_t('a' + i % 26));
    storeBE(word, crcOf(&png[typeAt], 4 + held));
    png.insert(png.end(), word, word + 4);
    return png;
}

std::vector<uint8_t> pngWithDeclaredSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    size_t at = findChunk(png, "IHDR");
    if (at == 0) return png;
    // IHDR's data begins at at + 8 with width and then height; the data is 13 bytes, so its CRC
    // sits at at + 21.
    storeBE(&png[at + 8], width);
    storeBE(&png[at + 12], height);
    storeBE(&png[at + 8 + 13], crcOf(&png[at + 4], 4 + 13));
    return png;
}

} // namespace testsupport
