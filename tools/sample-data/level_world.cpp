// The sample level's world entry and its level texture file "res/tutor.tex".
#include "tests/support/files.h"
#include "tests/support/level_texture_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"
#include "tests/support/tex_builder.h"
#include "tests/support/world_builder.h"

namespace {

// The automap: 128 x 128 map pixels (4 x 4 cells), a lighter ring on a dark ground, blended.
std::vector<uint8_t> automapImage() {
    testsupport::TexDesc desc;
    desc.width = 128;
    desc.height = 128;
    desc.flags = testsupport::kTexHasTexture | testsupport::kTex32Bit | testsupport::kTexBlended;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int d2 = (x - 64) * (x - 64) + (y - 64) * (y - 64);
            const uint8_t v = d2 > 30 * 30 && d2 < 50 * 50 ? 220 : 60;
            desc.rgba.insert(desc.rgba.end(), {v, v, v, 255});
        }
    return testsupport::buildTexImage(desc);
}

struct SampleLevel {
    std::vector<uint8_t> world, textures;
};

SampleLevel sampleLevel() {
    testsupport::LevelTextureBuilder textures;
    const int32_t first = textures.addList({testsupport::patternImage(64, 64, 1), testsupport::patternImage(100, 30, 2)});
    const int32_t second = textures.addList({testsupport::patternImage(32, 32, 3)});
    testsupport::WorldBuilder world = testsupport::sampleWorldBuilder();
    // Movable parts west of the start: a wall switch, a door whose floor tile is a wall while
    // it is shut, a small platform maze of 3 x 2 and a second wall switch (level_objects.cpp
    // places their props).
    world.addPartAt(-40, 0);
    world.addPartAt(-200, 0, 0, 40, 1);
    world.addPartGrid(-500, 300, 3, 2, 100);
    // A second wall switch that switches a force field off, far south-west of the start so
    // that the field's hum is not heard there.
    world.addPartAt(-1000, -900);
    world.textureLists(3, {{first, 1}, {second, 1}});
    world.automap(automapImage(), true);
    return {world.build().bytes, textures.build()};
}

} // namespace

KRUX_SAMPLE_LUMP(level_world, testsupport::kSampleLevelLump) { lump.add("tutor.world", sampleLevel().world); }

KRUX_SAMPLE_DATA(level_textures) { testsupport::writeFile(installFolder / "res" / "tutor.tex", sampleLevel().textures); }
