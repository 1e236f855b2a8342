#pragma once
// Palette resources: game code makes them in its own memory (a heap block or a slot of a
// palette table) as a three-word header followed by 256 colour words; the device handle table
// entry points at the colours, which is what the stage palette command hands to the upload.
#include "gfx/resource.h"

#include <cstdint>

inline constexpr uint32_t kPaletteHeaderBytes = 12;
inline constexpr uint32_t kPaletteResourceBytes = kPaletteHeaderBytes + 1024;

// Colour words alpha << 24 | red << 16 | green << 8 | blue behind the header.
inline uint32_t* paletteEntries(ResourceHeader* palette) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(palette) + kPaletteHeaderBytes);
}

// Drawing thread: writes the header into `block` (kPaletteResourceBytes bytes: kind palette,
// one reference, a handle from the top of the free-handle stack, 0) and points the handle's
// table entry at the colours. With the stack empty the handle is 0 and no entry is made: the
// palette cannot reach a stage. The colours are left for the caller.
ResourceHeader* makePaletteResource(void* block);
