// Seeds for the texture padding target: lumps of ".tex" images (32-bit and 8-bit, sides on and
// off powers of two, one texel wide or high, a shared entry, a particle texture, an
// environment texture and a font's texture), a lump of clips bound to its own sound beside an
// image, lumps with rows of every released kind sharing an entry's data (a ".fnt" row on an
// image once released a texture through the image's palette word), and world entries whose
// objects and automap name images with textures. The first byte picks the lump (0) or the
// world (1).
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/registry.h"
#include "tests/support/shared_row_lumps.h"
#include "tests/support/sounding_lump.h"
#include "tests/support/tex_builder.h"
#include "tests/support/world_builder.h"

#include <string>

using namespace testsupport;

namespace {

std::vector<uint8_t> withChoice(uint8_t choice, std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), choice);
    return bytes;
}

} // namespace

KRUX_FUZZ_SEEDS(texture_padding) {
    LumpBuilder images;
    images.add("a_deep.tex", patternTexImage(5, 3))
        .add("b_square.tex", patternTexImage(8, 8))
        .addShared("c_shared.tex")
        .add("d_indexed.tex", patternIndexedTexImage(6, 5))
        .add("e_column.tex", patternTexImage(1, 7))
        .add("f_row.tex", patternIndexedTexImage(9, 1))
        .add("g_particletex.tex", patternTexImage(3, 3))
        .add("h.etex", patternIndexedTexImage(4, 2));
    sink.add("lump_images", withChoice(0, images.build()));

    SampleFontDesc font;
    font.cellWidth = 3;
    font.cellHeight = 5;
    sink.add("lump_font", withChoice(0, LumpBuilder().add("font.fnt", buildSampleFont(font)).build()));

    LumpBuilder plain;
    plain.add("plain.tex", plainImageRecord(16, 16)).add("big.tex", patternTexImage(33, 2));
    sink.add("lump_plain_and_wide", withChoice(0, plain.build()));

    LumpBuilder sounding = soundingClipLump("talk", 0.05);
    sounding.add("z_image.tex", patternTexImage(7, 5));
    sink.add("lump_sounding_clips", withChoice(0, sounding.build()));

    for (const SharedRowLump& c : sharedRowLumps()) sink.add("lump_shared_on_" + c.name, withChoice(0, c.lump.build()));
    for (const SharedRowLump& c : droppedOwnerLumps()) sink.add("lump_shared_on_" + c.name, withChoice(0, c.lump.build()));

    WorldBuilder world = sampleWorldBuilder();
    const int deep = world.addImage(patternTexImage(6, 3));
    const int indexed = world.addImage(patternIndexedTexImage(3, 10));
    for (int image : {deep, indexed, deep}) {
        WorldObjectDesc o;
        o.image = image;
        world.addObject(o);
    }
    world.automap(patternIndexedTexImage(12, 12), true);
    sink.add("world_images", withChoice(1, world.build().bytes));
    sink.add("world_sample", withChoice(1, sampleWorldBuilder().build().bytes));
}
