#pragma once
// ".fnt" font entries as stored in lumps: int16 glyph count at 0, int32 offsets of the glyph
// table (8), kerning table (12) and texture record (16) from the font's start, the 256-entry
// int16 map at 20, then the glyph table (16-byte glyphs), the kerning table (6-byte rows) and
// the ".tex" record. Knobs override single fields for the damage tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class LumpBuilder;

struct FontGlyph {
    uint16_t character = 0;
    int16_t left = 0, right = 0, top = 0, bottom = 0;
    int16_t verticalOffset = 0;
    int16_t advance = 0;
    std::optional<int16_t> firstKerningRow; // default: the glyph's first row, else -1
};

struct FontKerning {
    int16_t previous;
    int16_t glyph;
    int16_t adjustment;
};

class FontBuilder {
public:
    // Appends a glyph; returns its index.
    int16_t glyph(const FontGlyph& g);
    FontBuilder& map(uint8_t code, int16_t index);
    // Maps every glyph whose character is below 256 to its index (glyph 0 stays unmapped).
    FontBuilder& mapCharacters();
    // Rows are stored grouped by glyph, in the order added within a glyph.
    FontBuilder& kerning(int16_t previous, int16_t glyph, int16_t adjustment);
    FontBuilder& texture(std::vector<uint8_t> texImage);

    // Knobs.
    FontBuilder& count(int16_t v) { count_ = v; return *this; }
    FontBuilder& glyphTableOffset(int32_t v) { glyphOffset_ = v; return *this; }
    FontBuilder& kerningOffset(int32_t v) { kerningOffset_ = v; return *this; }
    FontBuilder& textureOffset(int32_t v) { textureOffset_ = v; return *this; }
    // Adds bytes after the texture record.
    FontBuilder& tail(size_t n) { tail_ = n; return *this; }

    std::vector<uint8_t> build() const;
    // Where build() puts each part.
    int32_t glyphTableAt() const;
    int32_t kerningTableAt() const;
    int32_t textureAt() const;

private:
    std::vector<FontGlyph> glyphs_;
    std::vector<FontKerning> kerning_;
    int16_t map_[256] = {};
    std::vector<uint8_t> texture_;
    std::optional<int16_t> count_;
    std::optional<int32_t> glyphOffset_, kerningOffset_, textureOffset_;
    size_t tail_ = 0;
};

// The ink of the sample installation's lettered fonts: white, ringed by a black outline
// kLetteredOutline texels wide (a pixel and a half at 1280 x 720, where a texel is a third of a virtual
// unit). Flat drawing counts a colour byte of 0x80 as full intensity, so a text shows the
// colour it is drawn with, and the outline (black under any colour) makes it read on a light
// panel, a dark band and the scene alike.
inline constexpr uint32_t kLetteredInk = 0xFFFFFFFFu;
inline constexpr uint32_t kLetteredOutlineColour = 0xFF000000u;
inline constexpr int kLetteredOutline = 3;

// Where the screens want a line of text: the y a text is drawn at is the top of its line, and
// the letters' middle lies this many virtual units below it (a row band or a frame's slot
// starts a little below the y its text is drawn at and is centred on this middle; a window's
// clip starts 6 units below its first line). The lettered fonts' glyph offsets put their dots'
// middle there, whatever their size.
inline constexpr int kLetteredLineMiddle = 14;

// A font for the ASCII printable characters: glyph 0 is the space (advance `spaceAdvance`);
// every other character is a glyph of one cell of a 16 x 6 cell texture of one colour, in
// character order. Each glyph's advance is 30, its vertical offset 3 (lettered: the offset
// that puts the dots' middle kLetteredLineMiddle units below the y). "A" then "V" kerns by
// kerningAV.
struct SampleFontDesc {
    int16_t spaceAdvance = 15;
    int16_t advance = 30;
    int16_t kerningAV = -6;
    int16_t cellWidth = 12;
    int16_t cellHeight = 16;
    uint32_t textureColour = 0xFFFFFFFFu;
    // Each cell holds its character drawn from a 5 x 7 dot pattern of our own (the dots in
    // textureColour, the rest transparent), scaled by whole steps to fill the cell, instead
    // of the cell's solid colour: text a person can read.
    bool lettered = false;
    // Lettered only: texels of outlineColour around the dots (0: none). The glyphs' texture
    // cells then hold the dots, the outline and a transparent texel on each side.
    int outline = 0;
    uint32_t outlineColour = kLetteredOutlineColour;
    // Lettered only: the glyph codes of pad buttons (tests/support/pad_pictures.h) drawn as
    // pictures of their buttons at the letters' dot size, centred on the letters' middle: the
    // codes 0x7B to 0x7E in place of "{", "|", "}" and "~" (0x7D as glyph 94, the glyph code
    // 0xF85E), the others as glyphs after them.
    bool buttonGlyphs = false;
};
std::vector<uint8_t> buildSampleFont(const SampleFontDesc& desc = {});
// "gamefonta.fnt", "gamefontmed.fnt" and "gamefontsmall.fnt": sample fonts of three sizes.
void addSampleFonts(LumpBuilder& lump);
// A lettered, outlined font whose dots fit an advance box of cellWidth x cellHeight texels and
// whose advance is cellWidth, with the button glyphs.
SampleFontDesc letteredFontDesc(int16_t cellWidth, int16_t cellHeight);
// The same three fonts, lettered and outlined: the sample installation's.
void addLetteredSampleFonts(LumpBuilder& lump);
// Draws ASCII text from the lettered fonts' 5 x 7 dots into 32-bit pixels (width x height,
// four bytes each, red first) from (x, y), each dot scale x scale pixels, 6 dots a character.
void drawDotText(std::vector<uint8_t>& rgba, int width, int height, int x, int y, int scale,
                 const std::string& text, uint32_t colour);
// The glyph index of an ASCII character in buildSampleFont (0 for the space and others); with
// the button glyphs, "}" and "~" (0x7D and 0x7E) have swapped places.
int16_t sampleFontGlyph(char c);

} // namespace testsupport
