// Seeds for the world entry target: the sample world, its damaged forms and a few shapes.
#include "tests/support/registry.h"
#include "tests/support/world_builder.h"

using namespace testsupport;

KRUX_FUZZ_SEEDS(world_block) {
    sink.add("sample", sampleWorldBuilder().build().bytes);
    for (int d = 0; d < kWorldDamageCount; ++d)
        sink.add(std::string("damaged_") + worldDamageName(static_cast<WorldDamage>(d)),
                 damagedSampleWorld(static_cast<WorldDamage>(d)));
    WorldBuilder empty;
    sink.add("empty", empty.build().bytes);
    WorldBuilder maze;
    maze.navigation(-3, 2, {".#.#.", ".....", "#.#.#"});
    maze.shadow(-16, -16, 48, 32, true);
    sink.add("maze", maze.build().bytes);
    WorldBuilder early = sampleWorldBuilder();
    early.automap(plainImageRecord(16, 16), false);
    sink.add("automap_first", early.build().bytes);
}
