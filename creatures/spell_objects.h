#pragma once
// The spell objects monsters cast: the boss's blade barrier (three rings of spinning daggers
// that cut heroes standing close), anti-magic field (a sparkling column that makes her immune
// to element hits and flashes when a magical hit strikes her) and righteous might (she grows
// for ten seconds), and the kobold shaman's insect plague (a swarm that hunts its victim and
// stings once a second). Each follows the creature it is tied to, ends on its own timer and
// ends on its next update once that creature is gone. None is saved with the level.
#include "objects/game_object.h"
#include "creatures/creature.h"

#include <cstdint>

class BladeBarrierSpell : public GameObject {
public:
    explicit BladeBarrierSpell(GameObject* caster);
    ~BladeBarrierSpell() override;

    const char* className() const override { return "BladeBarrierSpell"; }
    void update() override;
    void draw() override;

    struct Blade {
        int16_t angle;   // Angle16 around the caster
        float height;
        int16_t phase;   // of the in-and-out sway
    };
    ObjectRef casterLink;
    int32_t expiryTick = 0;
    int32_t loopSound = -1;
    Blade blades[9]{};
};

class AntimagicFieldSpell : public GameObject {
public:
    // Makes the caster immune to element hits while it lasts, and flashes once.
    explicit AntimagicFieldSpell(GameObject* caster);
    ~AntimagicFieldSpell() override;

    const char* className() const override { return "AntimagicFieldSpell"; }
    void update() override;
    void draw() override;

    ObjectRef casterLink;
    int32_t expiryTick = 0;
};

// The field's flash: a sound and 40 falling sparks around its caster; nothing without one.
// The caster's own code calls it when a magical hit strikes her under the field.
void antimagicFlash(AntimagicFieldSpell* field);

class RighteousMightSpell : public GameObject {
public:
    explicit RighteousMightSpell(GameObject* caster);
    ~RighteousMightSpell() override;

    const char* className() const override { return "RighteousMightSpell"; }
    void update() override;
    void draw() override;

    ObjectRef casterLink;
    int32_t startTick = 0;
    int32_t endTick = 0;
    float growth = 0;   // 0..1; the caster grows with it
};

// A Creature of 10,000 hit points that hits reach but never kill: its update never reads them.
class InsectPlagueSpell : public Creature {
public:
    InsectPlagueSpell(GameObject* victim, const Vec3* position, int16_t heading);
    ~InsectPlagueSpell() override;

    const char* className() const override { return "InsectPlagueSpell"; }
    void update() override;
    void draw() override;

    ObjectRef victimLink;
    int32_t startTick = 0;
    int32_t endTick = 0;
    int32_t loopSound = -1;
};

inline constexpr uint32_t kElementImmunity = 0x20000; // a caster's resistance bit under the field
