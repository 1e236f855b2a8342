/*
 * Draws the sample levels' 64 x 64 textures and builds their shared geometry and placed records.
 * Each texture function hands drawnTexture a lambda that returns 0xRRGGBB for a pixel, and `grain`
 * adds seeded, repeatable noise to it. addWall turns a floor segment and a height range into an
 * upright quad for addQuad, which also computes the quad's bounding box. `placed` fills one object
 * record, and addLevelLights chains three of them.
 */
#include "tools/sample-data/drawn_level.h"

#include "tests/support/tex_builder.h"

#include <cmath>

namespace sampledata {

// shade is called with y in the outer loop, so rgba is filled top row first; the top byte of
// shade's result is dropped and alpha is always 255.
std::vector<uint8_t> drawnTexture(const std::function<uint32_t(int x, int y)>& shade) {
    testsupport::TexDesc desc;
    desc.width = desc.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t c = shade(x, y);
            desc.rgba.insert(desc.rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
        }
    return testsupport::buildTexImage(desc);
}

int grain(int x, int y, int seed) {
    // The XORed products are reduced mod 17 to 0..16 and shifted down by 8, so the noise lies in
    // -8..8, and the same x, y and seed always give the same value.
    return int((uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u) % 17u) - 8;
}

uint32_t rgb(int r, int g, int b) {
    // Clamping keeps noise added to a base from spilling into a neighbouring channel: rgb(300, -5,
    // 10) gives 0xFF000A.
    const auto clamp = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

std::vector<uint8_t> flagstones() {
    return drawnTexture([](int x, int y) {
        // Every 16th row and column is mortar, which leaves a 4 x 4 grid of stones.
        if (x % 16 == 0 || y % 16 == 0) return rgb(50, 45, 40);
        const int stone = (x / 16) * 5 + (y / 16) * 3;
        // Each stone is lifted by 0, 6, 12 or 18. The stone at x/16 = 1, y/16 = 2 has index 11,
        // and 11 % 4 = 3, so it gets +18.
        const int n = grain(x, y, 1) + (stone % 4) * 6;
        return rgb(150 + n, 138 + n, 118 + n);
    });
}

std::vector<uint8_t> grass() {
    return drawnTexture([](int x, int y) {
        const int n = grain(x, y, 2) * 2;
        return rgb(60 + n / 2, 130 + n, 50 + n / 2);
    });
}

std::vector<uint8_t> bricks() {
    return drawnTexture([](int x, int y) {
        const int course = y / 8;
        // Odd courses shift 8 pixels, half a brick, so the joints stagger.
        const int shifted = (x + (course % 2) * 8) % 16;
        if (y % 8 == 0 || shifted == 0) return rgb(200, 195, 180);
        const int n = grain(x / 4, course, 3) * 2;
        return rgb(165 + n, 70 + n / 2, 50 + n / 3);
    });
}

std::vector<uint8_t> mud() {
    return drawnTexture([](int x, int y) {
        const int n = grain(x, y, 4);
        return rgb(70 + n, 55 + n, 35 + n);
    });
}

std::vector<uint8_t> cellarSteps() {
    return drawnTexture([](int x, int y) {
        const int band = y / 8;
        if (y % 8 == 0) return rgb(20, 18, 16);
        const int n = grain(x, y, 5);
        // Each 8-row band is darker than the one above it: band 0 starts at red 110, and band 7 at
        // 33, before noise.
        return rgb(110 - band * 11 + n, 100 - band * 11 + n, 90 - band * 10 + n);
    });
}

void addQuad(testsupport::WorldBuilder& world, int image, const float a[3], const float b[3], const float c[3],
             const float d[3]) {
    testsupport::WorldObjectDesc o;
    o.mesh = world.addMesh(testsupport::quadMesh(a, b, c, d));
    o.image = image;
    for (int i = 0; i < 3; ++i) {
        o.boxMin[i] = std::fmin(std::fmin(a[i], b[i]), std::fmin(c[i], d[i]));
        o.boxMax[i] = std::fmax(std::fmax(a[i], b[i]), std::fmax(c[i], d[i]));
    }
    world.addObject(o);
}

void addWall(testsupport::WorldBuilder& world, int image, float x0, float y0, float x1, float y1, float z0, float z1) {
    // a and b form the bottom edge at z0, and c and d the top edge at z1.
    const float a[3] = {x0, y0, z0}, b[3] = {x1, y1, z0}, c[3] = {x0, y0, z1}, d[3] = {x1, y1, z1};
    addQuad(world, image, a, b, c, d);
}

testsupport::ObjectBlockRecord placed(const char* name, float x, float y, float z, int16_t heading,
                                      std::vector<std::optional<std::string>> params) {
    testsupport::ObjectBlockRecord r;
    r.className = name;
    r.x = x, r.y = y, r.z = z;
    r.heading = heading;
    r.params = std::move(params);
    return r;
}

// The sun falls from behind the play camera's first view (it looks along (-1, 1) and down),
// over its right shoulder and from above: the fronts the camera sees are lit, not only the
// sides.
testsupport::ObjectBlockBuilder& addLevelLights(testsupport::ObjectBlockBuilder& block) {
    return block.record(placed("charAmbient_Light", 90, 90, 100, 0))
        .record(placed("charDirectional_Light", 170, 160, 140, 0))
        .record(placed("charDirectional_LightD", 1, -1, 1.2f, 0));
}

} // namespace sampledata
