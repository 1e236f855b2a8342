#pragma once
// Interim: the shock arrow's lightning arcs until the effect code lands: an arc only holds
// the reference to what it struck; updates draw and strike nothing.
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
