#pragma once
// Interim: the shock arrow's and the lightning's chain arcs until the effect code lands: an
// arc only holds the reference to what it struck; updates draw and strike nothing, and are
// recorded (the count and the last call's arguments).
#include "engine/math/vector.h"
#include "objects/membership.h"

class GameObject;

struct LightningArc {
    ObjectRef struck;
};

void initLightningArc(LightningArc* arc);
// Clears the struck-object reference.
void releaseLightningArc(LightningArc* arc);
void updateLightningArcs(LightningArc arcs[5], GameObject* source, GameObject* owner,
                         const Vec3* sourcePoint, float strength, int, int mode);

// The calls of updateLightningArcs so far, and the last call's arguments.
struct LightningArcCall {
    const LightningArc* arcs;
    GameObject* source;   // compared only
    GameObject* owner;    // compared only
    Vec3 sourcePoint;
    float strength;
    int32_t unused;
    int32_t mode;
};
extern int32_t lightningArcCallCount;
extern LightningArcCall lastLightningArcCall;
