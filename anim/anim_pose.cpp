/*
 * Keeps pools of pose buffers and keyframe caches, each on an LRU list that hands out its tail and
 * records its owner. A record taken over clears the previous owner's pointer. getObjectPose
 * evaluates a stack lazily: it picks the topmost channel that shows a pose and decodes its
 * keyframes. It then blends lower channels in by their remaining share of weight and builds bone
 * matrices into the reclaimed tail buffer. The pools are carved on first use.
 */
#include "anim/anim_pose.h"

#include "play/play_state.h"
#include "kot/system/bytes.h"
#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "anim/anim_skeleton.h"

#include <cmath>
#include <cstring>

PoseBuffer identityPose;
PoseBuffer poseBufferPool[kPoseBufferPoolSize];
KeyframeCache keyframeCachePool[kKeyframeCachePoolSize];

namespace {

// A doubly linked list from the most recently used record (head) to the least (tail).
template <typename T> struct LruList {
    T* head = nullptr;
    T* tail = nullptr;

    // Each ternary picks either the neighbour's link or the list end, so head or tail follows when
    // r sits at an end.
    void unlink(T* r) {
        (r->previous ? r->previous->next : head) = r->next;
        (r->next ? r->next->previous : tail) = r->previous;
        r->next = r->previous = nullptr;
    }
    void pushHead(T* r) {
        r->previous = nullptr;
        r->next = head;
        (head ? head->previous : tail) = r;
        head = r;
    }
    void moveToHead(T* r) {
        if (head == r) return;
        unlink(r);
        pushHead(r);
    }
    // Records go in array order with the first at the head; count must be at least 1.
    void linkInOrder(T* records, int count) {
        for (int i = 0; i < count; ++i) {
            records[i].previous = i > 0 ? &records[i - 1] : nullptr;
            records[i].next = i + 1 < count ? &records[i + 1] : nullptr;
        }
        head = &records[0];
        tail = &records[count - 1];
    }
};

LruList<PoseBuffer> poses;
LruList<KeyframeCache> caches;
bool carved = false;

void carveIfNeeded() {
    if (!carved) initAnimationPools();
}

bool inPosePool(const PoseBuffer* p) {
    return p >= poseBufferPool && p < poseBufferPool + kPoseBufferPoolSize;
}

// The time a channel is evaluated at: held to its clip, so that a kept channel past its end
// shows its last frame rather than running along its last slopes.
float heldTime(const AnimChannel& ch) {
    const float length = float(anmClipLength(ch.clip));
    // The negated test sends NaN as well as 0 and negative times to frame 0.
    if (!(ch.time > 0)) return 0;
    return ch.time > length ? length : ch.time;
}

// Channels still waiting (negative time), fully faded ones and those whose skeleton is unusable
// show nothing.
bool showsPose(const AnimChannel& ch) {
    return ch.inWeight > 0 && ch.outWeight > 0 && ch.time >= 0 && anmSkeletonUsable(ch.clip);
}

struct Accumulated {
    float rotation[64][4]; // x, y, z, w
    float position[64][3];
};

void takeChannel(Accumulated& acc, const AnimChannel& ch, int bones) {
    const float t = heldTime(ch);
    for (int b = 0; b < bones; ++b) {
        keyframeRotationAt(*ch.cache, b, t, acc.rotation[b]);
        keyframePositionAt(*ch.cache, b, t, acc.position[b]);
    }
}

float distanceSquared(const float a[4], const float b[4], float sign) {
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
        const float d = a[k] - sign * b[k];
        sum += d * d;
    }
    return sum;
}

void blendChannel(Accumulated& acc, const AnimChannel& ch, int bones, float m) {
    const float t = heldTime(ch);
    const float keep = 1.0f - m;
    for (int b = 0; b < bones; ++b) {
        float q[4], p[3];
        keyframeRotationAt(*ch.cache, b, t, q);
        keyframePositionAt(*ch.cache, b, t, p);
        // Shortest arc: q and -q are the same turn; blend towards the nearer one.
        if (distanceSquared(acc.rotation[b], q, 1.0f) > distanceSquared(acc.rotation[b], q, -1.0f))
            for (float& v : q) v = -v;
        // The blended quaternion is left unnormalised; localMatrix normalises it.
        for (int k = 0; k < 4; ++k) acc.rotation[b][k] = q[k] * m + acc.rotation[b][k] * keep;
        for (int k = 0; k < 3; ++k) acc.position[b][k] = p[k] * m + acc.position[b][k] * keep;
    }
}

Matrix43 identity43() { return Matrix43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}; }

// Normalises first, so (0, 0, 0, 2) becomes (0, 0, 0, 1), no turn.
Matrix43 localMatrix(const float qIn[4], const float position[3]) {
    float x = qIn[0], y = qIn[1], z = qIn[2], w = qIn[3];
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length > 0) {
        x /= length, y /= length, z /= length, w /= length;
    } else {
        x = y = z = 0, w = 1; // no turn rather than a matrix of NaNs
    }
    Matrix43 m;
    // Rows 0..2 hold the rotated x, y and z axes; row 3 holds the translation.
    m.m[0][0] = 1 - 2 * (y * y + z * z), m.m[0][1] = 2 * (x * y + w * z), m.m[0][2] = 2 * (x * z - w * y);
    m.m[1][0] = 2 * (x * y - w * z), m.m[1][1] = 1 - 2 * (x * x + z * z), m.m[1][2] = 2 * (y * z + w * x);
    m.m[2][0] = 2 * (x * z + w * y), m.m[2][1] = 2 * (y * z - w * x), m.m[2][2] = 1 - 2 * (x * x + y * y);
    m.m[3][0] = position[0], m.m[3][1] = position[1], m.m[3][2] = position[2];
    return m;
}

void buildMatrices(PoseBuffer& pose, const Accumulated& acc, const uint8_t* clip, int bones) {
    // chain[d] is the parent transform for a bone at depth d, with chain[0] the identity above the
    // roots. A bone writes chain[d+1] for its children, so parents must come before children.
    Matrix43 chain[64];
    chain[0] = identity43();
    const int8_t* depths = anmDepths(clip);
    const uint8_t* rest = anmRestOffsets(clip);
    for (int i = 0; i < bones; ++i, rest += kAnmRestOffsetSize) {
        const int d = depths[i]; // checked at fix-up: 0..62, never more than one below its parent
        const Matrix43 local = localMatrix(acc.rotation[i], acc.position[i]);
        mulMatrix43(chain[d + 1], local, chain[d]);
        Matrix43 m = chain[d + 1];
        float r[3];
        for (int k = 0; k < 3; ++k)
            r[k] = float(int16_t(KOT::loadU16LE(rest + 2 * k))) * kAnmPositionKeyScale;
        // The rest offset is taken along the bone's own axes and added only to the stored matrix;
        // chain keeps the unshifted matrix, so children do not inherit it.
        for (int j = 0; j < 3; ++j) m.m[3][j] += r[0] * m.m[0][j] + r[1] * m.m[1][j] + r[2] * m.m[2][j];
        pose.bones[i] = m;
    }
}

} // namespace

void initAnimationPools() {
    // On a re-carve every owner's pointer is cleared before the records are wiped, so none points
    // into a reset record.
    if (carved) {
        for (PoseBuffer& p : poseBufferPool)
            if (p.owner) p.owner->pose = nullptr;
        for (KeyframeCache& c : keyframeCachePool)
            if (c.owner) c.owner->cache = nullptr;
    }
    std::memset(static_cast<void*>(poseBufferPool), 0, sizeof poseBufferPool);
    std::memset(static_cast<void*>(keyframeCachePool), 0, sizeof keyframeCachePool);
    poses.linkInOrder(poseBufferPool, kPoseBufferPoolSize);
    caches.linkInOrder(keyframeCachePool, kKeyframeCachePoolSize);
    std::memset(static_cast<void*>(&identityPose), 0, sizeof identityPose);
    // identityPose has 64 identity bones and is returned whenever no pose can be built.
    identityPose.boneCount = 64;
    for (Matrix43& m : identityPose.bones) m = identity43();
    carved = true;
}

void detachPose(AnimChannelStack& s) {
    // The owner is cleared only when it is still this stack, because the buffer may already have
    // gone to another one.
    if (s.pose && s.pose->owner == &s) s.pose->owner = nullptr;
    s.pose = nullptr;
}

void detachCache(AnimChannel& ch) {
    if (ch.cache && ch.cache->owner == &ch) ch.cache->owner = nullptr;
    ch.cache = nullptr;
}

bool decodeKeyframes(AnimChannel& ch) {
    if (!ch.clip || !anmSkeletonUsable(ch.clip)) return false;
    carveIfNeeded();
    KeyframeCache* c = ch.cache;
    if (!c) {
        // Takes the least recently used cache and clears the previous owner's pointer. The fresh
        // time forces a restart on the first decode.
        c = caches.tail;
        caches.moveToHead(c);
        if (c->owner) c->owner->cache = nullptr;
        c->owner = &ch;
        c->streamTime = kKeyframeCacheFresh;
        ch.cache = c;
    } else {
        caches.moveToHead(c);
    }
    // Whole frames of the channel's time, kept inside the 16-bit key times.
    const float t = ch.time;
    // NaN or a time of 0 or less gives 0; the time is capped at kAnmMaxLength and truncated, and
    // the fraction is used later at evaluation.
    const int32_t frames = !(t > 0) ? 0 : (t >= float(kAnmMaxLength) ? kAnmMaxLength : int32_t(t));
    decodeKeyframeCache(*c, ch.clip, frames);
    return true;
}

void evaluateSkeleton(AnimChannelStack& s) {
    carveIfNeeded();
    detachPose(s);
    PoseBuffer* tail = poses.tail;
    // A tail used in this frame or the last is not reused, and the stack gets no pose. At frame
    // 100, a tail stamped 98 is reused but one stamped 99 is not.
    if (tail->lastUsedFrame > frameCounter - 2) return; // reused only from the second frame on

    int b = s.count - 1;
    while (b >= 0 && !showsPose(s.channels[b])) --b;
    if (b < 0) return;
    AnimChannel& top = s.channels[b];
    const int bones = anmBoneCount(top.clip);
    float w = effectiveWeight(top);
    // kAnimSmooth squares the top weight; lower channels use 3h² - 2h³. A top at 0.6 leaves 0.4,
    // so a full-weight channel below gets m = 0.4 and nothing remains.
    if (top.flags & kAnimSmooth) w = w * w;
    float remaining = 1.0f - w;

    static Accumulated acc; // main thread only; 3 KiB kept off the stack
    decodeKeyframes(top);
    takeChannel(acc, top, bones);
    for (int i = b - 1; i >= 0 && remaining > 0.0001f; --i) {
        AnimChannel& ch = s.channels[i];
        float h = effectiveWeight(ch);
        if (ch.flags & kAnimSmooth) h = 3 * h * h - 2 * h * h * h;
        const float m = h * remaining;
        // Shares under 0.001 are skipped without being subtracted.
        if (m < 0.001f) continue;
        // The share is used up before decoding, so a channel that cannot be decoded still takes
        // its part of the remaining weight.
        remaining -= m;
        // Clips of one stack share a skeleton; one that does not (or poses nothing) only
        // blends the bones both have.
        if (!decodeKeyframes(ch)) continue;
        const int own = anmBoneCount(ch.clip);
        blendChannel(acc, ch, own < bones ? own : bones, m);
    }

    poses.moveToHead(tail);
    if (tail->owner) tail->owner->pose = nullptr;
    tail->owner = &s;
    s.pose = tail;
    tail->boneCount = int16_t(bones);
    buildMatrices(*tail, acc, top.clip, bones);
}

// A null stack or a failed evaluation gives identityPose. Stamping lastUsedFrame keeps the buffer
// from reuse in this and the next frame.
PoseBuffer* getObjectPose(AnimChannelStack* s) {
    if (!s) return &identityPose;
    if (!s->pose) evaluateSkeleton(*s);
    if (!s->pose) return &identityPose;
    s->pose->lastUsedFrame = frameCounter;
    touchPoseBuffer(s->pose);
    return s->pose;
}

// Pointers outside the pool, such as identityPose, are ignored.
void touchPoseBuffer(PoseBuffer* pose) {
    if (!inPosePool(pose)) return;
    carveIfNeeded();
    poses.moveToHead(pose);
}

PoseBuffer* poseBufferPoolHead() {
    return poses.head;
}
