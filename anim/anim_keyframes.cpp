/*
 * Decodes a clip's keyframe delta stream into a per-channel cache of each bone's values, slopes
 * and slope start times. restart loads the initial 16-bit keys with zero slopes.
 * decodeKeyframeCache then reads records forward until the next record lies past the target frame.
 * A record carries a time step byte, a head byte (bone, rotation or position, short form) and new
 * slopes. Applying it first carries the values along the old slopes to the record's time. The At
 * functions extrapolate from the last key along the current slope to a fractional time.
 */
#include "anim/anim_keyframes.h"

#include "kot/system/bytes.h"
#include "anim/anim_clip.h"
#include "anim/anim_skeleton.h"

namespace {

int16_t i16At(const uint8_t* p) { return int16_t(KOT::loadU16LE(p)); }

// Each initial key is three int16 positions followed at +6 by four int16 rotations (w, x, y, z). A
// position key of 64 is 1.0 and a rotation key of 4096 is 1.0.
void restart(KeyframeCache& c, const uint8_t* clip) {
    const int32_t bones = anmBoneCount(clip);
    const uint8_t* key = anmInitialKeys(clip);
    c.streamTime = 0;
    for (int32_t b = 0; b < bones; ++b, key += kAnmInitialKeySize) {
        KeyframeBoneState& s = c.bones[b];
        for (int k = 0; k < 3; ++k) {
            s.position[k] = float(i16At(key + 2 * k)) * kAnmPositionKeyScale;
            s.positionSlope[k] = 0;
        }
        for (int k = 0; k < 4; ++k) {
            s.rotation[k] = float(i16At(key + 6 + 2 * k)) * kAnmRotationKeyScale;
            s.rotationSlope[k] = 0;
        }
        s.positionKeyTime = 0;
        s.rotationKeyTime = 0;
    }
    c.readPosition = anmDeltaStream(clip);
}

// Carries `count` values along their old slopes up to `time`, then takes the new slopes.
void applyRecord(float* value, int16_t* slope, int16_t& keyTime, int count, float scale,
                 int32_t time, const uint8_t* payload, bool shortForm) {
    // For example, a position slope of 512 held for 4 frames at scale 1/512 adds 4 units.
    const float elapsed = float(time - keyTime);
    for (int k = 0; k < count; ++k) {
        value[k] += float(slope[k]) * elapsed * scale;
        // The short form stores one signed byte per component; the long form stores little-endian
        // int16s.
        slope[k] = shortForm ? int16_t(int8_t(payload[k])) : i16At(payload + 2 * k);
    }
    keyTime = int16_t(time);
}

} // namespace

void decodeKeyframeCache(KeyframeCache& c, const uint8_t* clip, int32_t frames) {
    const int32_t length = anmClipLength(clip);
    const int32_t target = frames < 0 ? 0 : (frames > length ? length : frames);
    // Going back restarts from the initial keys. A cache fresh from the pool, with streamTime
    // 1000000, always restarts.
    if (c.streamTime > target) restart(c, clip);
    // A checked stream ends with a step past the length: the loop stops on it at the latest.
    for (;;) {
        const uint8_t* p = c.readPosition;
        // p[0] is the frame step from the previous record. A record is applied when its time is at
        // or before target, so the cache holds every record up to the target frame.
        const int32_t time = c.streamTime + p[0];
        if (time > target) return;
        c.streamTime = time;
        const uint8_t head = p[1];
        const bool shortForm = (head & kAnmDeltaShort) != 0;
        KeyframeBoneState& s = c.bones[head & kAnmDeltaBoneMask];
        if (head & kAnmDeltaRotation) {
            applyRecord(s.rotation, s.rotationSlope, s.rotationKeyTime, 4, kAnmRotationSlopeScale,
                        time, p + 2, shortForm);
            // A rotation record is 2 bytes of header plus 4 short or 8 long slope bytes; a
            // position record is 2 plus 3 or 6.
            c.readPosition = p + 2 + (shortForm ? 4 : 8);
        } else {
            applyRecord(s.position, s.positionSlope, s.positionKeyTime, 3, kAnmPositionSlopeScale,
                        time, p + 2, shortForm);
            c.readPosition = p + 2 + (shortForm ? 3 : 6);
        }
    }
}

void keyframeRotationAt(const KeyframeCache& c, int bone, float t, float out[4]) {
    const KeyframeBoneState& s = c.bones[bone];
    const float elapsed = t - float(s.rotationKeyTime);
    float wxyz[4];
    for (int k = 0; k < 4; ++k)
        wxyz[k] = s.rotation[k] + float(s.rotationSlope[k]) * elapsed * kAnmRotationSlopeScale;
    // Stored w, x, y, z is returned as x, y, z, w.
    out[0] = wxyz[1];
    out[1] = wxyz[2];
    out[2] = wxyz[3];
    out[3] = wxyz[0];
}

void keyframePositionAt(const KeyframeCache& c, int bone, float t, float out[3]) {
    const KeyframeBoneState& s = c.bones[bone];
    const float elapsed = t - float(s.positionKeyTime);
    for (int k = 0; k < 3; ++k)
        out[k] = s.position[k] + float(s.positionSlope[k]) * elapsed * kAnmPositionSlopeScale;
}
