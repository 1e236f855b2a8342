#pragma once
// Wisp: a will-o'-the-wisp with no model, drawn as a bobbing glow that lights its
// surroundings blue. It gathers charge while it drifts (the glow grows), hunts its target and
// discharges through crackling lightning arcs while the glow shrinks, then charges again.
// Shock does not hurt it; any hit makes it flash red and spark. Dying, its glow fades out with
// its crackle and it deletes itself. Level object name "Wisp".
#include "creatures/creature.h"
#include "creatures/lightning_arcs.h"
#include "render/light_grid.h"

class Wisp : public Creature {
public:
    Wisp(const Vec3* position, int16_t heading, ObjectParams params);
    ~Wisp() override;

    static AssetTable* classAssets();
    const char* className() const override { return "Wisp"; }
    void update() override;
    void draw() override;
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void setState(int state) override;
    // It has no model, so no parts to show or hide.
    void updatePartMask() override {}

    LightningArc idleArcs[kLightningArcCount];   // kept beside the discharge's set, unused
    LightningArc arcs[kLightningArcCount];       // the discharge's arcs
    PointLight light = {};
    int32_t glowColour[3] = {128, 128, 128};
    int32_t glowTarget[3] = {128, 128, 128};
    float glowSize = 8000.0f;
    int32_t huntDeadline = 0;    // gameTick by which a charged hunt discharges
    Vec3 glowPosition{0, 0, 0};
    int32_t dischargeStart = 0;  // gameTick
    int32_t bobPhase = 0;
    int32_t crackle = -1;        // the looping crackle's handle

private:
    void startCrackle();
    void stopCrackle();
    void sparks(int count, float spread);
    void wander();
};

inline constexpr float kWispFullCharge = 18000.0f;
inline constexpr float kWispEmptyCharge = 8000.0f;
