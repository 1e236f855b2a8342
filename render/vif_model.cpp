// Model queries: part masks, attachment points, body points, the vertices and the header
// fields the props read. Every read is checked against the bytes the view holds.
#include "render/vif_model.h"

#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"
#include "anim/anim_pose.h"

#include <cmath>

namespace {

// True when [offset, offset + length) lies inside the view.
bool fits(const VifHeader& model, int64_t offset, int64_t length) {
    // Both bounds are tested in 64-bit arithmetic, so an int32 offset near the top of its range
    // cannot wrap past the test. The model must also hold data and a positive size. Example: size
    // 200, offset 192, length 8 gives 200 <= 200 and fits; length 9 does not.
    return model && offset >= 0 && length >= 0 && offset + length <= model.size;
}

// The header byte holds the table offset divided by 16, so byte 12 gives 192. A result of 0 means
// there is no table, either because the byte is 0 or because the header is too short. The caller
// still has to check the table's own bytes.
int64_t tableOffset(const VifHeader& model, int32_t field) {
    return fits(model, field, 1) ? 16 * int64_t(model.data[field]) : 0;
}

// Rows 0 to 2 are the axes and row 3 is the translation, which is zero here.
Matrix43 identity43() { return Matrix43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}; }

// An attachment's matrix; an entry that is not finite reads as 0, so that a damaged model
// cannot place what it carries at a NaN.
Matrix43 matrixAt(const uint8_t* p) {
    // Reads twelve little-endian floats row by row, with row 3 as the translation. The caller must
    // have checked 48 bytes at p; attachment records give this as the bytes after their 4-byte
    // bone number.
    Matrix43 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const float v = KOT::loadF32LE(p + 4 * (3 * r + c));
            m.m[r][c] = std::isfinite(v) ? v : 0.0f;
        }
    return m;
}

// The bone's matrix in the holder's pose: identity without a holder, for a negative bone or
// one the pose does not have.
Matrix43 boneMatrix(AnimChannelStack* holder, int32_t bone) {
    // A bone number at or past the pose's bone count also falls back to the identity, so a damaged
    // record cannot index past the pose.
    if (!holder || bone < 0) return identity43();
    const PoseBuffer* pose = getObjectPose(holder);
    return bone < pose->boneCount ? pose->bones[bone] : identity43();
}

// The attachment record, null when the model has no table or the record lies outside.
const uint8_t* attachmentRecord(const VifHeader& model, int32_t index) {
    // The record lies at table + 52 x index. Example: table byte 12 gives 192, and index 2 gives
    // 296, which needs bytes 296..347 inside the kept size.
    const int64_t table = tableOffset(model, kVifAttachmentTableField);
    if (!table || index < 0) return nullptr;
    const int64_t at = table + int64_t(kVifAttachmentSize) * index;
    return fits(model, at, kVifAttachmentSize) ? model.data + at : nullptr;
}

// p x M for a point (translation included) or a direction (without).
Vec3 transformed(const Vec3& p, const Matrix43& m, bool translate) {
    // Row vector times matrix, the same convention as the camera's p x R + T. A direction skips
    // row 3.
    Vec3 r;
    r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + (translate ? m.m[3][0] : 0.0f);
    r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + (translate ? m.m[3][1] : 0.0f);
    r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + (translate ? m.m[3][2] : 0.0f);
    return r;
}

// The sine of the heading and minus its cosine: the turn from model space into the world.
void headingTurn(Angle16 heading, float& s, float& c) {
    // Subtracting a quarter turn turns the cosine into the sine, and subtracting a half turn
    // negates it. At heading 0, s is 0 and c is -1, so the turn maps model (x, y) to world (-y,
    // x).
    s = cosAngle16(Angle16(uint16_t(heading) - 0x4000u));
    c = cosAngle16(Angle16(uint16_t(heading) - 0x8000u));
}

// An offset of 0 means no usable stream; a real table offset is a non-zero multiple of 16. first
// and second are the counts A and B.
struct PointStream {
    int64_t at = 0; // the header; 0 none
    int32_t first = 0, second = 0;
};

// The point stream when its header and every record lie inside the view.
PointStream pointStream(const VifHeader& model) {
    // The two counts must be non-negative, and all A + B ten-byte records must fit. Example: A 3
    // and B 2 at offset 192 need bytes up to 192 + 12 + 50 = 254.
    PointStream s;
    const int64_t at = tableOffset(model, kVifPointStreamField);
    if (!at || !fits(model, at, kVifPointHeaderSize)) return s;
    const int32_t a = int32_t(KOT::loadU32LE(model.data + at));
    const int32_t b = int32_t(KOT::loadU32LE(model.data + at + 4));
    if (a < 0 || b < 0 || !fits(model, at + kVifPointHeaderSize, kVifPointSize * (int64_t(a) + b)))
        return s;
    s.at = at;
    s.first = a;
    s.second = b;
    return s;
}

} // namespace

// The size is cut to the fix-up's kept bytes only when that value lies in [0, entry size). The -1
// for an unseen entry, or a value at or above the entry size, leaves the whole entry.
VifHeader requireModelEntry(const char* lumpName, const char* entryName) {
    VifHeader model;
    if (!lumpName || !entryName) return model;
    uint8_t* lump = requireLump(lumpName);
    if (!lump) return model;
    LumpEntry entry = findLumpEntry(lump, entryName);
    if (!entry || entry.size() <= 0) return model;
    model.data = entry.data();
    const int32_t kept = modelKeptBytes(entry.data());
    model.size = kept >= 0 && kept < entry.size() ? kept : entry.size();
    return model;
}

// A kept count of 0 or -1 gives an empty view, so addresses the fix-up never saw read as missing.
VifHeader modelView(const uint8_t* model) {
    const int32_t kept = model ? modelKeptBytes(model) : -1;
    return kept > 0 ? VifHeader{const_cast<uint8_t*>(model), kept} : VifHeader{};
}

// Each record's shown bits are added before its hidden bits are removed, so a later bit's record
// overrides an earlier one. Example: hidden 0b100 and variant bit 1 with shown 0b100 and hidden
// 0b1 give every part except part 0. The loop ends at the highest set bit.
uint64_t modelDrawPartMask(const VifHeader& model, uint64_t variantBits) {
    uint64_t mask = ~vifHiddenMask(model);
    if (!(vifFlags(model) & kVifHasVariants)) return mask;
    int index = 0;
    for (uint64_t bits = variantBits; bits != 0; bits >>= 1, ++index) {
        if (!(bits & 1)) continue;
        uint64_t shown, hidden;
        // A record the model does not have changes nothing.
        if (vifVariant(model, index, &shown, &hidden)) mask = (mask | shown) & ~hidden;
    }
    return mask;
}

// The bone number is read unsigned and then cast, so 0xFFFFFFFF becomes -1, which gives the
// identity bone.
void attachmentMatrix(const VifHeader& model, AnimChannelStack* holder, int32_t index,
                      Matrix43& out) {
    const uint8_t* a = attachmentRecord(model, index);
    if (!a) {
        out = identity43();
        return;
    }
    const Matrix43 bone = boneMatrix(holder, int32_t(KOT::loadU32LE(a)));
    mulMatrix43(out, matrixAt(a + 4), bone);
}

void attachmentPosition(const VifHeader& model, const Vec3& base, Angle16 heading,
                        AnimChannelStack* holder, int32_t index, Vec3* outPosition,
                        Vec3* outDirection, float scale) {
    // The attachment's position is the translation row of its local matrix, and its direction is
    // the local y row. Both go through the bone matrix, but only the position takes the bone's
    // translation.
    const uint8_t* a = attachmentRecord(model, index);
    // An attachment the model does not have sits at the bone origin with the y axis.
    const Matrix43 local = a ? matrixAt(a + 4) : identity43();
    const Matrix43 m = a ? boneMatrix(holder, int32_t(KOT::loadU32LE(a))) : identity43();
    const Vec3 p = transformed(Vec3{local.m[3][0], local.m[3][1], local.m[3][2]}, m, true);
    const Vec3 d = transformed(Vec3{local.m[1][0], local.m[1][1], local.m[1][2]}, m, false);
    float s, c;
    headingTurn(heading, s, c);
    // The scale applies to the bone-space offset only: the base is added unscaled, and the
    // direction is never scaled. The heading turns x and y but leaves z alone.
    if (outPosition) {
        const float x = scale * p.x, y = scale * p.y, z = scale * p.z;
        *outPosition = Vec3{base.x + y * c - x * s, base.y - x * c - y * s, base.z + z};
    }
    if (outDirection) *outDirection = Vec3{d.y * c - d.x * s, -d.x * c - d.y * s, d.z};
}

// The stream is already checked, so the sum cannot cover records outside the kept bytes.
int32_t modelPointCount(const VifHeader& model) {
    const PointStream s = pointStream(model);
    return s.at ? s.first + s.second : 0;
}

// Zeroing both counts first means every failure returns null with 0 and 0. The handle sits 8 bytes
// into the stream header.
VertexBufferHeader* modelPointBuffer(const VifHeader& model, int32_t* first, int32_t* second) {
    const PointStream s = pointStream(model);
    *first = *second = 0;
    if (!s.at) return nullptr;
    auto* buffer = static_cast<VertexBufferHeader*>(resolveHandle(model.data + s.at + 8, HandleKind::VertexBuffer));
    if (!buffer) return nullptr;
    *first = s.first;
    *second = s.second;
    return buffer;
}

bool modelPointPosition(const VifHeader& model, AnimChannelStack* holder, const Vec3& base,
                        Angle16 heading, int32_t index, Vec3& outPosition, float* outSize,
                        float scale) {
    const PointStream s = pointStream(model);
    // The sum is widened to 64 bits before the compare, so large counts cannot wrap.
    if (!s.at || index < 0 || int64_t(index) >= int64_t(s.first) + s.second) {
        outPosition = base;
        if (outSize) *outSize = 0;
        return false;
    }
    const uint8_t* p = model.data + s.at + kVifPointHeaderSize + int64_t(kVifPointSize) * index;
    // The stored value is the palette byte offset, and the arithmetic shift divides it by 4, so 12
    // gives slot 3. A negative value gives a negative slot, which means bone -1 and so the
    // identity.
    const int32_t slot = int16_t(KOT::loadU16LE(p + 6)) >> 2;
    // Points below A read the palette at 36; the rest read the one at 100.
    const int32_t palette = index < s.first ? kVifPaletteField : kVifSecondPaletteField;
    const int32_t bone = slot >= 0 && slot < kVifPaletteSlots && fits(model, palette + slot, 1)
                             ? int8_t(model.data[palette + slot])
                             : -1;
    // Coordinates are in 1/16 units: a stored 32 is 2.0.
    const Vec3 local{float(int16_t(KOT::loadU16LE(p))) / 16.0f,
                     float(int16_t(KOT::loadU16LE(p + 2))) / 16.0f,
                     float(int16_t(KOT::loadU16LE(p + 4))) / 16.0f};
    const Vec3 q = transformed(local, boneMatrix(holder, bone), true);
    float sn, c;
    headingTurn(heading, sn, c);
    // This is the same heading turn as attachmentPosition, but here the scale comes after the turn
    // and includes z.
    float x = q.y * c - q.x * sn, y = -q.x * c - q.y * sn, z = q.z;
    if (scale != 1.0f) x *= scale, y *= scale, z *= scale;
    outPosition = Vec3{base.x + x, base.y + y, base.z + z};
    // Example: a stored size of 3 at scale 1 gives 768.
    if (outSize) *outSize = float(int16_t(KOT::loadU16LE(p + 8))) * 256.0f * scale;
    return true;
}

// The outputs are reset before any check, so a false return always leaves the origin and size 0.
bool modelPointLocal(const VifHeader& model, int32_t index, Vec3& outPosition, float* outSize) {
    const PointStream s = pointStream(model);
    outPosition = Vec3{0, 0, 0};
    if (outSize) *outSize = 0;
    if (!s.at || index < 0 || int64_t(index) >= int64_t(s.first) + s.second) return false;
    const uint8_t* p = model.data + s.at + kVifPointHeaderSize + int64_t(kVifPointSize) * index;
    outPosition = Vec3{float(int16_t(KOT::loadU16LE(p))) / 16.0f,
                       float(int16_t(KOT::loadU16LE(p + 2))) / 16.0f,
                       float(int16_t(KOT::loadU16LE(p + 4))) / 16.0f};
    if (outSize) *outSize = float(int16_t(KOT::loadU16LE(p + 8))) * 256.0f;
    return true;
}

// The stride follows the flag even when the model is unusable. An empty view reads flags 0 and so
// stride 32.
const uint8_t* modelVertices(const uint8_t* model, int32_t* count, int32_t* stride) {
    const VifHeader view = modelView(model);
    *count = 0;
    *stride = (vifFlags(view) & kVifHaloVertices) ? kVifHaloVertexSize : kVifVertexSize;
    if (!fits(view, kVifVertexField, 4)) return nullptr;
    auto* buffer = static_cast<VertexBufferHeader*>(resolveHandle(model + kVifVertexField, HandleKind::VertexBuffer));
    if (!buffer) return nullptr;
    *count = int32_t(buffer->length / uint32_t(*stride));
    return vertexData(buffer);
}

int vifPartCount(const VifHeader& model) {
    if (!fits(model, kVifPartCountField, 1)) return 0;
    // The count is a signed byte, so values 128..255 read as negative and become 0.
    const int count = int8_t(model.data[kVifPartCountField]);
    return count > 0 ? count : 0;
}

bool vifPartBox(const VifHeader& model, int part, VifPartBox* out) {
    const int count = vifPartCount(model);
    if (part < 0 || part >= count) return false;
    // Boxes start after 8 bytes per part. Example: with 2 parts they start at 196, and part 1's
    // box is bytes 206..215.
    const int64_t at = kVifPartBoxBase + 8 * int64_t(count) + kVifPartBoxSize * int64_t(part);
    if (!fits(model, at, kVifPartBoxSize)) return false;
    const uint8_t* p = model.data + at;
    for (int a = 0; a < 3; ++a) {
        out->min[a] = int8_t(p[a]);
        out->max[a] = int8_t(p[3 + a]);
    }
    // Byte 6 is the bone; the last three bytes of the record are not read.
    out->bone = p[6];
    return true;
}

uint64_t vifHiddenMask(const VifHeader& model) {
    return fits(model, kVifHiddenMaskField, 8) ? KOT::loadU64LE(model.data + kVifHiddenMaskField) : 0;
}

uint8_t vifFlags(const VifHeader& model) {
    return fits(model, kVifFlagsField, 1) ? model.data[kVifFlagsField] : 0;
}

void vifSetFlags(const VifHeader& model, uint8_t bits) {
    // This writes into the loaded entry itself, so every view of the same model sees the change.
    if (fits(model, kVifFlagsField, 1)) model.data[kVifFlagsField] |= bits;
}

void vifClearFlags(const VifHeader& model, uint8_t bits) {
    if (fits(model, kVifFlagsField, 1)) model.data[kVifFlagsField] &= uint8_t(~bits);
}

bool vifVariant(const VifHeader& model, int index, uint64_t* show, uint64_t* hide) {
    const int64_t base = tableOffset(model, kVifVariantTableField);
    if (base == 0 || index < 0) return false;
    // Each record is 16 bytes: shown at +0, hidden at +8.
    const int64_t at = base + int64_t(kVifVariantSize) * index;
    if (!fits(model, at, kVifVariantSize)) return false;
    *show = KOT::loadU64LE(model.data + at);
    *hide = KOT::loadU64LE(model.data + at + 8);
    return true;
}

bool vifHasHullTable(const VifHeader& model) {
    const int64_t base = tableOffset(model, kVifHullTableField);
    const int count = vifPartCount(model);
    // 24 bytes a part hold eight points of three signed bytes each.
    return base != 0 && count > 0 && fits(model, base, int64_t(kVifHullPartSize) * count);
}

bool vifHullPoint(const VifHeader& model, int part, int point, int8_t out[3]) {
    const int64_t base = tableOffset(model, kVifHullTableField);
    if (base == 0 || part < 0 || part >= vifPartCount(model) || point < 0 || point > 7)
        return false;
    // Example: part 2, point 5 lies at base + 48 + 15.
    const int64_t at = base + int64_t(kVifHullPartSize) * part + 3 * point;
    if (!fits(model, at, 3)) return false;
    for (int a = 0; a < 3; ++a) out[a] = int8_t(model.data[at + a]);
    return true;
}
