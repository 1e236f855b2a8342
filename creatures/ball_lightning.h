#pragma once
// BallLightning: a glowing ball that drifts straight ahead at 200 units a second for five
// seconds, zapping everything of the other side that comes within its arcs' reach. Rising
// ground stops it with half a second left. Only a hero's ball lights the scene.
#include "creatures/lightning_arcs.h"
#include "objects/game_object.h"
#include "render/light_grid.h"

#include <cstdint>

class BallLightning : public GameObject {
public:
    // The caster is required; level scales the arcs' damage (3 a level).
    BallLightning(const Vec3* position, int16_t heading, GameObject* caster, int level);
    ~BallLightning() override;

    const char* className() const override { return "BallLightning"; }
    void update() override;
    void draw() override;

    ObjectRef casterLink;
    LightningArc arcs[kLightningArcCount];
    int32_t birthTick = 0;     // moved when the ball stops
    int32_t speed = 0;         // units a second; 0 once stopped
    int32_t loopSound = -1;    // the crackle's effect handle
    PointLight light{};
    uint8_t damageLevel = 0;

private:
    float intensity() const;
};

inline constexpr int32_t kBallLightningLife = 300;
inline constexpr int32_t kBallLightningSpeed = 200;
inline constexpr float kBallLightningLightRadius = 156.0f;
