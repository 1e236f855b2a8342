#pragma once
// Lump files and level archives in memory: the directory layouts, the checks every lump
// passes before its fix-up, and a view of one directory row.
//
// Lump: int32 entry count, then 64-byte rows {name[56], int32 offset, int32 size} sorted by
// name as unsigned bytes, then the data. Before the fix-up an offset counts from the lump's
// start; after it, from the offset field itself.
// Archive (".gob"): a 2048-byte directory of 40-byte rows {name[36], int32 size} ended by
// an empty name, then the lumps in directory order on 2048-byte boundaries.
#include "kot/system/bytes.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kLumpCountSize = 4;
inline constexpr int32_t kLumpRowSize = 64;
inline constexpr int32_t kLumpEntryNameSize = 56;
inline constexpr int32_t kLumpOffsetField = 56;
inline constexpr int32_t kLumpSizeField = 60;
// Loaded lump names (with ".lmp") are shorter than this.
inline constexpr int32_t kLumpNameSize = 48;

inline constexpr int32_t kGobDirectorySize = 2048;
inline constexpr int32_t kGobEntrySize = 40;
inline constexpr int32_t kGobNameSize = 36;
inline constexpr int32_t kGobMaxEntries = 51;
inline constexpr int32_t kGobLumpAlignment = 2048;

// What a "tex" entry keeps after its fix-up: the texture header. (The texture owner may
// need 60 bytes with the draw-list handles; this is the one place to change.)
inline constexpr int32_t kTextureRecordKeptBytes = 56;
// A font's texture record, glyph table and kerning table offsets.
inline constexpr int32_t kFontGlyphTableField = 8;
inline constexpr int32_t kFontKerningField = 12;
inline constexpr int32_t kFontTextureField = 16;
inline constexpr int32_t kFontHeaderSize = 20;
// An ".anm" clip header: lengths, offsets, timed events, sound tables, group and sound end.
inline constexpr int32_t kAnimationHeaderSize = 68;

// One row of a lump directory.
class LumpEntry {
public:
    LumpEntry() = default;
    explicit LumpEntry(uint8_t* row) : row_(row) {}
    explicit operator bool() const { return row_ != nullptr; }
    bool operator==(const LumpEntry& o) const { return row_ == o.row_; }

    uint8_t* row() const { return row_; }
    const char* name() const { return reinterpret_cast<const char*>(row_); }
    int32_t offset() const { return static_cast<int32_t>(KOT::loadU32LE(row_ + kLumpOffsetField)); }
    int32_t size() const { return static_cast<int32_t>(KOT::loadU32LE(row_ + kLumpSizeField)); }
    void setOffset(int32_t v) { KOT::storeU32LE(row_ + kLumpOffsetField, static_cast<uint32_t>(v)); }
    // The entry's data once the lump is fixed up (offsets self-relative).
    uint8_t* data() const { return row_ + kLumpOffsetField + offset(); }

private:
    uint8_t* row_ = nullptr;
};

inline int32_t lumpEntryCount(const uint8_t* lump) {
    return static_cast<int32_t>(KOT::loadU32LE(lump));
}
inline LumpEntry lumpEntryAt(uint8_t* lump, int32_t index) {
    return LumpEntry(lump + kLumpCountSize + static_cast<size_t>(index) * kLumpRowSize);
}

// The extension: the text after the last '.', or "" when there is none.
const char* lumpNameExtension(const char* name);

// Checks a lump of `size` bytes before its fix-up: the count and every row inside it, names
// terminated within 56 bytes, sizes non-negative, data after the directory and inside the
// lump, data either after every earlier entry's data or at an earlier entry's offset
// (shared), and each extension's minimum ("tex"/"etex" 56 bytes, "fnt" its header and
// offsets inside it, "anm" its header, ".uni" data at even offsets). On failure writes why into `why`.
bool validateLump(const uint8_t* lump, size_t size, char* why, size_t whySize);

// One directory row of a ".gob" archive, with the offset its lump starts at.
struct GobEntry {
    char name[kGobNameSize];
    int32_t size;
    int64_t offset; // of the lump in the archive
};

// Reads the entries of a 2048-byte archive directory up to the first empty name (all 51 may
// be used) and checks them against the archive's size: names terminated within 36 bytes,
// sizes non-negative, every lump inside the archive. Returns the entry count, or -1 with a
// reason in `why`.
int32_t parseGobDirectory(const uint8_t* directory, int64_t archiveSize,
                          GobEntry (&rows)[kGobMaxEntries], char* why, size_t whySize);
