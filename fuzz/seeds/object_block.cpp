#include "tests/support/object_block_builder.h"
#include "tests/support/registry.h"

namespace {

testsupport::ObjectBlockRecord seedRecord(const char* name, float x,
                                          std::vector<std::optional<std::string>> params) {
    testsupport::ObjectBlockRecord r;
    r.className = name;
    r.x = x;
    r.y = 2 * x;
    r.params = std::move(params);
    r.state = {1, 0, 0, 0};
    return r;
}

testsupport::ObjectBlockBuilder seedBlock(bool state) {
    testsupport::ObjectBlockBuilder b;
    b.withState(state)
        .record(seedRecord("Thing", 1, {"a=1", std::nullopt, "callName=x"}))
        .record(seedRecord("class Thing", 2, {"a=1"}))
        .record(seedRecord("Player1", 3, {"default=1", "from=tower"}))
        .record(seedRecord("charAmbient_Light", 100, {}))
        .record(seedRecord("Zap", 4, {}))
        .record(seedRecord("Unknown", 5, {"b=2"}))
        .record(testsupport::creatureRecord("Beast", 6, 6, 0x5, 0, 12))
        .record(testsupport::creatureRecord("Beast", 7, 7, 0x1, 4, -3, "beast_death.anm"));
    return b;
}

// Creatures with faulty states: a far name offset, a name cut short, a short state.
testsupport::ObjectBlockBuilder creatureFaults() {
    testsupport::ObjectBlockBuilder b;
    b.withState(true);
    testsupport::ObjectBlockRecord far = testsupport::creatureRecord("Beast", 1, 1, 0, 0, 0);
    far.state = testsupport::creatureStateBytes(0, 0, -1, 0x7FFFFFF0);
    testsupport::ObjectBlockRecord eight = testsupport::creatureRecord("Beast", 2, 2, 0, 0, 0);
    eight.state.resize(8);
    testsupport::ObjectBlockRecord shortState = testsupport::creatureRecord("Beast", 3, 3, 0, 0, 5);
    shortState.state.resize(3); // 4 bytes with the record padding
    b.record(far).record(eight).record(shortState);
    return b;
}

// The game's creature classes with their keys: variants, a placed corpse, held, saved dead.
testsupport::ObjectBlockBuilder creatureClasses() {
    testsupport::ObjectBlockBuilder b;
    b.withState(true)
        .record(seedRecord("BugBear", 10, {"type=2", "wait=1"}))
        .record(seedRecord("BugBear", 11, {"type=99999999999"}))
        .record(seedRecord("Gnoll", 12, {"dead=1"}))
        .record(seedRecord("Gnoll", 13, {"type=1"}))
        .record(testsupport::creatureRecord("Umberhulk", 14, 14, 0x1, 0, 0, "hulk_death.anm"))
        .record(testsupport::creatureRecord("BugBear", 15, 15, 75, 0, 20));
    return b;
}

} // namespace

KRUX_FUZZ_SEEDS(object_block) {
    using testsupport::ObjectBlockFault;
    sink.add("level", seedBlock(false).build());
    sink.add("saved", seedBlock(true).build());
    sink.add("unshared", seedBlock(false).shareStrings(false).build());
    sink.add("empty", testsupport::ObjectBlockBuilder().build());
    sink.add("creature-faults", creatureFaults().build());
    sink.add("creature-classes", creatureClasses().build());
    const std::pair<const char*, ObjectBlockFault> faults[] = {
        {"length-zero", ObjectBlockFault::RecordLengthZero},
        {"length-negative", ObjectBlockFault::RecordLengthNegative},
        {"length-past-end", ObjectBlockFault::RecordLengthPastEnd},
        {"count-beyond", ObjectBlockFault::CountBeyondData},
        {"area-outside", ObjectBlockFault::StringAreaOutside},
        {"name-outside", ObjectBlockFault::NameOffsetOutside},
        {"param-outside", ObjectBlockFault::ParamOffsetOutside},
        {"unterminated", ObjectBlockFault::UnterminatedString},
        {"list-past-record", ObjectBlockFault::ListPastRecord},
    };
    for (const auto& [name, fault] : faults)
        sink.add(name, seedBlock(true).fault(fault, 2).build());
}
