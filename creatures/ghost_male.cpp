/*
 * Runs the ghost townsman. The constructor draws an outfit through ghostOutfit and sets flags so
 * it is drawn deferred and left in peace. update alternates an idle pause with a straight walk to
 * a goal, moving the position directly and relinking it in the grid. draw renders it additively
 * with a weak shadow and resets the shared draw settings afterwards. It never processes damage,
 * and setState turns chase, melee and dying requests into wandering.
 */
#include "creatures/ghost_male.h"

#include "creatures/creature_pattern.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"

#include <cmath>

namespace {

AssetTable ghostAssets[] = {
    assetLumpRow("gtman1.lmp"),
    {"man1.vif", {nullptr}},       {"man1.tex", {nullptr}},
    {"manidle_1.anm", {nullptr}},  {"manwalk_1.anm", {nullptr}},
    {nullptr, {nullptr}},
};

constexpr uint32_t kGhostFlags = DeferredDraw | Peaceful | kDeadFlags;  // 0x10040005

} // namespace

AssetTable* GhostMale::classAssets() { return ghostAssets; }

uint32_t ghostOutfit(uint32_t r, uint32_t r2) {
    // Example: r = 0x25 has bit 0, giving 0x1; bit 2 picks the first group and bit 5 its first
    // option, 0x4, so the result is 0x5.
    uint32_t s = (r & 1) ? 0x1u : (r & 2) ? 0x2u : 0u;
    // One garment group: its first or second option and its extra bit.
    struct Group {
        uint32_t first, second, extra;
    };
    static constexpr Group kGroups[4] = {
        {0x4, 0x8, 0x10}, {0x20, 0x40, 0x80}, {0x100, 0x200, 0x400}, {0x800, 0x1000, 0x2000}};
    // The first set bit among 2, 3 and 4 picks the group; the last group is used when none is set.
    const Group& g = (r & 4) ? kGroups[0] : (r & 8) ? kGroups[1] : (r & 0x10) ? kGroups[2] : kGroups[3];
    if (r & 0x20) s |= g.first;
    else if (r & 0x40) s |= g.second;
    if (r & 0x80) s |= g.extra;
    // When r2's low two bits are zero, one time in four, the first set bit among 8 to 11 adds an
    // accessory.
    if ((r2 & 3) == 0) {
        if (r & 0x100) s |= 0x4000;
        else if (r & 0x200) s |= 0x8000;
        else if (r & 0x400) s |= 0x10000;
        else if (r & 0x800) s |= 0x20000;
    }
    return s;
}

GhostMale::GhostMale(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, ghostAssets, 10, params) {
    scaleCreatureStats(this, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    moveSpeed = 50.0f;
    turnRate = 0.8f;
    radius = 20.0f;
    drawRadius = 20;
    stateTimer = 0;
    startFirstClip(*this, "manidle_1.anm", true);
    // Two separate draws, r before r2, so their order in the sequence is fixed.
    const uint32_t r = gameRandom();
    const uint32_t r2 = gameRandom();
    variantBits = ghostOutfit(r, r2);
    updatePartMask();
    joinSlowBucket(*this);
    flags |= kGhostFlags;
}

void GhostMale::update() {
    updateAfflictions(classModel());
    updateActivation(600);
    advanceAnimation(1.0f);
    switch (aiState) {
    case AiIdle:
        if (stateTimer < clock) setState(AiWander);
        break;
    case AiWander: {
        turnToward(0, &goalPoint);
        // 50 / 60, about 0.83 a frame; the step skips collision tests, so the ghost passes through
        // anything.
        const float step = moveSpeed / 60.0f;
        position.x += step * cosAngle16(heading);
        position.y += step * sinAngle16(heading);
        relinkInGrid(this);
        const float dx = goalPoint.x - position.x, dy = goalPoint.y - position.y;
        // It has arrived once it is within its radius, 20, of the goal.
        if (std::sqrt(dx * dx + dy * dy) < radius) setState(AiIdle);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    default: break;
    }
}

void GhostMale::draw() {
    shadowDarkness = kGhostShadowDarkness;
    modelDrawFlags |= kModelAdditive;
    drawTinted(classEntry(*this, "man1.vif"), classEntry(*this, "man1.tex"), nullptr);
    // Both resets undo the additive flag and the shadow strength, so later models are drawn
    // normally.
    resetModelDrawSettings();
    resetShadowSettings();
}

void GhostMale::setState(int state) {
    switch (state) {
    case AiIdle:
        // Idle with the bounds 240 and 720; update leaves idle once stateTimer is below the clock.
        enterIdle(*this, 240, 720, "manidle_1.anm", 0.3f);
        break;
    case AiWander:
        // A new goal within 1000.
        pickWanderGoal(1000);
        loopClip(*this, "manwalk_1.anm", 0.3f);
        break;
    case AiResumeChase:
    case AiMelee:
    case AiDying:
        // Kept as specified: it wanders on to the goal it had.
        state = AiWander;
        break;
    default: break;
    }
    aiState = int16_t(state);
}
