/*
 * Checks a lump's directory and entry data against the lump's size before anything is fixed up,
 * and reads an archive directory into rows. validateLump walks the rows in directory order. Each
 * entry's data must start at or beyond the furthest end seen so far, or exactly at an earlier
 * entry's start. Extension rules are applied only to entries that own their data.
 * parseGobDirectory places lumps back to back after the directory, each rounded up to
 * kGobLumpAlignment. On failure, fail writes the reason into why, and the caller returns false or
 * -1.
 */
#include "engine/lumps/lump_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A null buffer or zero size skips the text. Returning false lets callers return the call
// directly; parseGobDirectory uses the comma operator to return -1 instead.
bool fail(char* why, size_t whySize, const char* text, int index) {
    if (why && whySize) {
        if (index >= 0)
            std::snprintf(why, whySize, "%s (row %d)", text, index);
        else
            std::snprintf(why, whySize, "%s", text);
    }
    return false;
}

// Reads as signed, so 0xFFFFFFFF becomes -1 and negative values are caught. Widening to 64 bits
// keeps sums such as offset + bytes from overflowing.
int64_t i32At(const uint8_t* p) { return static_cast<int32_t>(KOT::loadU32LE(p)); }

// Extension rules for data that is fixed up in place.
bool extensionFits(const char* ext, const uint8_t* data, int64_t offset, int64_t size,
                   const char** problem) {
    if (std::strcmp(ext, "tex") == 0 || std::strcmp(ext, "etex") == 0) {
        if (size < kTextureRecordKeptBytes) return *problem = "texture entry under 56 bytes", false;
    } else if (std::strcmp(ext, "fnt") == 0) {
        if (size < kFontHeaderSize) return *problem = "font entry under its header", false;
        int64_t glyphs = i32At(data + kFontGlyphTableField);
        int64_t kerning = i32At(data + kFontKerningField);
        int64_t texture = i32At(data + kFontTextureField);
        // The texture offset must leave at least kTextureRecordKeptBytes before the entry ends,
        // because the kept texture record is read there.
        if (glyphs < 0 || glyphs > size || kerning < 0 || kerning > size || texture < 0 ||
            texture > size - kTextureRecordKeptBytes)
            return *problem = "font offsets outside the font", false;
    } else if (std::strcmp(ext, "uni") == 0) {
        // Text entries are read as 16-bit units.
        if (offset % 2 != 0) return *problem = "text entry at an odd offset", false;
    } else if (std::strcmp(ext, "anm") == 0) {
        // Clips are read through their header wherever they are played.
        if (size < kAnimationHeaderSize) return *problem = "animation entry under its header", false;
    }
    return true;
}

} // namespace

const char* lumpNameExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : name + std::strlen(name);
}

bool validateLump(const uint8_t* lump, size_t size, char* why, size_t whySize) {
    if (!lump || size < static_cast<size_t>(kLumpCountSize))
        return fail(why, whySize, "lump shorter than its entry count", -1);
    int64_t count = i32At(lump);
    // Even INT32_MAX rows times the row size fits in 64 bits, so this end cannot wrap.
    int64_t directoryEnd = kLumpCountSize + count * kLumpRowSize;
    if (count < 0 || directoryEnd > static_cast<int64_t>(size))
        return fail(why, whySize, "entry count outside the lump", -1);
    std::vector<int64_t> starts; // data offsets of earlier entries, ascending
    starts.reserve(static_cast<size_t>(count));
    int64_t furthestEnd = directoryEnd;
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* row = lump + kLumpCountSize + i * kLumpRowSize;
        int index = static_cast<int>(i);
        // The name must end inside its field, so later string calls on the row stay within it.
        if (!std::memchr(row, 0, kLumpEntryNameSize))
            return fail(why, whySize, "entry name not terminated", index);
        int64_t offset = i32At(row + kLumpOffsetField);
        int64_t bytes = i32At(row + kLumpSizeField);
        if (bytes < 0) return fail(why, whySize, "negative entry size", index);
        if (offset < directoryEnd || offset + bytes > static_cast<int64_t>(size))
            return fail(why, whySize, "entry data outside the lump", index);
        // Example: a first entry at 100 of 200 bytes sets the furthest end to 300. A later row at
        // 300 owns new data, one at 100 shares the first entry's data, and one at 200 fails.
        if (offset >= furthestEnd) {
            furthestEnd = offset + bytes;
            // Each pushed offset is at or beyond the previous end, so starts stays in ascending
            // order, which binary_search needs.
            starts.push_back(offset);
        } else if (!std::binary_search(starts.begin(), starts.end(), offset)) {
            // Compaction relies on data in directory order; sharing is a whole earlier block.
            return fail(why, whySize, "entry data overlaps an earlier entry", index);
        } else {
            continue; // shares an earlier entry's data: never fixed up on its own
        }
        const char* problem = nullptr;
        if (!extensionFits(lumpNameExtension(reinterpret_cast<const char*>(row)), lump + offset,
                           offset, bytes, &problem))
            return fail(why, whySize, problem, index);
    }
    return true;
}

int32_t parseGobDirectory(const uint8_t* directory, int64_t archiveSize,
                          GobEntry (&rows)[kGobMaxEntries], char* why, size_t whySize) {
    int64_t at = kGobDirectorySize;
    int32_t n = 0;
    for (; n < kGobMaxEntries; ++n) {
        const uint8_t* row = directory + n * kGobEntrySize;
        // A row whose name starts with 0 ends the directory. At most kGobMaxEntries rows are read.
        if (row[0] == 0) break;
        if (!std::memchr(row, 0, kGobNameSize))
            return fail(why, whySize, "archive row name not terminated", n), -1;
        int64_t bytes = i32At(row + kGobNameSize);
        if (bytes < 0) return fail(why, whySize, "negative lump size", n), -1;
        // Only the lump's own bytes must lie within the archive; the padding after the last lump
        // is not checked.
        if (at + bytes > archiveSize) return fail(why, whySize, "lump past the archive's end", n), -1;
        std::memcpy(rows[n].name, row, kGobNameSize);
        rows[n].size = static_cast<int32_t>(bytes);
        rows[n].offset = at;
        // Rounds up to the next multiple of the alignment; with an alignment of 16, a 20-byte lump
        // moves the next one 32 bytes on.
        at += (bytes + kGobLumpAlignment - 1) / kGobLumpAlignment * kGobLumpAlignment;
    }
    // Returns the number of rows filled; rows at index n and beyond are left untouched.
    return n;
}
