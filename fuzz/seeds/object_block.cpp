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
        .record(seedRecord("Unknown", 5, {"b=2"}));
    return b;
}

} // namespace

KRUX_FUZZ_SEEDS(object_block) {
    using testsupport::ObjectBlockFault;
    sink.add("level", seedBlock(false).build());
    sink.add("saved", seedBlock(true).build());
    sink.add("unshared", seedBlock(false).shareStrings(false).build());
    sink.add("empty", testsupport::ObjectBlockBuilder().build());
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
