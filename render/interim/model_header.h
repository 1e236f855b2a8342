#pragma once
// Interim: the ".vif" model header fields the props read, until the model code lands. Every
// read is checked against the entry's size; a field or record that does not fit reads as
// absent. The header: hidden-part mask (int64 at 8), flag byte (16), part count (int8 at 18),
// variant table offset byte (164, table at 16 x byte), hull table offset byte (168, table at
// 16 x byte), part box records (10 bytes each from 180 + 8 x part count).
#include <cstdint>

inline constexpr int32_t kVifHiddenMaskField = 8;
inline constexpr int32_t kVifFlagsField = 16;
inline constexpr int32_t kVifPartCountField = 18;
inline constexpr int32_t kVifVariantTableField = 164;
inline constexpr int32_t kVifHullTableField = 168;
inline constexpr int32_t kVifPartBoxBase = 180;
inline constexpr int32_t kVifPartBoxSize = 10;
inline constexpr int32_t kVifVariantSize = 16;
inline constexpr int32_t kVifHullPartSize = 24;
inline constexpr uint8_t kVifHasVariants = 0x2;
inline constexpr uint8_t kVifFrozenDwarf = 0x80;

// One model entry: its data and its size in bytes (0 for none).
struct VifHeader {
    uint8_t* data = nullptr;
    int32_t size = 0;
    explicit operator bool() const { return data != nullptr && size > 0; }
};

// The entry of a loaded (or loadable) lump as a header view; empty when missing.
VifHeader requireModelEntry(const char* lumpName, const char* entryName);

// The part box record of one part: int8 min x, y, z, max x, y, z, the bone byte, three more.
struct VifPartBox {
    int8_t min[3];
    int8_t max[3];
    uint8_t bone;
};

// The part count, 0 when the header is too short or the count negative.
int vifPartCount(const VifHeader& model);
// The part's box record; false for a part outside the count or a record past the entry.
bool vifPartBox(const VifHeader& model, int part, VifPartBox* out);
// The default hidden-part mask, 0 when the header is too short.
uint64_t vifHiddenMask(const VifHeader& model);
uint8_t vifFlags(const VifHeader& model);
// Sets bits in the flag byte (a shared change to the loaded model); nothing when too short.
void vifSetFlags(const VifHeader& model, uint8_t bits);
// Variant record i {int64 show, int64 hide}; false without a table (offset byte 0) or when
// the record lies past the entry.
bool vifVariant(const VifHeader& model, int index, uint64_t* show, uint64_t* hide);
// True when every part has its eight hull points inside the entry (offset byte non-zero).
bool vifHasHullTable(const VifHeader& model);
// Hull point `point` (0..7) of a part as three int8; false when there is no table or the
// point lies past the entry.
bool vifHullPoint(const VifHeader& model, int part, int point, int8_t out[3]);
