#pragma once
// The per-entry fix-up of a freshly read lump and the release of what it registered.
#include <cstdint>

// The environment texture: the last "etex" entry fixed up ("envtex.tex" of "fx.lmp" after
// its lump leaves).
extern uint8_t* environmentTexture;

// Fixes a validated lump of `size` bytes up in place under the render lock: offsets become
// self-relative, names lose "ntsc_", "pal_" entries and texts of other languages are dropped,
// each entry goes to its owner by extension, and data is moved down over the bytes no longer
// needed in steps of 128. A row sharing an earlier entry's data is left alone (that data is
// fixed up once, as the earlier entry), or dropped with the entry when that one is dropped.
// Returns the bytes freed at the end of the lump (a multiple of 128), or -1 (nothing touched)
// for a lump that fails validateLump.
int32_t fixUpLump(uint8_t* lump, int32_t size);

// While a lump is fixed up: the file's name (the lump manager sets it around fixUpLump) and
// the entry handed to its owner, so that an owner refusing an entry can name it; null
// otherwise.
extern const char* lumpBeingFixedUp;
extern const char* entryBeingFixedUp;

// Hands every entry fixed up by fixUpLump back to its owner by extension (textures, fonts,
// the world, texts, models, the environment texture). A row sharing an earlier entry's data
// releases nothing: the data goes back once, as the entry that owns it.
void releaseLumpContents(uint8_t* lump);

// True when the directory is in unsigned byte order (stripping "ntsc_" can break it).
bool lumpDirectorySorted(const uint8_t* lump);
