#pragma once
// The texture lists of a world block, loaded at set-up from the level texture file
// "res\<level>.tex": per list an int32 record count followed by the 56-byte image records,
// each given a device texture (record offset 12) and palette (offset 16).
#include <cstdint>

// Reads the level texture file and loads every present list slot; a file that cannot be read
// or a list that does not fit in it leaves the slot absent.
void loadWorldTextureLists(uint8_t* block);
// The same from the file's bytes (null: no file).
void loadWorldTextureListsFrom(uint8_t* block, const uint8_t* file, int64_t size);
// The loaded list of that number, or null (absent, never present, or not set up).
uint8_t* worldTextureList(const uint8_t* block, int32_t listNumber);
// The frames in which the records of that loaded list were last drawn, one per record; null
// when the list is not loaded. Kept beside the list: a record's own word at 20 is its image's
// fix-up marker. Every record starts at the frame of the load.
int32_t* worldListLastUse(const uint8_t* block, int32_t listNumber);
// Calls visit(record, last-use frame, context) for every record of every list the block loaded,
// in slot and record order.
void forEachWorldListImage(const uint8_t* block,
                           void (*visit)(uint8_t* record, int32_t lastUse, void* context),
                           void* context);
