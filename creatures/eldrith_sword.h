#pragma once
// EldrithSword: the sword the armoured boss sends out. Mode 0 is her thrown blade: it flies
// level at 400 units per second, spinning, circles its target for about a second and homes
// back to her sword hand, which takes it again. Mode 1 is one of the six swords of her sword
// rain: it falls toward a point on the floor, draws a lightning aiming line to its landing
// point while it falls and sticks in the floor for a second. Both hurt what they touch.
// Whenever a sword ends (the hand, a wall, a landing, its end) she has her sword again.
#include "creatures/missile_weapon.h"
#include "render/trails.h"

#include <cstdint>

class Eldrith;

class EldrithSword : public MissileWeapon {
public:
    EldrithSword(GameObject* target, const uint8_t* model, const uint8_t* texture, const Vec3* position,
                 const Vec3* velocity, int16_t facing, Eldrith* owner, int mode, int minDamage,
                 int maxDamage);
    ~EldrithSword() override;

    const char* className() const override { return "EldrithSword"; }
    void update() override;
    void draw() override;

    int32_t returnTick = 0;   // mode 0: when to turn back; mode 1: the aim line starts 30 before
    uint8_t returning = 0;    // mode 1: landed
    int16_t pitch = 0;        // mode 0: the spin; mode 1: the dive angle
    ObjectRef targetLink;
    int32_t mode = 0;         // 0 thrown and returning, 1 falling
    BoltRef aimBolt = BoltRef::None; // checked: an expired bolt dealt to another owner is none
    float scale = 1.0f;       // her draw scale when it was made
    int32_t sound = -1;       // the spinning sound's handle

private:
    void thrownStep();
    void fallingStep();
    Eldrith* owner() const;
};

inline constexpr int kSwordThrown = 0;
inline constexpr int kSwordFalling = 1;
