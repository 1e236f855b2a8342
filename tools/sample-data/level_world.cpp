// The sample level's world entry and its level texture file "res/tutor.tex".
#include "tests/support/files.h"
#include "tests/support/level_texture_builder.h"
#include "tests/support/sample_lumps.h"
#include "tests/support/sample_script.h"
#include "tests/support/world_builder.h"

namespace {

struct SampleLevel {
    std::vector<uint8_t> world, textures;
};

SampleLevel sampleLevel() {
    testsupport::LevelTextureBuilder textures;
    const int32_t first = textures.addList({testsupport::patternImage(64, 64, 1), testsupport::patternImage(100, 30, 2)});
    const int32_t second = textures.addList({testsupport::patternImage(32, 32, 3)});
    testsupport::WorldBuilder world = testsupport::sampleWorldBuilder();
    world.textureLists(3, {{first, 1}, {second, 1}});
    return {world.build().bytes, textures.build()};
}

} // namespace

KRUX_SAMPLE_LUMP(level_world, testsupport::kSampleLevelLump) { lump.add("tutor.world", sampleLevel().world); }

KRUX_SAMPLE_DATA(level_textures) { testsupport::writeFile(installFolder / "res" / "tutor.tex", sampleLevel().textures); }
