// Interim: bounded reads of the model header fields the props use.
#include "render/interim/model_header.h"

#include "engine/lumps/lump_manager.h"
#include "kot/system/bytes.h"

namespace {

// True when [offset, offset + length) lies inside the entry.
bool fits(const VifHeader& model, int64_t offset, int64_t length) {
    // An empty header fails every check; the sum is taken in int64, so large offsets cannot wrap.
    return model && offset >= 0 && length >= 0 && offset + length <= model.size;
}

int tableOffset(const VifHeader& model, int32_t field) {
    // Offset byte 12 gives a table at 192; a zero byte and a header too short to hold the byte
    // both give 0, read as no table.
    return fits(model, field, 1) ? 16 * model.data[field] : 0;
}

} // namespace

VifHeader requireModelEntry(const char* lumpName, const char* entryName) {
    VifHeader model;
    if (!lumpName || !entryName) return model;
    uint8_t* lump = requireLump(lumpName);
    if (!lump) return model;
    LumpEntry entry = findLumpEntry(lump, entryName);
    if (!entry || entry.size() <= 0) return model;
    model.data = entry.data();
    model.size = entry.size();
    return model;
}

int vifPartCount(const VifHeader& model) {
    if (!fits(model, kVifPartCountField, 1)) return 0;
    // Read as signed: a byte of 0xFF is -1 and becomes 0.
    int count = static_cast<int8_t>(model.data[kVifPartCountField]);
    return count > 0 ? count : 0;
}

bool vifPartBox(const VifHeader& model, int part, VifPartBox* out) {
    const int count = vifPartCount(model);
    if (part < 0 || part >= count) return false;
    // Records start after 8 bytes per part: with 4 parts, part 2 lies at 180 + 32 + 20 = 232.
    const int64_t at = kVifPartBoxBase + 8 * int64_t(count) + kVifPartBoxSize * int64_t(part);
    if (!fits(model, at, kVifPartBoxSize)) return false;
    const uint8_t* p = model.data + at;
    for (int a = 0; a < 3; ++a) {
        out->min[a] = static_cast<int8_t>(p[a]);
        out->max[a] = static_cast<int8_t>(p[3 + a]);
    }
    // Only the first seven of the ten record bytes are read.
    out->bone = p[6];
    return true;
}

uint64_t vifHiddenMask(const VifHeader& model) {
    // The eight bytes are read little-endian.
    return fits(model, kVifHiddenMaskField, 8) ? KOT::loadU64LE(model.data + kVifHiddenMaskField)
                                               : 0;
}

uint8_t vifFlags(const VifHeader& model) {
    return fits(model, kVifFlagsField, 1) ? model.data[kVifFlagsField] : 0;
}

void vifSetFlags(const VifHeader& model, uint8_t bits) {
    // Writes into the loaded entry itself and only sets bits, never clears them.
    if (fits(model, kVifFlagsField, 1)) model.data[kVifFlagsField] |= bits;
}

bool vifVariant(const VifHeader& model, int index, uint64_t* show, uint64_t* hide) {
    const int base = tableOffset(model, kVifVariantTableField);
    if (base == 0 || index < 0) return false;
    // Table at 192, index 3: record at 240, show at 240, hide at 248.
    const int64_t at = base + int64_t(kVifVariantSize) * index;
    if (!fits(model, at, kVifVariantSize)) return false;
    *show = KOT::loadU64LE(model.data + at);
    *hide = KOT::loadU64LE(model.data + at + 8);
    return true;
}

bool vifHasHullTable(const VifHeader& model) {
    const int base = tableOffset(model, kVifHullTableField);
    const int count = vifPartCount(model);
    // All parts' full records, 24 bytes each (eight points of three bytes), must fit, not just the
    // first.
    return base != 0 && count > 0 && fits(model, base, int64_t(kVifHullPartSize) * count);
}

bool vifHullPoint(const VifHeader& model, int part, int point, int8_t out[3]) {
    const int base = tableOffset(model, kVifHullTableField);
    if (base == 0 || part < 0 || part >= vifPartCount(model) || point < 0 || point > 7)
        return false;
    // Part 1, point 2 lies at base + 24 + 6.
    const int64_t at = base + int64_t(kVifHullPartSize) * part + 3 * point;
    if (!fits(model, at, 3)) return false;
    for (int a = 0; a < 3; ++a) out[a] = static_cast<int8_t>(model.data[at + a]);
    return true;
}
