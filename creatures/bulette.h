#pragma once
// Bulette: a burrowing monster. It waits under the ground where nothing can hit it, digs out
// when a target comes near (but not too near), fights on the surface for 1800 frames and digs
// back under. It blends turn layers over its walk by its turning speed. "type" 0 is the small
// bulette, any other the large one; type 1 also drags a second collision body (BuletteBody)
// that passes its damage on to the head. Hits by blade, point or blunt bleed gore pieces.
// Level object name "Bulette".
#include "creatures/creature.h"

class Bulette : public Creature {
public:
    Bulette(const Vec3* position, int16_t heading, ObjectParams params);
    ~Bulette() override;

    static AssetTable* classAssets();
    const char* className() const override { return "Bulette"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void update() override;
    void draw() override;
    void setState(int state) override;

    // Damage on the head (segment 1) or the body (segment 0): the head's hit points, and gore
    // at the other segment when the bulette has a body.
    void takeSegmentDamage(int amount, GameObject* attacker, uint32_t damageKinds, int segment);

    int32_t type() const { return playerIndex; }
    bool small() const { return playerIndex == 0; }
    // The body segment, or null (other types, a full pool, a deleted body).
    Creature* bodySegment() const;

    int32_t surfaceDeadline = 0;  // clock until which it stays up, or before which it may not dig out
    float turnBlend = 0;
    float turnBlendSpeed = 0;
    ObjectRef body;

private:
    void turnLayers();
    bool reached();
    void chase(uint8_t events);
    void digClods(float largeAhead, float smallAhead, float largeSpread, float smallSpread);
    // Body steps: each does nothing without a body.
    void setBodySolid(bool solid);
    void placeBody();
    void bleed(const GameObject* segment, float segmentRadius, GameObject* attacker);
    const char* walkLayer() const { return small() ? "bu_walkbitefast.anm" : "bu_walkbite.anm"; }
    const char* leftLayer() const { return small() ? "bu_walkfastleft.anm" : "bu_turn_left.anm"; }
    const char* rightLayer() const {
        return small() ? "bu_walkfastright.anm" : "bu_turn_right.anm";
    }
};

// The second collision body of a type 1 bulette: it follows the head, which places it, and
// passes every hit on to it.
class BuletteBody : public Creature {
public:
    BuletteBody(const Vec3* position, Bulette* head);
    ~BuletteBody() override;

    const char* className() const override { return "BuletteBody"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void update() override;
    void draw() override {}
    void touch(GameObject*) override {}
    void bumped(GameObject**) override {}
    int saveState(void*) override { return 0; }
    int restoreState(const void*, size_t) override { return 0; }
    void setState(int state) override { aiState = int16_t(state); }

    ObjectRef head;
    float followDistance = 70.0f;
    int32_t segment = 0;  // passed to the head with its damage
};

inline constexpr int kBuletteUnder = 11;
inline constexpr int kBuletteDigOut = 12;
inline constexpr int kBuletteDigUnder = 13;
inline constexpr int kBuletteWalkingBite = 14;
inline constexpr int32_t kBuletteSurfaceFrames = 1800;
