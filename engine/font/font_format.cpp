/*
 * Checks, fixes up and reads bitmap font entries in place. fixUpFont runs validateFont on the
 * stored form, then writes the kerning row count and makes the three table offsets self-relative.
 * The readers fontGlyph, fontKerning and fontTexture expect that fixed-up form and find each table
 * through tableAt. A refused font is marked by a glyph count of 0, which fontGlyphCount and
 * fontUsable report as unusable.
 */
#include "engine/font/font_format.h"

#include "kot/system/bytes.h"

#include <algorithm>

namespace {

// The values are little-endian, and the signed readers reinterpret the raw bits.
int32_t i32At(const uint8_t* p) { return static_cast<int32_t>(KOT::loadU32LE(p)); }
int16_t i16At(const uint8_t* p) { return static_cast<int16_t>(KOT::loadU16LE(p)); }

// Stores the reason only when the caller asked for it, and always returns false so callers can
// return its result.
bool refuse(const char** why, const char* text) {
    if (why) *why = text;
    return false;
}

// Kerning rows between the kerning table and the next table after it, or the entry's end.
int64_t kerningRowsOf(int64_t kerning, int64_t glyphs, int64_t texture, int64_t size) {
    // The table ends at the nearest glyph table or texture record starting at or after it, else at
    // the entry end. Example: kerning 600, texture 700, glyphs 532, size 900 gives end 700 and
    // (700-600)/6 = 16 rows, and the 4 spare bytes are dropped.
    int64_t end = size;
    for (int64_t start : {glyphs, texture})
        if (start >= kerning && start < end) end = start;
    return end > kerning ? (end - kerning) / kKerningRowSize : 0;
}

// After the fix-up, each offset counts from its own field, so the table lies at the field position
// plus the stored value.
const uint8_t* tableAt(const uint8_t* font, int32_t field) {
    return font + field + i32At(font + field);
}

} // namespace

bool validateFont(const uint8_t* font, size_t size, const char** why) {
    if (!font || size < size_t(kFontFixedSize)) return refuse(why, "font shorter than its header");
    // Work in 64 bits so that an offset plus a table size cannot overflow.
    const int64_t n = static_cast<int64_t>(size);
    const int32_t count = i16At(font + kFontCountField);
    if (count < 1 || count > kMaxFontGlyphs) return refuse(why, "glyph count outside 1..2047");
    const int64_t glyphs = i32At(font + 8);
    const int64_t kerning = i32At(font + 12);
    const int64_t texture = i32At(font + 16);
    if (glyphs < 0 || glyphs + int64_t(count) * kGlyphSize > n)
        return refuse(why, "glyph table outside the font");
    // Only the start of the kerning table is checked here; its rows are counted later, up to the
    // next table.
    if (kerning < 0 || kerning > n) return refuse(why, "kerning table outside the font");
    if (texture < 0 || texture + kFontTextureRecordMinimum > n)
        return refuse(why, "texture record outside the font");
    // Negative map entries pass (they mean no glyph); entries at or above the count are refused.
    for (int32_t code = 0; code < kFontMapEntries; ++code)
        if (i16At(font + kFontMapField + 2 * code) >= count)
            return refuse(why, "map names a glyph past the count");
    const int64_t rows = kerningRowsOf(kerning, glyphs, texture, n);
    for (int32_t g = 0; g < count; ++g) {
        const int16_t first = i16At(font + glyphs + int64_t(g) * kGlyphSize + 14);
        // A negative first row means the glyph has no kerning; any other value must lie below the
        // row count.
        if (first >= 0 && first >= rows) return refuse(why, "kerning walk outside its table");
    }
    return true;
}

bool fixUpFont(uint8_t* font, int32_t size) {
    if (!font || size < 0) return false;
    // Validation comes before any rewrite, so a refused entry keeps its stored offsets.
    if (!validateFont(font, size_t(size))) {
        // A zero count marks the font missing; an entry under 2 bytes cannot hold the field.
        if (size >= 2) KOT::storeU16LE(font + kFontCountField, 0);
        return false;
    }
    // Rows must be counted from the absolute offsets before the loop below rewrites them.
    const int64_t rows = kerningRowsOf(i32At(font + 12), i32At(font + 8), i32At(font + 16), size);
    KOT::storeU32LE(font + kFontKerningRowsField, static_cast<uint32_t>(rows));
    // Each offset minus its field position: a glyph table at 532 in field 8 becomes 524, and
    // tableAt gives back 8 + 524 = 532.
    for (int32_t field : {8, 12, 16})
        KOT::storeU32LE(font + field, static_cast<uint32_t>(i32At(font + field) - field));
    return true;
}

bool fontUsable(const uint8_t* font) { return fontGlyphCount(font) > 0; }

// The range is checked again, so a refused or corrupt header reads as 0 glyphs.
int32_t fontGlyphCount(const uint8_t* font) {
    if (!font) return 0;
    const int32_t count = i16At(font + kFontCountField);
    return count > 0 && count <= kMaxFontGlyphs ? count : 0;
}

Glyph fontGlyph(const uint8_t* font, int32_t index) {
    if (index < 0 || index >= fontGlyphCount(font)) index = 0;
    const uint8_t* p = tableAt(font, 8) + index * kGlyphSize;
    Glyph g;
    g.character = KOT::loadU16LE(p);
    g.left = i16At(p + 2);
    g.right = i16At(p + 4);
    g.top = i16At(p + 6);
    g.bottom = i16At(p + 8);
    g.verticalOffset = i16At(p + 10);
    g.advance = i16At(p + 12);
    g.firstKerningRow = i16At(p + 14);
    return g;
}

// Codes run from 0 to 255, so the read stays inside the 256-entry map.
int32_t fontMapIndex(const uint8_t* font, uint8_t code) {
    return i16At(font + kFontMapField + 2 * code);
}

// Walks from the glyph's first row and stops at the stored row count or at the first row that
// carries a different glyph index. The adjustment comes from the row whose previous glyph matches.
int32_t fontKerning(const uint8_t* font, int32_t glyph, int32_t previous) {
    const int32_t first = fontGlyph(font, glyph).firstKerningRow;
    if (first < 0) return 0;
    const int32_t rows = i32At(font + kFontKerningRowsField);
    const uint8_t* table = tableAt(font, 12);
    for (int32_t r = first; r < rows; ++r) {
        const uint8_t* row = table + r * kKerningRowSize;
        if (i16At(row + 2) != glyph) break;
        if (i16At(row) == previous) return i16At(row + 4);
    }
    return 0;
}

const uint8_t* fontTexture(const uint8_t* font) { return tableAt(font, 16); }
