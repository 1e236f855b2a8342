// Interim: lightning arcs do nothing but record their updates.
#include "props/interim/lightning_arc.h"

// Incremented by each updateLightningArcs call; nothing here resets it.
int32_t lightningArcCallCount = 0;
LightningArcCall lastLightningArcCall = {};

void initLightningArc(LightningArc* arc) { arc->struck.clear(); }
void releaseLightningArc(LightningArc* arc) { arc->struck.clear(); }
void updateLightningArcs(LightningArc* arcs, GameObject* source, GameObject* owner, const Vec3* point,
                         float strength, int unused, int mode) {
    ++lightningArcCallCount;
    // A null point is recorded as the origin. The point is copied by value, while the arcs, source
    // and owner pointers are kept as passed.
    lastLightningArcCall = {arcs, source, owner, point ? *point : Vec3{0, 0, 0}, strength, unused, mode};
}
