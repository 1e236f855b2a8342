#pragma once
// Crackling arcs around a source point: a ball of lightning, a will-o'-wisp, a shock arrow or
// a hero's lightning keeps five of them and runs one frame of them with updateLightningArcs.
// Arcs are shared among the targets within reach by nearness and hurt what they hold on every
// twelfth tick; an arc holding nothing strikes a random point of the surroundings instead.
// Main thread only.
#include "engine/math/vector.h"
#include "objects/membership.h"
#include "render/trails.h"

#include <cstdint>

class GameObject;

struct LightningArc {
    BoltRef bolt = BoltRef::None; // checked: an expired or reused bolt is none
    int32_t attachTick = 0;       // the gameTick of the last free strike
    ObjectRef struckLink;         // what the arc holds; empty: it ends at freeEnd
    Vec3 freeEnd{0, 0, 0};
};

inline constexpr int kLightningArcCount = 5;
inline constexpr float kLightningArcReach = 156.0f;

// Clears the struck reference (the arrays' element set-up).
void initLightningArc(LightningArc* arc);
// Lets go of what the arc holds; a bolt left behind expires by itself in the renderer.
void releaseLightningArc(LightningArc* arc);
// One frame of five arcs. self: the owner (never a target; the attacker of the hits);
// exclude: never a target nor a free strike's hit (the caster, or self again); intensity 0..1
// scales the brightness; targetHeroes: 1 to strike heroes, 0 to strike everything else;
// damage: each hit's amount.
void updateLightningArcs(LightningArc arcs[kLightningArcCount], GameObject* self, GameObject* exclude,
                         const Vec3* source, float intensity, int targetHeroes, int damage);
