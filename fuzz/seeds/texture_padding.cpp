// Seeds for the texture padding target: lumps of ".tex" images (32-bit and 8-bit, sides on and
// off powers of two, one texel wide or high, a shared entry, a particle texture, an
// environment texture and a font's texture), lumps with rows of every released kind sharing
// an entry's data (a ".fnt" row on an image once released a texture through the image's
// palette word), and world entries whose objects and automap name images with textures. The
// first byte picks the lump (0) or the world (1).
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/registry.h"
#include "tests/support/shared_row_lumps.h"
#include "tests/support/tex_builder.h"
#include "tests/support/world_builder.h"

#include <string>

using namespace testsupport;

namespace {

// A 32-bit image whose texels all differ, so that a copy from the wrong texel shows.
std::vector<uint8_t> deepImage(int16_t width, int16_t height) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(i * 7 + k * 61 + 1));
    return buildTexImage(desc);
}

// An 8-bit image: a palette and indexes that all differ along a row.
std::vector<uint8_t> indexedImage(int16_t width, int16_t height) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    desc.flags = kTexHasTexture;
    for (int i = 0; i < 1024; ++i) desc.palette.push_back(uint8_t(i * 3));
    for (int i = 0; i < width * height; ++i) desc.indexes.push_back(uint8_t(i * 5 + 2));
    return buildTexImage(desc);
}

std::vector<uint8_t> withChoice(uint8_t choice, std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), choice);
    return bytes;
}

} // namespace

KRUX_FUZZ_SEEDS(texture_padding) {
    LumpBuilder images;
    images.add("a_deep.tex", deepImage(5, 3))
        .add("b_square.tex", deepImage(8, 8))
        .addShared("c_shared.tex")
        .add("d_indexed.tex", indexedImage(6, 5))
        .add("e_column.tex", deepImage(1, 7))
        .add("f_row.tex", indexedImage(9, 1))
        .add("g_particletex.tex", deepImage(3, 3))
        .add("h.etex", indexedImage(4, 2));
    sink.add("lump_images", withChoice(0, images.build()));

    SampleFontDesc font;
    font.cellWidth = 3;
    font.cellHeight = 5;
    sink.add("lump_font", withChoice(0, LumpBuilder().add("font.fnt", buildSampleFont(font)).build()));

    LumpBuilder plain;
    plain.add("plain.tex", plainImageRecord(16, 16)).add("big.tex", deepImage(33, 2));
    sink.add("lump_plain_and_wide", withChoice(0, plain.build()));

    for (const SharedRowLump& c : sharedRowLumps()) sink.add("lump_shared_on_" + c.name, withChoice(0, c.lump.build()));
    for (const SharedRowLump& c : droppedOwnerLumps()) sink.add("lump_shared_on_" + c.name, withChoice(0, c.lump.build()));

    WorldBuilder world = sampleWorldBuilder();
    const int deep = world.addImage(deepImage(6, 3));
    const int indexed = world.addImage(indexedImage(3, 10));
    for (int image : {deep, indexed, deep}) {
        WorldObjectDesc o;
        o.image = image;
        world.addObject(o);
    }
    world.automap(indexedImage(12, 12), true);
    sink.add("world_images", withChoice(1, world.build().bytes));
    sink.add("world_sample", withChoice(1, sampleWorldBuilder().build().bytes));
}
