#pragma once
// Effects that cling to the shape of an animated model, from the points of its point stream
// placed under the model's pose: flames rising from a burning creature, the fiery body of a
// fire elemental, electric arcs crawling over a shocked creature, and the effects of a hero's
// enchanted weapon (frost trailing an ice blade, flames licking a fire blade, a bolt jumping
// along a shock blade). Model, pose, heading, scale and forward offset are those the model is
// drawn with; an intensity above 1 counts as 1. Main thread only.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"
#include "player/items.h"
#include "player/player_record.h"
#include "render/trails.h"

#include <cstdint>

struct AnimChannelStack;

// The flame emitters' working record (the caller keeps it; nothing reads it back): the point
// last drawn and what was left of its amount.
struct ModelEmitterScratch {
    int32_t pointIndex;
    float remaining;
};

// Three arcs kept crawling over one model between frames (one record per creature).
struct ModelShockArc {
    int16_t first, second; // point indexes
    BoltRef bolt;          // the arc's bolt while it lives
};
struct ModelShockArcs {
    ModelShockArc arcs[3];
};

// What a creature keeps for the effects on its model.
struct ModelEffectState {
    ModelEmitterScratch emitter;
    ModelShockArcs shockArcs;
};
// The arcs let go of their bolts (which then expire in the renderer).
void clearModelShockArcs(ModelShockArcs& arcs);

// Burning: up to 113 x intensity flames from random points, weighted by point size; fewer
// (half) above 3000 live burning particles and none above 5000.
void emitBurningFromModel(const uint8_t* model, AnimChannelStack* pose, const Vec3& centre,
                          Angle16 heading, ModelEmitterScratch* scratch, float intensity,
                          float scale, float forwardOffset);
// The fire elemental's body: as the burning, without the budget, with faster, wider flames.
void emitFlameBodyFromModel(const uint8_t* model, AnimChannelStack* pose, const Vec3& centre,
                            Angle16 heading, ModelEmitterScratch* scratch, float intensity,
                            float scale, float forwardOffset);
// Each arc keeps its bolt (refreshed, with a spark at each end) about two frames in three,
// else jumps to two new random points with a new bolt.
void updateModelShockArcs(const uint8_t* model, AnimChannelStack* pose, const Vec3& centre,
                          Angle16 heading, ModelShockArcs* arcs, float intensity, float scale,
                          float forwardOffset);
// One frame of a hero's weapon enchantments: the shock bolt between two points of the weapon
// model, frost along the blade while swinging, flames over the weapon model while it was
// updated within the last 10 frames. Nothing in levels with flag 0x20.
void emitWeaponEnchantEffects(const ItemInstance& weapon, WeaponEffectState* state,
                              const Vec3& position, Angle16 heading, const uint8_t* heroModel,
                              AnimChannelStack* pose, float intensity, int swinging);
