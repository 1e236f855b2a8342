// Seeds for the cut scene target: items from the cut builder, plain and damaged.
#include "tests/support/cut_builder.h"
#include "tests/support/registry.h"

namespace {

using testsupport::CutBuilder;

// One full cut using every builder section: flags, subtitle, voice and music names, two actors,
// camera keys, commands and events; each damaged seed below is a fresh copy of it with one damage.
CutBuilder full() {
    CutBuilder b;
    b.flags(0x1E)
        .subtitles("intro1")
        .voice("v_a")
        .music("m_a")
        .actor("Player", 10, 20, 0, 0x4000, 1)
        .actor("Switch", 100, 0, 0, 0, 0)
        .camera(0.5f, 0, 300, -300, 250)
        .camera(0.5f, 1, 60000)
        .camera(0.5f, 3, 0)
        .camera(1.0f, 4)
        .camera(1.0f, 5)
        .camera(1.0f, 6, 100)
        .command(0.0f, 2)
        .command(0.5f, 0)
        .command(0.6f, 3)
        .command(0.7f, 7)
        .event(1.0f, 0, 0, 10, 10, 0)
        .event(1.0f, 0, 1, 1)
        .event(1.2f, 0, 2, 0, 4, 0xBADFEED)
        .event(1.3f, 1, 3)
        .event(1.4f, 1, 4)
        .event(1.5f, 5, 7)
        .command(2.0f, 1);
    return b;
}

} // namespace

KRUX_FUZZ_SEEDS(cut_scene) {
    sink.add("full", full().build());
    // The smallest cut here: two commands, with no flags, names, actors, cameras or events.
    sink.add("plain", CutBuilder().command(0.5f, 0).command(1.0f, 1).build());
    // Flags 0x03 with three camera keys at time zero and a closing command at time 1.
    sink.add("prepared", CutBuilder().flags(0x03).camera(0, 0).camera(0, 1).camera(0, 2).command(1, 1).build());
    // Fifteen damages in all, each applied to its own fresh copy of the full cut.
    const CutBuilder::Damage damages[] = {
        CutBuilder::Damage::EventsOutside,       CutBuilder::Damage::ActorsOutside,
        CutBuilder::Damage::EventCountTooLarge,  CutBuilder::Damage::NegativeCount,
        CutBuilder::Damage::NoRoom,              CutBuilder::Damage::UnterminatedSubtitle,
        CutBuilder::Damage::UnterminatedVoice,   CutBuilder::Damage::UnterminatedMusic,
        CutBuilder::Damage::UnterminatedClass,   CutBuilder::Damage::NanTime,
        CutBuilder::Damage::HugeTime,            CutBuilder::Damage::Truncated,
        CutBuilder::Damage::NanPosition,         CutBuilder::Damage::InfinitePosition,
        CutBuilder::Damage::NegativeInfinitePosition,
    };
    // Seeds are named by their place in the list, damaged_0 to damaged_14, so reordering the list
    // renames them.
    int n = 0;
    for (CutBuilder::Damage d : damages)
        sink.add("damaged_" + std::to_string(n++), full().damage(d).build());
    // A Kobold made at a position that is not a number turned toward it on its first update.
    sink.add("kobold_nan_position", CutBuilder()
                                        .flags(0x02)
                                        .actor("Kobold", 0, 0, 0, 0, 1)
                                        .event(0.0f, 0, 0, 10, 10, 0)
                                        .event(0.5f, 0, 1, 0)
                                        .command(1.0f, 1)
                                        .damage(CutBuilder::Damage::NanPosition)
                                        .build());
}
