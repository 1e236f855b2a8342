#pragma once
// ".fnt" entries: a glyph table, kerning rows and a ".tex" texture record behind a header
// with a 256-entry map from 8-bit character codes to glyphs.
//
// Header: int16 glyph count at 0; int32 offsets of the glyph table (8), the kerning table
// (12) and the texture record (16), from the font's start as stored and from each field
// itself after the fix-up; int16 glyph index per 8-bit code at 20 (0 or less: none).
// Glyph (16 bytes): uint16 character, int16 left, right, top, bottom texel coordinates,
// int16 vertical offset, int16 advance, int16 first kerning row (negative: none).
// Kerning row (6 bytes): int16 previous glyph, int16 glyph, int16 adjustment; the rows of a
// glyph are contiguous from its first row and carry its index.
//
// The fix-up checks the whole font before it rewrites any offset. It also stores the number
// of kerning rows that fit before the next table (or the entry's end) in the int32 at 4, which
// the stored form leaves unused, so that a kerning walk stops at the end of its table. A
// refused font gets glyph count 0 and its offsets stay as stored: it counts as missing. An
// entry shorter than the count field cannot be marked and must not be used (lumps refuse
// font entries under their header before the fix-up).
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kFontCountField = 0;
inline constexpr int32_t kFontKerningRowsField = 4;
inline constexpr int32_t kFontMapField = 20;
inline constexpr int32_t kFontMapEntries = 256;
inline constexpr int32_t kFontFixedSize = kFontMapField + 2 * kFontMapEntries; // 532
inline constexpr int32_t kGlyphSize = 16;
inline constexpr int32_t kKerningRowSize = 6;
// Index 0x7FF would make the glyph code 0xFFFF, the line break.
inline constexpr int32_t kMaxFontGlyphs = 2047;
// The texture record's header, as the texture fix-up needs it.
inline constexpr int32_t kFontTextureRecordMinimum = 56;

struct Glyph {
    uint16_t character;
    int16_t left, right, top, bottom;
    int16_t verticalOffset;
    int16_t advance;
    int16_t firstKerningRow;
};

// Checks a stored font of `size` bytes: every table row inside the entry, map indexes and
// first kerning rows below their counts, 1 to 2047 glyphs, the texture record whole.
bool validateFont(const uint8_t* font, size_t size, const char** why = nullptr);
// validateFont, then the offsets become self-relative. On refusal the glyph count becomes 0.
bool fixUpFont(uint8_t* font, int32_t size);

// Reads of a fixed-up font. A null font or one with no glyphs is unusable: it draws nothing
// and measures 0.
bool fontUsable(const uint8_t* font);
int32_t fontGlyphCount(const uint8_t* font);
// Index 0 (the fallback) for an index at or past the count.
Glyph fontGlyph(const uint8_t* font, int32_t index);
// The glyph index of an 8-bit code (0 or less: none).
int32_t fontMapIndex(const uint8_t* font, uint8_t code);
// The adjustment for `glyph` after `previous`, 0 when no row of the glyph names it.
int32_t fontKerning(const uint8_t* font, int32_t glyph, int32_t previous);
// The texture record (a ".tex" image: int16 width and height first).
const uint8_t* fontTexture(const uint8_t* font);
