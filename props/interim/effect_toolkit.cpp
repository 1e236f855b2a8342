// Interim: recording forms of the effect toolkit's floating numbers, gore pieces and model
// visuals.
#include "props/interim/effect_toolkit.h"

#include "objects/object_flags.h"
#include "objects/object_tasks.h"

#include <cstring>

FlyingTextLog flyingTextLog = {};
ModelEffectCounts modelEffectCounts = {};

FlyingText::FlyingText(const Vec3* at, const char* shown, int32_t colour, int32_t hide,
                       int32_t mark)
    : GameObject(at, nullptr, nullptr), colourSelect(colour), hidden(hide), extra(mark) {
    flags |= kEffectFlags;
    // Copying at most 15 characters leaves the zeroed last byte in place, so text stays
    // terminated; a null text leaves it empty.
    if (shown) std::strncpy(text, shown, sizeof text - 1);
    // A ring of 16 slots; count keeps rising, so slot count mod 16 overwrites the oldest record.
    FlyingTextRecord& r = flyingTextLog.entries[flyingTextLog.count % 16];
    std::memcpy(r.text, text, sizeof r.text);
    r.colourSelect = colourSelect;
    r.extra = extra;
    r.position = position;
    ++flyingTextLog.count;
    scheduleEveryFrame(this);
}

void FlyingText::update() {
    // With life 30, the object asks for deletion on its 30th update.
    if (--life <= 0) deleteLater();
}

const FlyingTextRecord* flyingTextAt(int32_t n) {
    // Only the last 16 are kept: with count 20, n from 4 to 19 is found, and n of 3 gives null.
    if (n < 0 || n >= flyingTextLog.count || n < flyingTextLog.count - 16) return nullptr;
    return &flyingTextLog.entries[n % 16];
}

void clearModelShockArcs(ModelShockArcs& arcs) {
    // Sets every arc slot to -1, meaning no bolt.
    for (int32_t& a : arcs.arcs) a = -1;
}

void emitBurningFromModel(const uint8_t*, AnimChannelStack*, const Vec3&, int16_t,
                          ModelEffectState*, float, float, float) {
    // Records only the call; the model and the other arguments are ignored.
    ++modelEffectCounts.burning;
}

void updateModelShockArcs(const uint8_t*, AnimChannelStack*, const Vec3&, int16_t,
                          ModelEffectState*, float, float, float) {
    ++modelEffectCounts.shockArcs;
}

void spawnDisruptionDissolve(GameObject*, const uint8_t*, AnimChannelStack*, const Vec3&, int16_t,
                             float, float) {
    ++modelEffectCounts.dissolves;
}
