#pragma once
// Cat: a harmless ambient creature. It stands, sits and fidgets, now and then walks or gallops
// to a point near its spawn point, and gallops off when touched. It never looks for a target
// and never attacks. Each cat wears one of nine coats at its own size and leans into its turns.
// "type" 1 is a cat that only sits and is never startled. Level object name "Cat".
#include "creatures/creature.h"

class Cat : public Creature {
public:
    Cat(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Cat"; }
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;
    void setState(int state) override;

    // The stack rebuilt for walking or galloping: the idle base, the gait with its two turn
    // clips at weight 0, and a copy of the old base fading out over 30 frames.
    void buildWalkLayers();
    void buildGallopLayers();

    int32_t type() const { return playerIndex; }

    int32_t coatIndex = 0;        // 0..8: the texture row after the first
    int32_t changeDeadline = 0;   // clock of the next change of activity
    int32_t fidgetDeadline = 0;   // clock of the next fidget clip
    int32_t turnLean = 0;         // its low 16 bits turn the drawn body against the heading
    float turnBlend = 0;
    float turnBlendSpeed = 0;

private:
    void buildLayers(const char* gait, const char* left, const char* right);
    void startMoving();
    void updateLean();
};

inline constexpr int kCatSitting = 11;
