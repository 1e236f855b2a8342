// Seeds for the model target: models from the builder, header-only and whole (vertices,
// strips, palettes, variants, attachments, body points), cut short, with counts that disagree
// with the records, and with each kind of damage the fix-up refuses or bounds.
#include "tests/support/registry.h"
#include "tests/support/vif_builder.h"

using namespace testsupport;

// The first group of seeds comes from plain cube parts, and the second from skinnedBoxModel. Each
// seed after its base sets the builder options named in its label.
KRUX_FUZZ_SEEDS(vif_header) {
    sink.add("one_part", VifBuilder().cubePart(-8, 8).build());
    // Three parts with flags 0x2 and hidden mask 0x6, plus two variants, each given two mask
    // values.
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
    // Over a single real part, the part count is set to 100 here and to -3 below, so the count
    // disagrees with the records present.
    sink.add("count_too_large", VifBuilder().cubePart(-8, 8).partCount(100).build());
    sink.add("negative_count", VifBuilder().cubePart(-8, 8).partCount(-3).build());
    sink.add("variant_past_end", VifBuilder().flags(0x2).cubePart(-8, 8).variantByte(250).build());
    // Two parts are built, then the output is cut to 190 bytes.
    sink.add("cut", VifBuilder().cubePart(-8, 8).cubePart(1, 2).truncate(190).build());
    // The given corners run from z = 8 down to z = -8.
    sink.add("upside_down_box", VifBuilder().part({{0, 0, 8}, {0, 0, -8}, 0}).build());
    // Cut to 17 bytes, which the seed's name takes as the header alone.
    sink.add("header_only", VifBuilder().truncate(17).build());
    sink.add("skinned_box", skinnedBoxModel().build());
    sink.add("halo_vertices", skinnedBoxModel().flags(0x22).build());
    sink.add("tables_after_indices", skinnedBoxModel().tablesAfterIndices(true).build());
    sink.add("index_block_at_1000", skinnedBoxModel().indexBlockAt(1000).build());
    // Part counts of 64 and -1 over the skinned box.
    sink.add("parts_64", skinnedBoxModel().partCount(64).build());
    sink.add("parts_minus_1", skinnedBoxModel().partCount(-1).build());
    sink.add("boundaries_out_of_order", skinnedBoxModel().boundary(2, 1).build());
    sink.add("index_past_vertices", skinnedBoxModel().strip(0, 1, {1, 8}).build());
    sink.add("palette_minus_2", skinnedBoxModel().palette(0, 5, -2).build());
    sink.add("palette_64", skinnedBoxModel().palette(1, 7, 64).build());
    sink.add("palette_slot_44", skinnedBoxModel().palette(0, 44, 1).build());
    sink.add("points_past_entry", skinnedBoxModel().pointCounts(3, 1000).build());
    sink.add("point_stream_past_entry", skinnedBoxModel().pointByte(250).build());
    sink.add("tables_past_entry", skinnedBoxModel().variantByte(250).attachmentByte(251).build());
    // 8 * 32 - 2 gives 254 vertex bytes, two short of a multiple of 32.
    sink.add("vertex_bytes_off_stride", skinnedBoxModel().vertexBytes(8 * 32 - 2).build());
    sink.add("point_slot_64", skinnedBoxModel().point({{0, 0, 0}, 256, 1}).build());
}
