// Seeds for fuzz/font.cpp: the sample font and damaged variants from the font builder.
#include "tests/support/font_builder.h"
#include "tests/support/registry.h"
#include "tests/support/tex_builder.h"

using namespace testsupport;

namespace {

// Three glyphs (space, A, V), a character map, three kerning pairs and a 4 by 4 white texture;
// each seed below builds its own fresh copy of this font before damaging it.
FontBuilder smallFont() {
    FontBuilder b;
    b.glyph({' ', 0, 0, 0, 0, 0, 15, std::nullopt});
    b.glyph({'A', 0, 12, 0, 16, 2, 30, std::nullopt});
    b.glyph({'V', 12, 24, 0, 16, -3, 30, std::nullopt});
    b.mapCharacters().kerning(1, 2, -6).kerning(2, 2, -3).kerning(2, 1, 4);
    b.texture(solidTexImage(4, 4, 0xFFFFFFFFu));
    return b;
}

} // namespace

KRUX_FUZZ_SEEDS(font) {
    SampleFontDesc tiny;
    tiny.cellWidth = 1;
    tiny.cellHeight = 1;
    sink.add("sample", buildSampleFont(tiny));
    sink.add("small", smallFont().build());
    sink.add("map_past_count", smallFont().map('Z', 7).build());
    sink.add("count_2048", smallFont().count(2048).build());
    // Another undamaged copy is built only to measure the file, so the kerning table is placed two
    // bytes before its end.
    sink.add("kerning_at_end", smallFont().kerningOffset(int32_t(smallFont().build().size()) - 2).build());
    // Likewise the texture is placed eight bytes before the end of the undamaged file.
    sink.add("texture_outside", smallFont().textureOffset(int32_t(smallFont().build().size()) - 8).build());
    FontBuilder walk = smallFont();
    // A fourth glyph whose optional last field is 9, which the seed names a first row past the
    // table.
    walk.glyph({'W', 0, 1, 0, 1, 0, 1, int16_t(9)});
    sink.add("first_row_past_table", walk.build());
    std::vector<uint8_t> cut = smallFont().build();
    cut.resize(530);
    sink.add("cut", cut);
    sink.add("one_byte", {0xEA});
}
