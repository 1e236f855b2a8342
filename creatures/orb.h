#pragma once
// The crypt orb: a floating sphere that sleeps until a hero comes within 72, rises (closing
// the room through "*orbBlocker"), then charges, raises skeletons around itself and hovers out
// of reach until they are gone, over and over. A fatal blow starts its 420-frame burst; the
// explosion destroys the skeletons and zombies near it, gives every player 1000 experience,
// runs "*orbTimer", completes the quest and sets "orbDestroyed". Not a creature. Saved: its
// state alone. Level object name "Orb".
#include "objects/game_object.h"
#include "render/light_grid.h"
#include "render/trails.h"

#include <cstdint>

struct OrbRibbon {
    int32_t startFrame = 0;  // 0: idle
    int32_t spinA = 0, spinB = 0;
    TrailRef trail = TrailRef::None;
};

enum OrbState : int16_t {
    OrbAsleep = 0,
    OrbRising = 1,
    OrbCharging = 2,
    OrbSummoning = 3,
    OrbHovering = 4,
    OrbComingDown = 5,
    OrbBursting = 6,
    OrbGone = 7,
};

class Orb : public GameObject {
public:
    Orb(const Vec3* position, int16_t heading, ObjectParams params);
    ~Orb() override;

    static AssetTable* classAssets();
    const char* className() const override { return "Orb"; }
    void update() override;
    void draw() override;
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    OrbRibbon ribbons[5];
    PointLight light = {};
    uint8_t active = 0;
    float rise = 0;
    float flash = 0;
    float baseHeight = 0;
    int32_t counter = 0;
    int32_t hitPoints = 0;
    int16_t state = OrbAsleep;

private:
    // Takes the next stage (a milestone line while an input script plays).
    void enter(OrbState next);
    void summon();
    bool skeletonsLeft();
    void burst();
    void explode();
    void releaseRibbons();
    void playCue(const char* name);
};

inline constexpr int kOrbStateSize = 2;
