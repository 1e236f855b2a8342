// Timers, counters and blockers.
#include "props/level_logic.h"

#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "props/world_part.h"

#include "kot/system/bytes.h"

#include <climits>
#include <cstdint>

Timer::Timer(const Vec3* at, ObjectParams list) : GameObject(at, nullptr, list) {
    flags |= kMarkerFlags;
}

void Timer::trigger(int on) {
    scheduleEveryFrame(this);
    storedOn = on;
    // Whole seconds; a delay too long to count in frames waits as long as it can.
    const int64_t frames = int64_t(getIntParam("time")) * 60;
    countdown = int32_t(frames > INT32_MAX ? INT32_MAX : frames < INT32_MIN ? INT32_MIN : frames);
}

void Timer::update() {
    if (countdown > INT32_MIN) --countdown;
    if (countdown > 0) return;
    // The actions may delete the timer: it leaves its list only while it lives.
    ObjectRef self(this);
    runActions(storedOn);
    if (self.get() == this) leaveUpdateList(this);
}

Counter::Counter(const Vec3* at, ObjectParams list) : GameObject(at, nullptr, list) {
    flags |= kMarkerFlags;
}

void Counter::trigger(int on) {
    const int64_t target = getIntParam("count"), old = count;
    const int64_t next = on ? old + 1 : old - 1;
    count = int32_t(next > INT32_MAX ? INT32_MAX : next < INT32_MIN ? INT32_MIN : next);
    // It fires when the count has just reached the target, or just left it.
    if (!(on ? target == old + 1 : target == old)) return;
    runActions(firedSignal(*this, on));
}

int Counter::saveState(void* record) {
    KOT::storeU32LE(static_cast<uint8_t*>(record), uint32_t(count));
    return 4;
}

int Counter::restoreState(const void* record, size_t size) {
    if (size < 4) return 0;
    count = int32_t(KOT::loadU32LE(static_cast<const uint8_t*>(record)));
    return 4;
}

Blocker::Blocker(const Vec3* at, ObjectParams list) : GameObject(at, nullptr, list) {
    if (const int r = getIntParam("radius")) radius = float(r);
}
