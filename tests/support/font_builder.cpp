#include "tests/support/font_builder.h"

#include "tests/support/byte_writer.h"
#include "tests/support/lump_builder.h"
#include "tests/support/tex_builder.h"

#include <algorithm>

namespace testsupport {

namespace {
constexpr int32_t kHeader = 20 + 2 * 256;
} // namespace

int16_t FontBuilder::glyph(const FontGlyph& g) {
    glyphs_.push_back(g);
    return int16_t(glyphs_.size() - 1);
}

FontBuilder& FontBuilder::map(uint8_t code, int16_t index) {
    map_[code] = index;
    return *this;
}

FontBuilder& FontBuilder::mapCharacters() {
    for (size_t i = 1; i < glyphs_.size(); ++i)
        if (glyphs_[i].character < 256) map_[glyphs_[i].character] = int16_t(i);
    return *this;
}

FontBuilder& FontBuilder::kerning(int16_t previous, int16_t glyph, int16_t adjustment) {
    kerning_.push_back({previous, glyph, adjustment});
    return *this;
}

FontBuilder& FontBuilder::texture(std::vector<uint8_t> texImage) {
    texture_ = std::move(texImage);
    return *this;
}

int32_t FontBuilder::glyphTableAt() const { return kHeader; }
int32_t FontBuilder::kerningTableAt() const { return kHeader + int32_t(glyphs_.size()) * 16; }
int32_t FontBuilder::textureAt() const {
    return kerningTableAt() + int32_t(kerning_.size()) * 6;
}

std::vector<uint8_t> FontBuilder::build() const {
    std::vector<FontKerning> rows = kerning_;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const FontKerning& a, const FontKerning& b) { return a.glyph < b.glyph; });
    ByteWriter w;
    w.i16(count_.value_or(int16_t(glyphs_.size()))).zeros(6);
    w.i32(glyphOffset_.value_or(glyphTableAt()));
    w.i32(kerningOffset_.value_or(kerningTableAt()));
    w.i32(textureOffset_.value_or(textureAt()));
    for (int16_t m : map_) w.i16(m);
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        const FontGlyph& g = glyphs_[i];
        int16_t first = -1;
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].glyph == int16_t(i)) {
                first = int16_t(r);
                break;
            }
        w.u16(g.character).i16(g.left).i16(g.right).i16(g.top).i16(g.bottom);
        w.i16(g.verticalOffset).i16(g.advance).i16(g.firstKerningRow.value_or(first));
    }
    for (const FontKerning& k : rows) w.i16(k.previous).i16(k.glyph).i16(k.adjustment);
    w.bytes(texture_.empty() ? solidTexImage(4, 4, 0xFFFFFFFFu) : texture_);
    w.zeros(tail_);
    return w.data();
}

int16_t sampleFontGlyph(char c) {
    return c > ' ' && c < 127 ? int16_t(c - ' ') : 0;
}

std::vector<uint8_t> buildSampleFont(const SampleFontDesc& desc) {
    FontBuilder b;
    b.glyph({' ', 0, 0, 0, 0, 0, desc.spaceAdvance, std::nullopt});
    for (int c = '!'; c < 127; ++c) {
        const int cell = c - '!';
        const int16_t left = int16_t((cell % 16) * desc.cellWidth);
        const int16_t top = int16_t((cell / 16) * desc.cellHeight);
        b.glyph({uint16_t(c), left, int16_t(left + desc.cellWidth), top,
                 int16_t(top + desc.cellHeight), 3, desc.advance, std::nullopt});
    }
    b.mapCharacters();
    b.kerning(sampleFontGlyph('A'), sampleFontGlyph('V'), desc.kerningAV);
    b.kerning(sampleFontGlyph('V'), sampleFontGlyph('A'), desc.kerningAV);
    b.texture(solidTexImage(int16_t(16 * desc.cellWidth), int16_t(6 * desc.cellHeight),
                            desc.textureColour));
    return b.build();
}

void addSampleFonts(LumpBuilder& lump) {
    SampleFontDesc large;
    lump.add("gamefonta.fnt", buildSampleFont(large));
    SampleFontDesc medium;
    medium.cellWidth = 9;
    medium.cellHeight = 12;
    medium.advance = 27;
    medium.spaceAdvance = 12;
    lump.add("gamefontmed.fnt", buildSampleFont(medium));
    SampleFontDesc small;
    small.cellWidth = 6;
    small.cellHeight = 8;
    small.advance = 18;
    small.spaceAdvance = 9;
    lump.add("gamefontsmall.fnt", buildSampleFont(small));
}

} // namespace testsupport
