#pragma once
// A short-lived point light whose colour and radius ramp in a straight line from a start to
// an end value over a given time, after which it deletes itself: the flashes of spells,
// explosions, opened containers and heals, and the script command lightEffect. An invisible
// object that owns a PointLight in the light grid; the light does not move.
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "render/light_grid.h"

#include <cstdint>

class LightEffect : public GameObject {
  public:
    // Colours are red, green, blue and the fourth light value as reals; `unused` is not read.
    // The duration is in seconds; anything below one frame lasts one frame. The caller takes
    // a pool block for it (createPooledObject).
    LightEffect(const Vec3* position, float startRed, float startGreen, float startBlue,
                float startX, float endRed, float endGreen, float endBlue, float endX,
                float startRadius, float endRadius, float unused, float seconds);
    ~LightEffect() override;
    const char* className() const override { return "LightEffect"; }
    void update() override;

    PointLight light{};
    float colour[4];     // current red, green, blue, fourth value
    float colourStep[4]; // added every frame
    float radius;
    float radiusStep;
    int32_t endTick; // the gameTick at which it ends
};
