// Props' saved state: the record layouts and Prop's save and restore through the object block.
#include "props/prop_state.h"

#include "engine/lumps/lump_manager.h"
#include "engine/math/quat.h"
#include "kot/system/bytes.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "props/prop.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace {

// Float to integer with the range held first (out-of-range conversion is undefined).
int32_t truncHeld(float v, float lo, float hi) {
    // NaN fails v == v and becomes 0, and clamping before the cast keeps the conversion defined:
    // scaled127(1.2) gives 152.4, held to 127, and positionWord(-12.7) truncates to -12.
    if (!(v == v)) return 0;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return int32_t(v);
}

int8_t scaled127(float v) { return int8_t(truncHeld(v * 127.0f, -127.0f, 127.0f)); }
int16_t scaled10000(float v) { return int16_t(truncHeld(v * 10000.0f, -32768.0f, 32767.0f)); }
int16_t positionWord(float v) { return int16_t(truncHeld(v, -32768.0f, 32767.0f)); }

void quatToMatrix(const Quat& q, Matrix33& m) {
    const float n = (q.x * q.x) + (q.y * q.y) + (q.z * q.z) + (q.w * q.w);
    // A zero quaternion has no rotation: restore as none (s = 2 / 0 otherwise).
    if (!(n > 0.0f) || !std::isfinite(n)) {
        m = Matrix33{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        return;
    }
    // Scaling by 2 / n turns the quantised, not quite unit quaternion into a rotation anyway; (0,
    // 0, 0, 1) gives the identity.
    const float s = 2.0f / n;
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    // Rows as the props' transforms hold them (the inverse of quatFromMatrix33).
    m = Matrix33{{{1.0f - (yy + zz), xy + wz, xz - wy},
                  {xy - wz, 1.0f - (xx + zz), yz + wx},
                  {xz + wy, yz - wx, 1.0f - (xx + yy)}}};
}

Quat matrixToQuat(const Matrix33& m) {
    Quat q{0, 0, 0, 1};
    quatFromMatrix33(q, &m.m[0][0]);
    // Normalised so each component lies in -1..1 before the 127 and 10000 scalings.
    quatNormalize(q);
    return q;
}

void reportRefusedState(const char* className) {
    // The static flag limits the message to one per run, whatever the class.
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "object block: refused the saved state of a %s\n", className);
}

} // namespace

// In the single layout, names take bytes 0..11, the bit number 12, x y z 13..15, w 16..17 and
// positions 18..23. In the multi layout, 0xFFFFFFFF at 12 marks it, the mask takes 16..19, 20 is
// zero, the quaternion 21..25 and positions 26..31. Mask 0x20 writes bit number 5.
int writePropStateRecord(uint8_t* p, const PropStateRecord& s) {
    KOT::storeU32LE(p, uint32_t(s.lumpName));
    KOT::storeU32LE(p + 4, uint32_t(s.modelName));
    KOT::storeU32LE(p + 8, uint32_t(s.textureName));
    const Quat q = matrixToQuat(s.rotation);
    // A zero mask has no single bit set, so it takes the 32-byte form.
    const bool single = std::has_single_bit(s.partMask);
    int at;
    if (single) {
        p[12] = uint8_t(std::countr_zero(s.partMask));
        at = 13;
    } else {
        KOT::storeU32LE(p + 12, 0xFFFFFFFFu);
        KOT::storeU32LE(p + 16, uint32_t(s.partMask));
        p[20] = 0;
        at = 21;
    }
    p[at] = uint8_t(scaled127(q.x));
    p[at + 1] = uint8_t(scaled127(q.y));
    p[at + 2] = uint8_t(scaled127(q.z));
    KOT::storeU16LE(p + at + 3, uint16_t(scaled10000(q.w)));
    for (int i = 0; i < 3; ++i)
        KOT::storeU16LE(p + at + 5 + (2 * i), uint16_t(positionWord(s.position[i])));
    return single ? kPropStateSingleSize : kPropStateMultiSize;
}

int readPropStateRecord(const uint8_t* p, size_t size, PropStateRecord* out) {
    if (!p || size < size_t(kPropStateSingleSize)) return 0;
    PropStateRecord s;
    s.lumpName = int32_t(KOT::loadU32LE(p));
    s.modelName = int32_t(KOT::loadU32LE(p + 4));
    s.textureName = int32_t(KOT::loadU32LE(p + 8));
    // A written bit number is below 64, so 0xFF at byte 12 can only be the marker.
    const bool multi = int8_t(p[12]) == -1;
    int at;
    // A saved mask of 0x80000000 reads back as 0xFFFFFFFF80000000.
    if (multi) {
        if (size < size_t(kPropStateMultiSize)) return 0;
        // Only the low 32 bits are kept; the value comes back sign-extended.
        s.partMask = uint64_t(int64_t(int32_t(KOT::loadU32LE(p + 16))));
        at = 21;
    } else {
        // 1 shifted by 64 or more is undefined: such a record is damaged.
        if (p[12] >= 64) return 0;
        s.partMask = uint64_t(1) << p[12];
        at = 13;
    }
    // Bytes are sign-extended before the division, so an x byte of 0x81 reads as -127 / 127 = -1.
    Quat q{float(int8_t(p[at])) / 127.0f, float(int8_t(p[at + 1])) / 127.0f,
           float(int8_t(p[at + 2])) / 127.0f,
           float(int16_t(KOT::loadU16LE(p + at + 3))) / 10000.0f};
    quatToMatrix(q, s.rotation);
    for (int i = 0; i < 3; ++i)
        s.position[i] = float(int16_t(KOT::loadU16LE(p + at + 5 + (2 * i))));
    *out = s;
    return multi ? kPropStateMultiSize : kPropStateSingleSize;
}

// Saves the transform's rows, not position: at rest the transform is what is drawn and what
// sinking lowers; the position is kept to whole units.
int Prop::saveState(void* record) {
    PropStateRecord s;
    s.lumpName = internSaveString(lumpName);
    s.modelName = internSaveString(modelName);
    s.textureName = internSaveString(textureName);
    s.partMask = partMask;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) s.rotation.m[r][c] = transform.m[r][c];
    for (int i = 0; i < 3; ++i) s.position[i] = transform.m[3][i];
    return writePropStateRecord(static_cast<uint8_t*>(record), s);
}

int Prop::restoreState(const void* record, size_t size) {
    PropStateRecord s;
    const int length = readPropStateRecord(static_cast<const uint8_t*>(record), size, &s);
    if (length == 0) {
        // A damaged state is not applied: the prop goes.
        reportRefusedState(className());
        deleteLater();
        // Consumes at most 24 bytes of a refused record.
        return size < size_t(kPropStateSingleSize) ? int(size) : kPropStateSingleSize;
    }
    lumpName = blockString(s.lumpName);
    modelName = blockString(s.modelName);
    textureName = blockString(s.textureName);
    partMask = s.partMask;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) transform.m[r][c] = s.rotation.m[r][c];
    for (int i = 0; i < 3; ++i) transform.m[3][i] = s.position[i];
    // The assets are looked up once the names come from the block, as in the constructors.
    const VifHeader header = requireModelEntry(lumpName, modelName);
    model = header.data;
    modelSize = header.size;
    texture = (lumpName && textureName) ? requireLumpEntry(lumpName, textureName) : nullptr;
    // Every restored prop counts as transient, as the resting constructor's Transient flag does.
    flags |= Transient;
    ++transientPropCount;
    return length;
}
