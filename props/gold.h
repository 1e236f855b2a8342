#pragma once
// Gold piles: thrown gold falls with its clip and becomes collectable when it lands; placed
// gold lies ready. A hero collects a pile by walking over it or using it. The loot factors
// scale gold and other loot by the level's grade, the difficulty and the level's kind.
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "anim/anim_channels.h"

#include <cstdint>

class Gold : public GameObject {
public:
    // Thrown gold (chests, creature loot): falls, then can be collected.
    Gold(const Vec3* position, int32_t amount);
    // Placed gold of the level class "Gold": its "gold" parameter scaled by the level.
    Gold(const Vec3* position, ObjectParams params);
    ~Gold() override;
    const char* className() const override { return "Gold"; }

    void update() override;
    void draw() override;
    void touch(GameObject* other) override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;

    // The coin parts drawn for an amount: one more part per gold piece, up to 63.
    static uint64_t coinPartMask(int32_t amount);

    uint8_t landed = 0;
    int32_t spawnTick = 0;
    int32_t lastPromptTick = 0;
    AnimChannelStack animation{1};
    int32_t amount = 0;
    Vec3 sparkles[5] = {};
};

float goldPileFactor();
float goldScaleFactor();
// A placed pile's amount: trunc(goldPileFactor x (((r mod 5) + 10) x a)) held to 0..INT32_MAX
// (a non-number gives 0), and 8 instead of 0.
int32_t placedGoldAmount(float factor, uint32_t r, float a);
