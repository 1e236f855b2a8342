// Seeds for the model header target: models from the builder, with and without tables,
// cut short and with counts that disagree with the records.
#include "tests/support/registry.h"
#include "tests/support/vif_builder.h"

using namespace testsupport;

KRUX_FUZZ_SEEDS(vif_header) {
    sink.add("one_part", VifBuilder().cubePart(-8, 8).build());
    sink.add("three_parts_variants", VifBuilder()
                                         .flags(0x2)
                                         .hiddenMask(0x6)
                                         .cubePart(-8, 8)
                                         .cubePart(0, 20, 1)
                                         .cubePart(-20, -4, 2)
                                         .variant(0x2, 0x1)
                                         .variant(0x4, 0x0)
                                         .build());
    sink.add("no_hull", VifBuilder().cubePart(-8, 8).hull(false).build());
    sink.add("count_too_large", VifBuilder().cubePart(-8, 8).partCount(100).build());
    sink.add("negative_count", VifBuilder().cubePart(-8, 8).partCount(-3).build());
    sink.add("variant_past_end", VifBuilder().flags(0x2).cubePart(-8, 8).variantByte(250).build());
    sink.add("cut", VifBuilder().cubePart(-8, 8).cubePart(1, 2).truncate(190).build());
    sink.add("upside_down_box", VifBuilder().part({{0, 0, 8}, {0, 0, -8}, 0}).build());
    sink.add("header_only", VifBuilder().truncate(17).build());
}
