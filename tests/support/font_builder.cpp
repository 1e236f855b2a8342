#include "tests/support/font_builder.h"

#include "tests/support/byte_writer.h"
#include "tests/support/lump_builder.h"
#include "tests/support/pad_pictures.h"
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

namespace {

// Rows of five dots (0x10 the left one) from the top, for '!' to '~'.
constexpr uint8_t kDotGlyphs[94][7] = {
    {0x04, 0x04, 0x04, 0x04, 0x00, 0x00, 0x04}, // !
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}, // "
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}, // #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, // $
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}, // %
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, // &
    {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}, // '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, // (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}, // )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, // *
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}, // +
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}, // ,
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}, // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, // :
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}, // ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, // <
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}, // =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, // >
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, // ?
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, // @
    {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}, // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, // X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, // Z
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}, // [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}, // ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, // ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}, // _
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}, // `
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}, // a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}, // b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}, // c
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}, // d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}, // e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}, // f
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}, // g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, // h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}, // i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}, // j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}, // k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}, // m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}, // n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}, // o
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}, // p
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}, // q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}, // r
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}, // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}, // t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}, // u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}, // v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}, // w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}, // x
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}, // y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}, // z
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02}, // {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // |
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08}, // }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}, // ~
};

// The dot size of a lettered font: the largest whole step at which the 5 x 7 dots fit the
// advance box (cellWidth x cellHeight) with a texel to spare.
int dotScale(const SampleFontDesc& desc) {
    return std::max(1, std::min((desc.cellWidth - 1) / 5, (desc.cellHeight - 1) / 7));
}

// Where a lettered font's glyphs lie in its texture: cells of the dots plus the outline and a
// transparent texel on every side (so that filtering at a cell's edge reads transparency, not
// the neighbour's outline), or the advance box when there is no outline.
struct LetteredLayout {
    int scale = 1;
    int cellWidth = 0, cellHeight = 0; // texture cell
    int left = 0, top = 0;             // the dots' first texel within the cell
    int16_t verticalOffset = 0;        // puts the dots' middle on the line's middle
};

// The glyph offset that puts the dots' middle (their first texel `top` texels into the glyph's
// quad) kLetteredLineMiddle units below the y a text is drawn at.
int16_t middledOffset(int top, int scale) {
    return int16_t(3 * kLetteredLineMiddle - top - 7 * scale / 2);
}

// A button picture's place in a lettered font's texture, below the letters' cells.
struct ButtonCell {
    uint16_t code;
    int left = 0, top = 0;
    ButtonPicture picture;
};

// The pictures of the button glyphs (one for each picture, not for the codes that share one),
// packed in rows under the 16 x 6 letter cells; textureHeight becomes the height they need.
std::vector<ButtonCell> buttonCells(const SampleFontDesc& desc, const LetteredLayout& l, int& textureHeight) {
    std::vector<ButtonCell> cells;
    textureHeight = 6 * l.cellHeight;
    if (!desc.buttonGlyphs) return cells;
    const int width = 16 * l.cellWidth;
    int x = 0, y = textureHeight, rowHeight = 0;
    for (uint16_t code : kButtonGlyphCodes) {
        if (buttonPictureCode(code) != code) continue;
        ButtonCell cell{code, 0, 0, buttonGlyphPicture(code, l.scale, desc.outline)};
        if (x > 0 && x + cell.picture.width > width) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        cell.left = x;
        cell.top = y;
        x += cell.picture.width;
        rowHeight = std::max(rowHeight, cell.picture.height);
        cells.push_back(std::move(cell));
    }
    textureHeight = y + rowHeight;
    return cells;
}

LetteredLayout letteredLayout(const SampleFontDesc& desc) {
    LetteredLayout l;
    l.scale = dotScale(desc);
    const int boxTop = (desc.cellHeight - 7 * l.scale) / 2;
    if (desc.outline <= 0) {
        l.cellWidth = desc.cellWidth;
        l.cellHeight = desc.cellHeight;
        l.left = (desc.cellWidth - 5 * l.scale) / 2;
        l.top = boxTop;
        l.verticalOffset = middledOffset(l.top, l.scale);
        return l;
    }
    const int pad = desc.outline + 1;
    l.cellWidth = 5 * l.scale + 2 * pad;
    l.cellHeight = 7 * l.scale + 2 * pad;
    l.left = l.top = pad;
    l.verticalOffset = middledOffset(l.top, l.scale);
    return l;
}

// A texture of 16 x 6 cells, each holding its character's dots in textureColour, ringed by
// `outline` texels of outlineColour (a square ring: the dots are square) on transparency; the
// button pictures below them.
std::vector<uint8_t> letteredTexture(const SampleFontDesc& desc, const std::vector<ButtonCell>& buttons,
                                     int textureHeight) {
    const LetteredLayout l = letteredLayout(desc);
    TexDesc tex;
    tex.width = int16_t(16 * l.cellWidth);
    tex.height = int16_t(textureHeight);
    tex.flags = kTexHasTexture | kTex32Bit | kTexBlended;
    tex.rgba.assign(size_t(tex.width) * size_t(tex.height) * 4, 0);
    const auto put = [&](int x, int y, uint32_t colour) {
        const size_t at = (size_t(y) * size_t(tex.width) + size_t(x)) * 4;
        for (int k = 0; k < 4; ++k) tex.rgba[at + size_t(k)] = uint8_t(colour >> (8 * k));
    };
    for (int cell = 0; cell < 94; ++cell) {
        const int cellX = (cell % 16) * l.cellWidth, cellY = (cell / 16) * l.cellHeight;
        const int dotsX = cellX + l.left, dotsY = cellY + l.top;
        const auto ink = [&](int x, int y) { // x, y relative to the dots' first texel
            if (x < 0 || y < 0 || x >= 5 * l.scale || y >= 7 * l.scale) return false;
            return (kDotGlyphs[cell][y / l.scale] & (0x10 >> (x / l.scale))) != 0;
        };
        const int r = std::max(0, desc.outline);
        for (int y = -r; y < 7 * l.scale + r; ++y)
            for (int x = -r; x < 5 * l.scale + r; ++x) {
                if (ink(x, y)) {
                    put(dotsX + x, dotsY + y, desc.textureColour);
                    continue;
                }
                bool near = false;
                for (int dy = -r; dy <= r && !near; ++dy)
                    for (int dx = -r; dx <= r && !near; ++dx) near = ink(x + dx, y + dy);
                if (near) put(dotsX + x, dotsY + y, desc.outlineColour);
            }
    }
    for (const ButtonCell& b : buttons)
        for (int y = 0; y < b.picture.height; ++y)
            std::copy_n(b.picture.rgba.begin() + std::ptrdiff_t(y) * b.picture.width * 4, b.picture.width * 4,
                        tex.rgba.begin() + (std::ptrdiff_t(b.top + y) * tex.width + b.left) * 4);
    return buildTexImage(tex);
}

} // namespace

void drawDotText(std::vector<uint8_t>& rgba, int width, int height, int x, int y, int scale,
                 const std::string& text, uint32_t colour) {
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c >= 127) continue;
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column) {
                if (!(kDotGlyphs[c - '!'][row] & (0x10 >> column))) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = x + (int(i) * 6 + column) * scale + dx, py = y + row * scale + dy;
                        if (px < 0 || py < 0 || px >= width || py >= height) continue;
                        const size_t at = (size_t(py) * size_t(width) + size_t(px)) * 4;
                        for (int k = 0; k < 4; ++k) rgba.at(at + size_t(k)) = uint8_t(colour >> (8 * k));
                    }
            }
    }
}

int16_t sampleFontGlyph(char c) {
    return c > ' ' && c < 127 ? int16_t(c - ' ') : 0;
}

std::vector<uint8_t> buildSampleFont(const SampleFontDesc& desc) {
    FontBuilder b;
    b.glyph({' ', 0, 0, 0, 0, 0, desc.spaceAdvance, std::nullopt});
    const LetteredLayout l = desc.lettered ? letteredLayout(desc) : LetteredLayout{};
    const int cellWidth = desc.lettered ? l.cellWidth : desc.cellWidth;
    const int cellHeight = desc.lettered ? l.cellHeight : desc.cellHeight;
    int textureHeight = 0;
    const std::vector<ButtonCell> buttons = desc.lettered ? buttonCells(desc, l, textureHeight) : std::vector<ButtonCell>{};
    // A button's glyph: its picture's middle on the letters' middle, a dot of space after it.
    const auto buttonGlyph = [&](uint16_t code) {
        for (const ButtonCell& cell : buttons)
            if (cell.code == buttonPictureCode(code)) {
                const ButtonPicture& p = cell.picture;
                const int lettersMiddle = l.verticalOffset + l.top + 7 * l.scale / 2;
                const int inner = p.width - 2 * (desc.outline + 1);
                return FontGlyph{code, int16_t(cell.left), int16_t(cell.left + p.width), int16_t(cell.top),
                                 int16_t(cell.top + p.height), int16_t(lettersMiddle - p.centreY),
                                 int16_t(inner + l.scale), std::nullopt};
            }
        return FontGlyph{};
    };
    for (int c = '!'; c < 127; ++c) {
        if (!buttons.empty() && c >= 0x7B) {
            // Glyph 94 is X's picture: texts carry its glyph code 0xF85E for that button.
            b.glyph(buttonGlyph(uint16_t(c == 0x7D ? 0x7E : c == 0x7E ? 0x7D : c)));
            continue;
        }
        const int cell = c - '!';
        const int16_t left = int16_t((cell % 16) * cellWidth);
        const int16_t top = int16_t((cell / 16) * cellHeight);
        b.glyph({uint16_t(c), left, int16_t(left + cellWidth), top, int16_t(top + cellHeight),
                 desc.lettered ? l.verticalOffset : int16_t(3), desc.advance, std::nullopt});
    }
    if (!buttons.empty())
        for (uint16_t code : kButtonGlyphCodes)
            if (code > 0x7E) b.glyph(buttonGlyph(code));
    b.mapCharacters();
    b.kerning(sampleFontGlyph('A'), sampleFontGlyph('V'), desc.kerningAV);
    b.kerning(sampleFontGlyph('V'), sampleFontGlyph('A'), desc.kerningAV);
    b.texture(desc.lettered ? letteredTexture(desc, buttons, textureHeight)
                            : solidTexImage(int16_t(16 * desc.cellWidth), int16_t(6 * desc.cellHeight),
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

SampleFontDesc letteredFontDesc(int16_t cellWidth, int16_t cellHeight) {
    SampleFontDesc d;
    d.lettered = true;
    d.textureColour = kLetteredInk;
    d.outline = kLetteredOutline;
    d.cellWidth = cellWidth;
    d.cellHeight = cellHeight;
    d.advance = cellWidth;
    d.spaceAdvance = int16_t(cellWidth * 2 / 3);
    d.kerningAV = -1;
    d.buttonGlyphs = true;
    return d;
}

void addLetteredSampleFonts(LumpBuilder& lump) {
    // Glyphs are drawn at a third of their texels: dots of 4 and 3 texels give letters 9 and 7
    // units high on the 480-line screen. Each advance leaves room for the outlines between
    // two letters (the dots' width and one outline at least), so that a letter's outline never
    // covers the ink of the letter before it.
    lump.add("gamefonta.fnt", buildSampleFont(letteredFontDesc(24, 32)));
    lump.add("gamefontmed.fnt", buildSampleFont(letteredFontDesc(18, 24)));
    lump.add("gamefontsmall.fnt", buildSampleFont(letteredFontDesc(18, 22)));
}

} // namespace testsupport
