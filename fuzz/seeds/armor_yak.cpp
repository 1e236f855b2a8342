// Seeds for the armour file target: a file with the pieces it asks for, and each kind of
// damage the streaming refuses (a piece larger than its slot, a size, texture offset or file
// offset out of range, a file cut inside a piece, a model the fix-up refuses).
#include "player/item_values.h"
#include "player/items.h"
#include "tests/support/armor_yak_builder.h"
#include "tests/support/registry.h"
#include "tests/support/tex_builder.h"
#include "render/tex_image.h"
#include "kot/system/bytes.h"

using namespace testsupport;

namespace {

int rowOf(const char* name) { return itemTypeTable[findItemTypeByName(name)].model; }

ArmorYakBuilder full() {
    ArmorYakBuilder b;
    for (int c = 0; c < 4; ++c) {
        b.piece(rowOf("leatherhelmet"), c).piece(rowOf("leatherboots") + 1, c);
        b.piece(rowOf("chaingloves"), c).piece(rowOf("hplatemail") + 1, c);
    }
    return b;
}

ArmorYakBuilder withHelmet(ArmorPiece p) {
    ArmorYakBuilder b;
    p.row = rowOf("leatherhelmet");
    return b.piece(p);
}

} // namespace

KRUX_FUZZ_SEEDS(armor_yak) {
    sink.add("every_piece", full().build());
    sink.add("index_only", full().index());
    sink.add("cut_in_a_piece", full().truncate(4096 + 2048 + 100).build());
    ArmorPiece big;
    big.padTo = 47104 + 1;
    sink.add("larger_than_its_slot", withHelmet(big).build());
    ArmorPiece size;
    size.size = -5;
    sink.add("negative_size", withHelmet(size).build());
    ArmorPiece huge;
    huge.size = 0x7FFFFFFF;
    sink.add("huge_size", withHelmet(huge).build());
    ArmorPiece texture;
    texture.textureOffset = 0x7FFFFFF0;
    sink.add("texture_offset_past_the_piece", withHelmet(texture).build());
    ArmorPiece offset;
    offset.fileOffset = 1 << 30;
    sink.add("file_offset_past_the_end", withHelmet(offset).build());
    ArmorPiece junk;
    junk.model = std::vector<uint8_t>(300, 0xEE);
    sink.add("refused_model", withHelmet(junk).build());
    ArmorPiece lowest;
    lowest.texture = solidTexImage(4, 4, 0xFF40A0FFu);
    KOT::storeU32LE(lowest.texture.data() + kTexData, 0x80000000u);
    sink.add("texture_data_at_lowest_int32", withHelmet(lowest).build());
    sink.add("empty", {});
}
