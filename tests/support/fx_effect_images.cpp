/*
 * Paints the effect textures into 32-bit blended RGBA buffers, turns each into a ".tex" image with
 * buildTexImage and adds it to a lump under the name the effects load. rgbaSpec starts every
 * picture fully transparent and put writes single texels, so each painter only touches the texels
 * it needs. The floor atlas takes its cell rectangles from kFloorSpriteUV, so the painted cells
 * line up with the UVs the floor sprites sample. The particle dot is reused for the halos, and
 * addFxEffectObjectAssets also builds two small models whose strips index four default vertices.
 */
#include "tests/support/fx_effect_images.h"

#include "render/floor_sprites.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace testsupport {

namespace {

// Flags a 32-bit blended texture and zeroes width*height*4 bytes, so any texel no painter touches
// stays transparent black.
TexDesc rgbaSpec(int16_t width, int16_t height) {
    TexDesc spec;
    spec.width = width;
    spec.height = height;
    spec.flags = kTexHasTexture | kTex32Bit | kTexBlended;
    spec.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    return spec;
}

// Stores rgba low byte first, so 0xAABBGGRR lands as R, G, B, A in memory; x and y are not checked
// and must lie inside the picture.
void put(TexDesc& spec, int x, int y, uint32_t rgba) {
    uint8_t* t = &spec.rgba[(size_t(y) * size_t(spec.width) + size_t(x)) * 4];
    for (int k = 0; k < 4; ++k) t[k] = uint8_t(rgba >> (8 * k));
}

} // namespace

std::vector<uint8_t> particleDotImage() {
    TexDesc spec = rgbaSpec(kParticleImageSide, kParticleImageSide);
    const float centre = kParticleImageSide / 2.0f;
    for (int y = 0; y < kParticleImageSide; ++y)
        for (int x = 0; x < kParticleImageSide; ++x) {
            // Distance from this texel's centre to the picture's centre at (8, 8).
            const float r = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
            // Opaque within 6 texels of the centre and fading to nothing at 8: texel (15, 7) lies
            // 7.52 away, giving 0.24, stored as alpha 62.
            const float a = std::clamp((centre - r) / 2.0f, 0.0f, 1.0f);
            put(spec, x, y, 0x00FFFFFFu | uint32_t(a * 255.0f + 0.5f) << 24);
        }
    return buildTexImage(spec);
}

std::vector<uint8_t> trailImage() {
    TexDesc spec = rgbaSpec(kTrailImageWidth, kTrailImageHeight);
    for (int y = 0; y < kTrailImageHeight; ++y) {
        const int inRow = y % 16; // opaque across the middle, fading to both edges
        // The 48 rows form three 16-row bands: rows 0 and 15 of a band get alpha 0, row 1 gets
        // 0.25 (stored as 64), and rows 4 to 11 are opaque.
        const float a = std::clamp(std::min(inRow, 15 - inRow) / 4.0f, 0.0f, 1.0f);
        for (int x = 0; x < kTrailImageWidth; ++x)
            put(spec, x, y, 0x00FFFFFFu | uint32_t(a * 255.0f + 0.5f) << 24);
    }
    return buildTexImage(spec);
}

uint32_t floorAtlasColour(int kind) {
    static const uint32_t colours[kFloorSpriteKinds] = {
        0xFF2020C0u, 0xFF20C020u, 0xFFC02020u, 0xFF20C0C0u, 0xFFC020C0u, 0xFFC0C020u,
        0xFF8080FFu, 0xFF80FF80u, 0xFFFF8080u, 0xFF404040u, 0xFFFFFFFFu};
    // An out-of-range kind is clamped to the table's first or last colour instead of reading past
    // the table.
    return colours[std::clamp(kind, 0, kFloorSpriteKinds - 1)];
}

std::vector<uint8_t> floorAtlasImage() {
    TexDesc spec = rgbaSpec(kFloorAtlasWidth, kFloorAtlasHeight);
    for (int kind = 0; kind < kFloorSpriteKinds; ++kind) {
        const float* uv = kFloorSpriteUV[kind];
        // Start edges round down and end edges round up, so a cell covers every texel its UVs
        // touch.
        const int x0 = int(uv[0] * kFloorAtlasWidth), y0 = int(uv[1] * kFloorAtlasHeight);
        const int x1 = int(std::ceil(uv[2] * kFloorAtlasWidth)),
                  y1 = int(std::ceil(uv[3] * kFloorAtlasHeight));
        // Skipping the outermost row and column on each side leaves a transparent one-texel
        // border: a cell spanning u 0.25 to 0.5 covers columns 64 to 127 and gets 65 to 126
        // painted.
        for (int y = y0 + 1; y < y1 - 1; ++y)
            for (int x = x0 + 1; x < x1 - 1; ++x) put(spec, x, y, floorAtlasColour(kind));
    }
    return buildTexImage(spec);
}

void addFxEffectImages(LumpBuilder& lump, uint32_t particleGroups) {
    // Only bits 0 to 9 are read; bit 0 adds the unnumbered "particletex.tex" and bit n adds
    // "particletexn.tex", so the default 0x3FF adds all ten.
    for (int group = 0; group < 10; ++group) {
        if (!(particleGroups & (1u << group))) continue;
        const std::string name =
            group == 0 ? "particletex.tex" : "particletex" + std::to_string(group) + ".tex";
        lump.add(name, particleDotImage());
    }
    lump.add("trail.tex", trailImage());
    lump.add("floorsprite.tex", floorAtlasImage());
    // The shadow blob: white, fading from the middle to nothing at the rim; the reflection
    // image of reflective models: a soft vertical gradient.
    TexDesc blob = rgbaSpec(16, 16);
    TexDesc env = rgbaSpec(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // d is 0 at the centre and 1 eight texels out; all four channels take v, so the blob
            // darkens as it fades: the centre texels get 232 and the corner (0, 0), 1.33 out, gets
            // 0.
            const float d = std::sqrt(float((x - 7.5f) * (x - 7.5f) + (y - 7.5f) * (y - 7.5f))) / 8.0f;
            const uint32_t v = uint32_t(255.0f * std::max(0.0f, 1.0f - d));
            put(blob, x, y, v << 24 | v << 16 | v << 8 | v);
            // Multiplying by 0x10101 copies the grey into red, green and blue: 0x40 on row 0,
            // rising by 10 a row to 0xD6 on row 15, always opaque.
            put(env, x, y, 0xFF000000u | uint32_t(0x40 + 10 * y) * 0x10101u);
        }
    lump.add("shadowblob.tex", buildTexImage(blob));
    lump.add("envtex.tex", buildTexImage(env));
}

} // namespace testsupport

namespace testsupport {

void addFxEffectObjectAssets(LumpBuilder& lump) {
    // The three halos are the same white dot as the particles.
    for (const char* halo : {"halo1.tex", "halo2.tex", "wisphalo.tex"}) lump.add(halo, particleDotImage());
    TexDesc cylinder = rgbaSpec(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            put(cylinder, x, y, 0xFF000000u | uint32_t(0xF0) << 16 | uint32_t(0x80 + 8 * y) << 8 |
                                    uint32_t(0x40 + 8 * y));
    lump.add("cylinder.tex", buildTexImage(cylinder));
    lump.add("gutchunks.tex", solidTexImage(8, 8, 0xFF1010A0u));
    lump.add("gutchunks_yellow.tex", solidTexImage(8, 8, 0xFF10A0A0u));
    // Each part one strip of four vertices, so that the models draw.
    VifBuilder cylinderModel;
    cylinderModel.cubePart(-16, 16);
    VifBuilder gutModel;
    gutModel.cubePart(-3, 3).cubePart(-2, 2).cubePart(-4, 3);
    // Both models get four default vertices, which every strip below indexes as 0 to 3.
    for (VifBuilder* b : {&cylinderModel, &gutModel})
        for (int i = 0; i < 4; ++i) b->vertex(VifVertex{});
    cylinderModel.strip(0, 0, {0, 1, 2, 3}).palette(0, 0, 0);
    // One strip for each of the three parts made by the cubePart calls above.
    for (int part = 0; part < 3; ++part) gutModel.strip(part, 0, {0, 1, 2, 3});
    lump.add("cylinder.vif", cylinderModel.build());
    lump.add("gutchunks.vif", gutModel.build());
}

} // namespace testsupport
