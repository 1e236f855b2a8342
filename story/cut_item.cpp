#include "story/cut_item.h"

#include "engine/math/finite.h"
#include "kot/system/bytes.h"

#include <cmath>
#include <cstring>

namespace {

int32_t i32At(const uint8_t* p) { return int32_t(KOT::loadU32LE(p)); }

// Copies a NUL-terminated name of a fixed field; false when the field holds no NUL.
bool copyName(const uint8_t* field, size_t fieldSize, char* out) {
    const void* end = std::memchr(field, 0, fieldSize);
    if (!end) return false;
    std::memcpy(out, field, size_t(static_cast<const uint8_t*>(end) - field) + 1);
    return true;
}

// A table of `count` rows of `rowSize` bytes at `offset` lies inside the item.
bool tableInside(int32_t offset, int32_t count, int32_t rowSize, size_t size) {
    if (offset < 0 || count < 0) return false;
    return uint64_t(offset) + uint64_t(count) * uint64_t(rowSize) <= size;
}

// Whole units of a view coordinate (a view far outside any level is clamped).
int32_t wholeUnits(float v) {
    if (!(v > -1.0e9f)) return v != v ? 0 : -1000000000;
    return v < 1.0e9f ? int32_t(v) : 1000000000;
}

CutEvent cameraKey(float time, int16_t track, int32_t a, int32_t b, int32_t c) {
    return CutEvent{time, kCutCameraKey, track, a, b, c};
}

} // namespace

bool readCutItem(const uint8_t* data, size_t size, CutItem& out, const char** problem) {
    const char* ignored = nullptr;
    if (!problem) problem = &ignored;
    if (!data || size < size_t(kCutHeaderSize)) return *problem = "item under its header", false;
    out = CutItem{};
    out.flags = i32At(data);
    const int32_t eventOffset = i32At(data + 4), eventCount = i32At(data + 8);
    const int32_t actorOffset = i32At(data + 12), actorCount = i32At(data + 16);
    if (!tableInside(eventOffset, eventCount, kCutEventSize, size))
        return *problem = "event list outside the item", false;
    if (!tableInside(actorOffset, actorCount, kCutActorSize, size))
        return *problem = "actor table outside the item", false;
    if (!copyName(data + 32, kCutNameSize, out.subtitleBlock) ||
        !copyName(data + 72, kCutNameSize, out.voiceClip) ||
        !copyName(data + 116, kCutNameSize, out.musicClip))
        return *problem = "a name runs past its field", false;
    out.lightScale = i32At(data + 112);
    if (out.lightScale == 0) out.lightScale = 10;

    if (out.flags & kCutPrepared) {
        int32_t added = 0;
        if (out.flags & kCutStartCamera) added += kCutAddedCameraEvents;
        if (out.flags & kCutEndCamera) added += kCutAddedCameraEvents;
        if (eventCount < added) return *problem = "prepared list without its camera events", false;
    }

    out.events.resize(size_t(eventCount));
    for (int32_t i = 0; i < eventCount; ++i) {
        const uint8_t* e = data + eventOffset + size_t(i) * kCutEventSize;
        CutEvent& ev = out.events[size_t(i)];
        ev.time = KOT::loadF32LE(e);
        // A time that is not finite would never come (and the skip would run for ever).
        if (!std::isfinite(ev.time) || std::fabs(ev.time) > kCutLongestTime)
            return *problem = "event time not finite or beyond an hour", false;
        ev.kind = int16_t(KOT::loadU16LE(e + 4));
        ev.type = int16_t(KOT::loadU16LE(e + 6));
        ev.a = i32At(e + 8);
        ev.b = i32At(e + 12);
        ev.c = i32At(e + 16);
    }

    out.actors.resize(size_t(actorCount));
    for (int32_t i = 0; i < actorCount; ++i) {
        const uint8_t* r = data + actorOffset + size_t(i) * kCutActorSize;
        CutActorRow& row = out.actors[size_t(i)];
        // The two handle fields in front are the original's scratch: never read.
        if (!copyName(r + 8, kCutClassNameSize, row.className))
            return *problem = "an actor's class name runs past its field", false;
        row.position = Vec3{KOT::loadF32LE(r + 28), KOT::loadF32LE(r + 32), KOT::loadF32LE(r + 36)};
        // An actor is made or searched for there, and creatures turn toward it.
        if (!isFinite(row.position))
            return *problem = "an actor's position is not finite", false;
        row.heading = Angle16(KOT::loadU16LE(r + 40));
        row.aiSerial = r[42];
        row.create = r[43];
    }
    return true;
}

void completeCutEvents(const CutItem& item, const Vec3& eye, Angle16 yaw, Angle16 pitch,
                       std::vector<CutEvent>& out) {
    const bool start = (item.flags & kCutStartCamera) != 0, end = (item.flags & kCutEndCamera) != 0;
    const bool prepared = (item.flags & kCutPrepared) != 0;
    out.clear();
    out.reserve(item.events.size() + 2 * kCutAddedCameraEvents);
    if (start && !prepared) out.resize(kCutAddedCameraEvents);
    out.insert(out.end(), item.events.begin(), item.events.end());
    if (end && !prepared) out.resize(out.size() + kCutAddedCameraEvents);

    const int32_t x = wholeUnits(eye.x), y = wholeUnits(eye.y), z = wholeUnits(eye.z);
    if (start) {
        out[0] = cameraKey(0.0f, kTrackPosition, x, y, z);
        out[1] = cameraKey(0.0f, kTrackYaw, yaw, 0, 0);
        out[2] = cameraKey(0.0f, kTrackPitch, pitch, 0, 0);
    }
    if (end) {
        const size_t first = out.size() - kCutAddedCameraEvents;
        const float t = (first > 0 ? out[first - 1].time : 0.0f) + 2.0f;
        out[first] = cameraKey(t, kTrackPosition, x, y, z);
        out[first + 1] = cameraKey(t, kTrackYaw, yaw, 0, 0);
        out[first + 2] = cameraKey(t, kTrackPitch, pitch, 0, 0);
    }
}
