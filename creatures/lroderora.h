#pragma once
// Lroderora: the sorceress boss of the mine (the meter's "Roderora"). She waits until a talk
// with her sets "talkedToRoderora", then fights in melee, shoots fire bolts, frost spheres,
// magic missiles and acid arrows, blinks away when heroes crowd her, casts her own might,
// blade barrier and anti-magic field, and raises skeletons. A green light glows at her hand.
// Her death is a self-destruction: she explodes, sets "killedRoderora", brings the object
// "hornAndKey" to her side and drops loot. Level object name "Lroderora".
#include "creatures/creature.h"
#include "render/light_grid.h"

class Lroderora : public Creature {
public:
    Lroderora(const Vec3* position, int16_t heading, ObjectParams params);
    ~Lroderora() override;

    static AssetTable* classAssets();
    const char* className() const override { return "Lroderora"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void trigger(int on) override;
    void update() override;
    void draw() override;
    void setState(int state) override;

    // The blink effect: her cue (with sound) and 50 teleport motes over the object's model.
    static void teleportEffect(GameObject* object, bool withSound);
    bool hasMight() const;
    // Her might's growth, 0 without it.
    float mightGrowth() const;
    // Whether the fight is on: no script holds the camera and she has been talked to.
    static bool fightOn();

    ObjectRef spell;             // her current spell object
    int32_t spellTimer = 0;      // no new spell before this clock frame
    int32_t boltTimer = 0;       // no bolt before this clock frame
    uint32_t lastHitKinds = 0;   // the kinds of the most recent hit
    PointLight handLight{};
    int32_t teleportTimer = 0;   // the next forced blink
    uint8_t blinksLeft = 0;      // before the next return home
    int32_t summonTimer = 0;

private:
    void chooseAction();
    void stand();
    void bolts(uint8_t events);
    void cast(uint8_t events);
    void blink(uint8_t events);
    void dying(uint8_t events);
    void goHome();
    bool boltLineClear(GameObject* target);
    Vec3 handPoint();
    Vec3 aim_{0, 0, 0};
};

// Her own states.
inline constexpr int kLiliStand = 4;
inline constexpr int kLiliBolt = 11;
inline constexpr int kLiliReach = 12;
inline constexpr int kLiliCast = 13;
inline constexpr int kLiliBlink = 14;
