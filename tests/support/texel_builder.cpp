/*
 * Builds test images together with their encodings for the texture loaders: seeded pattern images,
 * texels packed by numeric format code in swizzled or pitched layout, the RGBA a decoder should
 * produce from each packing, the RGBA that an OpenGL upload of a given format and type represents,
 * and DXT and palette images planned so that their compressed forms are exact. Images are made
 * with patternImage, dxtExactImage or paletteExactImage, encoded with encodeLevel, encodeDxt or
 * encodePaletted, and compared through expectedSample or sampleGlImage. Multi-byte values are
 * written little-endian by put16 and put64.
 */
#include "tests/support/texel_builder.h"

#include <algorithm>
#include <map>

namespace testsupport {

namespace {

uint32_t nextRandom(uint32_t& s) {
    // A linear congruential step modulo 2^32; the top 24 bits are returned because the low bits of
    // such a generator cycle quickly.
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Reads a little-endian 16-bit value, the inverse of put16.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// OpenGL's unsigned-normalised widening of an n-bit field to 8 bits, rounded to nearest.
uint8_t widen(uint32_t v, uint32_t bits) {
    // With 5 bits, 31 gives (31 * 510 + 31) / 62 = 255 and 16 gives (8160 + 31) / 62 = 132, which
    // is 16 / 31 * 255 rounded.
    const uint32_t max = (1u << bits) - 1;
    return uint8_t((v * 255 * 2 + max) / (2 * max));
}

void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

// Channel 0 ramps with x and channel 1 with y, each with its low nibble XORed with random bits so
// that neighbours differ; blue and, when requested, alpha are random. A width or height of 1
// divides by 1 instead of 0. Example: width 5 and x 4 give 4 * 255 / 4 = 255 before the XOR.
RgbaImage patternImage(uint32_t width, uint32_t height, bool withAlpha, uint32_t seed) {
    RgbaImage img{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    uint32_t s = seed;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = img.at(x, y);
            const uint32_t r = nextRandom(s);
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1) ^ (r & 0x0F));
            p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1) ^ ((r >> 4) & 0x0F));
            p[2] = uint8_t(r >> 8);
            p[3] = withAlpha ? uint8_t(r >> 16) : 255;
        }
    }
    return img;
}

// Interleaves the bits of x and y, lowest first and x before y, but only while each side stays
// below its dimension, so a narrower dimension stops contributing and the other fills the higher
// bits. Example 4 x 2 with x 3, y 1: side 1 puts x bit 0 at bit 0 and y bit 0 at bit 1; side 2
// puts x bit 1 at bit 2 and skips y because 2 < 2 fails; the index is 7.
uint32_t swizzledIndex(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    uint32_t index = 0, out = 0, xb = 0, yb = 0;
    for (uint32_t side = 1; side < width || side < height; side <<= 1) {
        if (side < width) index |= ((x >> xb++) & 1) << out++;
        if (side < height) index |= ((y >> yb++) & 1) << out++;
    }
    return index;
}

// rows must hold width * height * bpt bytes; each texel's bpt bytes move to its swizzled slot in
// an output of the same size.
std::vector<uint8_t> swizzleTexels(const std::vector<uint8_t>& rows, uint32_t width,
                                   uint32_t height, uint32_t bpt) {
    std::vector<uint8_t> out(rows.size());
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            std::copy_n(&rows[(size_t(y) * width + x) * bpt], bpt,
                        &out[size_t(swizzledIndex(x, y, width, height)) * bpt]);
    return out;
}

// Each row starts at y * pitch and the gap bytes stay zero; pitch must be at least rowBytes.
std::vector<uint8_t> padRows(const std::vector<uint8_t>& rows, uint32_t rowBytes,
                             uint32_t height, uint32_t pitch) {
    std::vector<uint8_t> out(size_t(pitch) * height);
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(&rows[size_t(y) * rowBytes], rowBytes, &out[size_t(y) * pitch]);
    return out;
}

// Packs each RGBA texel by format code, with codes that share a case sharing a layout; 16-bit
// layouts go through put16, so the low byte comes first.
std::vector<uint8_t> encodeTexels(const RgbaImage& img, uint32_t format) {
    std::vector<uint8_t> out;
    const size_t n = size_t(img.width) * img.height;
    out.reserve(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &img.rgba[4 * i];
        const uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
        switch (format) {
        case 0: case 19: out.push_back(uint8_t(r)); break;
        // Alpha in the high nibble, red in the low: r 0xAB, a 0xCD gives 0xCA.
        case 1: case 27: out.push_back(uint8_t((a >> 4) << 4 | r >> 4)); break;
        // r 0x12, g 0x34, b 0x56, a 0x78 gives 0x7135, stored as 0x35, 0x71.
        case 4: case 29: put16(out, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
        case 5: case 17: case 82: case 210:
            // 5-6-5 packing with red at the top: r 0x80, g 0x40, b 0x20 gives 16 << 11 | 16 << 5 |
            // 4 = 0x8204.
            put16(out, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            break;
        // Stored blue first; expectedSample swaps the bytes back.
        case 6: case 18: out.insert(out.end(), {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)}); break;
        // The unused byte is not 255, so a missed alpha fill shows.
        case 7: case 30: out.insert(out.end(), {uint8_t(b), uint8_t(g), uint8_t(r), 0x5A}); break;
        // Two bytes, red as the grey value, then alpha.
        case 22: case 26: case 32: case 41: out.insert(out.end(), {uint8_t(r), uint8_t(a)}); break;
        case 25: case 31: out.push_back(uint8_t(a)); break;
        case 58: case 63: out.insert(out.end(), {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}); break;
        case 59: case 64: out.insert(out.end(), {uint8_t(a), uint8_t(r), uint8_t(g), uint8_t(b)}); break;
        case 80: case 208: put16(out, (r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | a >> 4); break;
        case 81: case 209:
            // Three 5-bit colours above a single alpha bit taken from alpha's top bit: a 0x80
            // gives 1 and a 0x7F gives 0.
            put16(out, (r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | a >> 7);
            break;
        case 129: out.insert(out.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 0x5A}); break;
        // An unknown code drops any texels already packed and returns an empty vector.
        default: return {};
        }
    }
    return out;
}

namespace {

// Agrees with the sizes encodeTexels writes; any code not listed, including unknown ones, counts
// as 4 bytes.
uint32_t texelBytes(uint32_t format) {
    switch (format) {
    case 0: case 19: case 1: case 27: case 25: case 31: return 1;
    case 4: case 29: case 5: case 17: case 82: case 210: case 22: case 26: case 32: case 41:
    case 80: case 208: case 81: case 209:
        return 2;
    default: return 4;
    }
}

// Codes whose levels encodeLevel stores in swizzledIndex order instead of pitched rows.
bool swizzled(uint32_t format) {
    return format <= 7 || format == 11 || format == 25 || format == 26 ||
           (format >= 39 && format <= 45) || format == 50 || format == 51 ||
           (format >= 56 && format <= 60) || (format >= 80 && format <= 87);
}

} // namespace

// Returns empty for a code encodeTexels does not pack. Example of a pitched level: width 10 at 2
// bytes per texel gives rowBytes 20, which a pitch of 0 rounds up to 64.
std::vector<uint8_t> encodeLevel(const RgbaImage& img, uint32_t format, uint32_t pitch) {
    std::vector<uint8_t> rows = encodeTexels(img, format);
    if (rows.empty()) return rows;
    const uint32_t bpt = texelBytes(format);
    if (swizzled(format)) return swizzleTexels(rows, img.width, img.height, bpt);
    const uint32_t rowBytes = img.width * bpt;
    if (pitch == 0) pitch = (rowBytes + 63) / 64 * 64;
    return padRows(rows, rowBytes, img.height, pitch);
}

// Decodes encodeTexels' output back to RGBA the way a decoder should, so any precision the format
// loses appears in the expectation: 4-bit fields widen by 17 (15 becomes 255), 5- and 6-bit fields
// go through widen, and single-channel codes replicate into grey with opaque alpha.
RgbaImage expectedSample(const RgbaImage& img, uint32_t format) {
    const std::vector<uint8_t> texels = encodeTexels(img, format);
    RgbaImage out{img.width, img.height, std::vector<uint8_t>(img.rgba.size())};
    const size_t n = size_t(img.width) * img.height;
    const uint32_t bpt = texelBytes(format);
    // An unknown code yields no texels, so the loop does not run and the result stays all zeros.
    for (size_t i = 0; i < n && !texels.empty(); ++i) {
        const uint8_t* t = &texels[i * bpt];
        uint8_t* o = &out.rgba[4 * i];
        auto set = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
            o[0] = uint8_t(r), o[1] = uint8_t(g), o[2] = uint8_t(b), o[3] = uint8_t(a);
        };
        switch (format) {
        case 0: case 19: set(t[0], t[0], t[0], 255); break;
        case 1: case 27: {
            const uint32_t l = (t[0] & 15) * 17;
            set(l, l, l, (t[0] >> 4) * 17);
            break;
        }
        case 4: case 29: {
            const uint32_t v = get16(t);
            set(((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17, (v >> 12) * 17);
            break;
        }
        case 5: case 17: case 82: case 210: {
            const uint32_t v = get16(t);
            set(widen(v >> 11, 5), widen((v >> 5) & 63, 6), widen(v & 31, 5), 255);
            break;
        }
        case 6: case 18: set(t[2], t[1], t[0], t[3]); break;
        case 7: case 30: set(t[2], t[1], t[0], 255); break;
        case 22: case 26: case 32: case 41: set(t[0], t[0], t[0], t[1]); break;
        // Alpha-only codes read back as black.
        case 25: case 31: set(0, 0, 0, t[0]); break;
        case 58: case 63: set(t[0], t[1], t[2], t[3]); break;
        case 59: case 64: set(t[1], t[2], t[3], t[0]); break;
        case 80: case 208: {
            const uint32_t v = get16(t);
            set((v >> 12) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
            break;
        }
        case 81: case 209: {
            const uint32_t v = get16(t);
            set(widen(v >> 11, 5), widen((v >> 6) & 31, 5), widen((v >> 1) & 31, 5),
                (v & 1) * 255);
            break;
        }
        case 129: set(t[0], t[1], t[2], 255); break;
        default: break;
        }
    }
    return out;
}

// Converts pixel data of an OpenGL format and type pair into RGBA for comparison with
// expectedSample; px must hold width * height texels of that pair's size. An unsupported pair
// returns {} at once.
RgbaImage sampleGlImage(const uint8_t* px, uint32_t width, uint32_t height, uint32_t glFormat,
                        uint32_t glType) {
    // OpenGL enum values, spelled out so the builders need no OpenGL headers.
    constexpr uint32_t kAlpha = 0x1906, kRgb = 0x1907, kRgba = 0x1908, kLum = 0x1909,
                       kLumAlpha = 0x190A, kBgra = 0x80E1, kUByte = 0x1401, k4444 = 0x8033,
                       k5551 = 0x8034, k565 = 0x8363;
    RgbaImage out{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    const size_t n = size_t(width) * height;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* o = &out.rgba[4 * i];
        auto set = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
            o[0] = uint8_t(r), o[1] = uint8_t(g), o[2] = uint8_t(b), o[3] = uint8_t(a);
        };
        // Unsigned-byte data is decoded by format; every other type is read as one packed 16-bit
        // texel.
        if (glType == kUByte) {
            switch (glFormat) {
            case kLum: set(px[i], px[i], px[i], 255); break;
            case kAlpha: set(0, 0, 0, px[i]); break;
            case kLumAlpha: set(px[2 * i], px[2 * i], px[2 * i], px[2 * i + 1]); break;
            case kRgba: set(px[4 * i], px[4 * i + 1], px[4 * i + 2], px[4 * i + 3]); break;
            case kBgra: set(px[4 * i + 2], px[4 * i + 1], px[4 * i], px[4 * i + 3]); break;
            default: return {};
            }
            continue;
        }
        // Read little-endian, as encodeTexels wrote it.
        const uint32_t v = get16(px + 2 * i);
        if (glType == k565 && glFormat == kRgb)
            set(widen(v >> 11, 5), widen((v >> 5) & 63, 6), widen(v & 31, 5), 255);
        else if (glType == k4444 && glFormat == kRgba)
            set((v >> 12) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
        else if (glType == k5551 && glFormat == kRgba)
            set(widen(v >> 11, 5), widen((v >> 6) & 31, 5), widen((v >> 1) & 31, 5), (v & 1) * 255);
        else
            return {};
    }
    return out;
}

// An 8-byte block of two colour endpoints and 32 index bits, all little-endian; encodeDxt places
// texel j's 2-bit index at bit 2j.
std::vector<uint8_t> dxt1Block(uint16_t c0, uint16_t c1, uint32_t indices) {
    std::vector<uint8_t> out;
    put16(out, c0);
    put16(out, c1);
    put16(out, indices & 0xFFFF);
    put16(out, indices >> 16);
    return out;
}

// 16 bytes: eight bytes of 4-bit alphas, then a colour block.
std::vector<uint8_t> dxt3Block(uint64_t alphas, uint16_t c0, uint16_t c1, uint32_t indices) {
    std::vector<uint8_t> out;
    put64(out, alphas);
    const std::vector<uint8_t> colour = dxt1Block(c0, c1, indices);
    out.insert(out.end(), colour.begin(), colour.end());
    return out;
}

// Two alpha endpoints, then the low 48 bits of alphaIndices, then a colour block, 16 bytes in all.
std::vector<uint8_t> dxt5Block(uint8_t a0, uint8_t a1, uint64_t alphaIndices, uint16_t c0,
                               uint16_t c1, uint32_t indices) {
    std::vector<uint8_t> out{a0, a1};
    for (int i = 0; i < 6; ++i) out.push_back(uint8_t(alphaIndices >> (8 * i)));
    const std::vector<uint8_t> colour = dxt1Block(c0, c1, indices);
    out.insert(out.end(), colour.begin(), colour.end());
    return out;
}

// Widens each field by repeating its top bits: red 31 gives 255, red 16 gives 128 | 4 = 132.
void rgb565ToRgba(uint16_t c, uint8_t* rgba) {
    const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    rgba[0] = uint8_t(r << 3 | r >> 2);
    rgba[1] = uint8_t(g << 2 | g >> 4);
    rgba[2] = uint8_t(b << 3 | b >> 2);
    rgba[3] = 255;
}

namespace {

// The endpoints and alphas chosen for one 4 x 4 block before its texels are drawn.
struct BlockPlan {
    uint16_t c0, c1;   // c0 > c1, or c0 <= c1 for transparent DXT1 blocks
    uint8_t a0, a1;    // DXT5 endpoints (a0 > a1); DXT3 nibbles a0 >> 4, a1 >> 4
    bool transparent;
};

// Draws two distinct 5-6-5 colours with the larger as c0; format 12 with transparency swaps them
// so that c0 < c1, the order in which DXT1 decodes index 3 as transparent. Format 14 alphas are
// multiples of 17, which a 4-bit nibble holds exactly; format 15 gets two distinct bytes with the
// larger as a0; other formats stay opaque.
BlockPlan planBlock(uint32_t format, bool transparent, uint32_t& s) {
    BlockPlan p{};
    uint16_t x = uint16_t(nextRandom(s)), y = uint16_t(nextRandom(s));
    // Changes y when the draws match, so the endpoints always differ.
    if (x == y) y ^= 0x0841;
    p.c0 = std::max(x, y);
    p.c1 = std::min(x, y);
    p.transparent = format == 12 && transparent;
    if (p.transparent) std::swap(p.c0, p.c1);
    if (format == 14) {
        p.a0 = uint8_t((nextRandom(s) & 15) * 17);
        p.a1 = uint8_t((nextRandom(s) & 15) * 17);
    } else if (format == 15) {
        uint8_t u = uint8_t(nextRandom(s)), v = uint8_t(nextRandom(s));
        if (u == v) v ^= 0x55;
        p.a0 = std::max(u, v);
        p.a1 = std::min(u, v);
    } else {
        p.a0 = p.a1 = 255;
    }
    return p;
}

} // namespace

// Fills each 4 x 4 block only with values its planned endpoints reproduce exactly: colour c0 or
// c1, expanded as a decoder would through rgb565ToRgba, and alpha a0 or a1 for every code other
// than 12; in transparent format 12 blocks a third pick gives an all-zero texel. Blocks at edges
// that are not a multiple of 4 are clipped. Plans and texels draw from one sequence, so a seed
// always gives the same image.
RgbaImage dxtExactImage(uint32_t width, uint32_t height, uint32_t format, bool transparent,
                        uint32_t seed) {
    RgbaImage img{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    uint32_t s = seed;
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4) {
            const BlockPlan plan = planBlock(format, transparent, s);
            for (uint32_t y = by; y < std::min(by + 4, height); ++y) {
                for (uint32_t x = bx; x < std::min(bx + 4, width); ++x) {
                    const uint32_t pick = nextRandom(s) % (plan.transparent ? 3 : 2);
                    uint8_t* p = img.at(x, y);
                    if (pick == 2) {
                        p[0] = p[1] = p[2] = p[3] = 0;
                        continue;
                    }
                    rgb565ToRgba(pick ? plan.c1 : plan.c0, p);
                    if (format != 12) p[3] = (nextRandom(s) & 1) ? plan.a1 : plan.a0;
                }
            }
        }
    }
    return img;
}

// Recovers each block's endpoints from the image instead of fitting them, so the result is exact
// only for blocks with at most two colours and two alphas, as dxtExactImage makes. Format 12
// produces DXT1 blocks, 14 DXT3 and any other DXT5.
std::vector<uint8_t> encodeDxt(const RgbaImage& img, uint32_t format) {
    std::vector<uint8_t> out;
    for (uint32_t by = 0; by < img.height; by += 4) {
        for (uint32_t bx = 0; bx < img.width; bx += 4) {
            // Gather the block's colours back into endpoints (the image was planned so).
            uint16_t colours[2] = {0, 0};
            int colourCount = 0;
            uint8_t alphas[2] = {0, 0};
            int alphaCount = 0;
            bool anyTransparent = false;
            auto pack = [](const uint8_t* p) {
                return uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
            };
            for (uint32_t y = by; y < std::min(by + 4, img.height); ++y) {
                for (uint32_t x = bx; x < std::min(bx + 4, img.width); ++x) {
                    const uint8_t* p = img.at(x, y);
                    // Transparent format 12 texels contribute no colour or alpha.
                    if (format == 12 && p[3] == 0) {
                        anyTransparent = true;
                        continue;
                    }
                    const uint16_t c = pack(p);
                    if (colourCount == 0 || (colourCount == 1 && colours[0] != c))
                        colours[colourCount++] = c;
                    if (alphaCount == 0 || (alphaCount == 1 && alphas[0] != p[3]))
                        alphas[alphaCount++] = p[3];
                }
            }
            // A single colour gets a partner one below it, or 1 when it is 0, so c0 and c1 always
            // differ; for colour 0 the endpoints become c0 1, c1 0 and the texels take index 1.
            if (colourCount < 2) colours[1] = colours[0] == 0 ? 1 : colours[0] - 1;
            uint16_t c0 = std::max(colours[0], colours[1]), c1 = std::min(colours[0], colours[1]);
            // A block with transparent texels puts the smaller endpoint in c0, the order in which
            // index 3 reads as transparent.
            if (anyTransparent) std::swap(c0, c1);
            if (alphaCount < 2) alphas[1] = alphas[0] == 0 ? 1 : alphas[0] - 1;
            const uint8_t a0 = std::max(alphas[0], alphas[1]), a1 = std::min(alphas[0], alphas[1]);
            uint32_t indices = 0;
            uint64_t alphaBits = 0;
            for (uint32_t j = 0; j < 16; ++j) {
                // Texel j sits at column j & 3 and row j >> 2 of the block; positions outside a
                // clipped block keep index 0.
                const uint32_t x = bx + (j & 3), y = by + (j >> 2);
                if (x >= img.width || y >= img.height) continue;
                const uint8_t* p = img.at(x, y);
                uint32_t index;
                if (format == 12 && p[3] == 0) index = 3;
                else index = pack(p) == c0 ? 0 : 1;
                indices |= index << (2 * j);
                // DXT3 keeps each alpha's top nibble, 4 bits per texel, which is exact for
                // multiples of 17: 0x77 is stored as 7.
                if (format == 14) alphaBits |= uint64_t(p[3] >> 4) << (4 * j);
                // DXT5 index 0 selects a0 and 1 selects a1, 3 bits per texel, with a0 > a1.
                if (format == 15) alphaBits |= uint64_t(p[3] == a0 ? 0 : 1) << (3 * j);
            }
            std::vector<uint8_t> block;
            if (format == 12) block = dxt1Block(c0, c1, indices);
            else if (format == 14) block = dxt3Block(alphaBits, c0, c1, indices);
            else block = dxt5Block(a0, a1, alphaBits, c0, c1, indices);
            out.insert(out.end(), block.begin(), block.end());
        }
    }
    return out;
}

// Draws each texel from a 256-entry table that is itself a seeded 16 x 16 pattern, so the image
// has at most 256 distinct colours and fits one palette in encodePaletted.
RgbaImage paletteExactImage(uint32_t width, uint32_t height, uint32_t seed) {
    RgbaImage colours = patternImage(16, 16, true, seed);
    RgbaImage img{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    uint32_t s = seed;
    for (size_t i = 0; i < size_t(width) * height; ++i)
        std::copy_n(&colours.rgba[4 * (nextRandom(s) & 255)], 4, &img.rgba[4 * i]);
    return img;
}

// Gives each distinct RGBA value the next slot in first-seen order, filling a palette of 256
// four-byte entries stored as RGBA or, when rgbaPalette is false, with red and blue swapped. The
// input must hold at most 256 distinct colours.
PalettedImage encodePaletted(const RgbaImage& img, bool rgbaPalette) {
    PalettedImage out;
    out.palette.assign(1024, 0);
    std::map<uint32_t, uint8_t> slots;
    for (size_t i = 0; i < size_t(img.width) * img.height; ++i) {
        const uint8_t* p = &img.rgba[4 * i];
        // Red in the low byte and alpha in the high byte, so texels that differ only in alpha get
        // separate slots.
        const uint32_t key = uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
        auto it = slots.find(key);
        if (it == slots.end()) {
            const uint8_t slot = uint8_t(slots.size());
            it = slots.emplace(key, slot).first;
            uint8_t* e = &out.palette[4 * slot];
            if (rgbaPalette) e[0] = p[0], e[1] = p[1], e[2] = p[2], e[3] = p[3];
            else e[0] = p[2], e[1] = p[1], e[2] = p[0], e[3] = p[3];
        }
        out.indices.push_back(it->second);
    }
    return out;
}

} // namespace testsupport
