#pragma once
// The localized text table: ASCII keys of loaded ".uni" lump entries hashed into 8192 slots,
// each slot the address of a key inside its lump (the UTF-16 text follows the key at the
// next even address). No count, no growth, no tombstones: texts leave in the reverse order
// of their lumps' loading, which keeps every remaining probe chain intact. Main thread only.
#include <cstdint>

inline constexpr int32_t kTextTableSlots = 8192;
// "NF:" and at most this many characters of the key.
inline constexpr int kFallbackKeyChars = 16;
inline constexpr int kFallbackTextUnits = 20;
inline constexpr int kFallbackBuffers = 16;

extern const char* textTable[kTextTableSlots];

// Home slot of a key (32-bit wrap-around hash of its bytes as signed values).
int32_t textKeySlot(const char* key);

// Inserts every record of a ".uni" entry: {ASCII key, 0, padding to even, UTF-16 text, 0},
// ended by an empty key or the entry's end. A key equal to the one in its home slot replaces
// it; otherwise it takes the first empty slot from its home. A full table refuses the key.
void insertTexts(const uint8_t* entry, int32_t size);
// Empties the slots that hold the keys of this entry (by address).
void removeTexts(const uint8_t* entry, int32_t size);

// The text of a key, or "NF:" and the key's first 16 characters in the next of 16 rotating
// buffers (valid until 16 more fallbacks).
const char16_t* lookupText(const char* key);
// The same probe without the fallback: null when the key is missing.
const char16_t* findText(const char* key);

// Told the key each time lookupText falls back to the "NF:" text (null: nobody). The krux
// program logs missing keys through it while an input script plays, so a test run shows which
// texts an installation lacks; the player sees only the "NF:" text.
extern void (*missingTextHook)(const char* key);

// Empties every slot and resets the fallback ring.
void clearTextTable();
