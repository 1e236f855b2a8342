#pragma once
// Interim: the pieces of the effect toolkit that creatures use, until the effect toolkit lands.
// Floating numbers and gore pieces are real pooled objects that only record themselves; the
// dissolve and the burning and shock visuals of a model are counted.
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "props/ph_prop.h"

#include <cstdint>

struct AnimChannelStack;

// A floating number or text over a position (at most 15 characters kept); lives 30 updates
// on the AlwaysList, never saved.
class FlyingText : public GameObject {
public:
    FlyingText(const Vec3* position, const char* text, int32_t colourSelect, int32_t hidden,
               int32_t extra);
    void update() override;

    char text[16] = {};
    int32_t colourSelect = 0; // 1: the yellow of a critical hit
    int32_t hidden = 0;
    int32_t extra = 0;        // the resistance mark
    int32_t life = 30;
};

// The FlyingTexts built since the last reset, oldest first (the last 16 are kept).
struct FlyingTextRecord {
    char text[16];
    int32_t colourSelect;
    int32_t extra;
    Vec3 position;
};
struct FlyingTextLog {
    int32_t count;
    FlyingTextRecord entries[16];
};
extern FlyingTextLog flyingTextLog;
// The record of the n-th text built since the reset (null when not kept).
const FlyingTextRecord* flyingTextAt(int32_t n);

// A gore piece: a physics prop of "gutchunks.vif" whose fields the spawner sets after
// construction (gore kind 0 and 1 red, 2 and 3 yellow, 5 green).
class GutChunk : public PhProp {
public:
    using PhProp::PhProp;
    int32_t goreKind = 0;
    Vec3 spawnPoint{0, 0, 0};
    int32_t counter = 0;
    uint8_t settled = 0;
};

// The scratch state of the flame and shock-arc visuals of one creature.
struct ModelEmitterScratch {
    int32_t pointCursor;
    float accumulator;
};
struct ModelShockArcs {
    int32_t arcs[3]; // the bolts kept crawling over the model; -1 none
};
struct ModelEffectState {
    ModelEmitterScratch emitter;
    ModelShockArcs shockArcs;
};
// The shock wore off: the three arcs let go of their bolts.
void clearModelShockArcs(ModelShockArcs& arcs);

// Flames from the posed model's points (nothing without a model).
void emitBurningFromModel(const uint8_t* model, AnimChannelStack* channels, const Vec3& position,
                          int16_t heading, ModelEffectState* state, float intensity, float scale,
                          float offset);
// Keeps three electric arcs crawling over the posed model.
void updateModelShockArcs(const uint8_t* model, AnimChannelStack* channels, const Vec3& position,
                          int16_t heading, ModelEffectState* state, float intensity, float scale,
                          float offset);
// Dissolves the posed model of a creature destroyed by disruption into particles.
void spawnDisruptionDissolve(GameObject* creature, const uint8_t* model, AnimChannelStack* channels,
                             const Vec3& position, int16_t heading, float scale, float offset);

// Calls since the last reset (tests).
struct ModelEffectCounts {
    int32_t burning;
    int32_t shockArcs;
    int32_t dissolves;
};
extern ModelEffectCounts modelEffectCounts;
