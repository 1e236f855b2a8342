#pragma once
// Two ambient water props: WaterTank ("BTube", "GTube"), a glass tube of coloured water drawn
// without depth writes, with a blue or green light and rising bubbles; and WaterSpout, a spout
// pouring a stream forward and down with splashes, spray and ripples where it lands, animating
// only while drawn in the last 31 frames.
#include "objects/game_object.h"
#include "props/cosmetic_prop.h"
#include "props/light_props.h"
#include "render/light_grid.h"

#include <cstdint>

inline constexpr int kWaterTankActivationRadius = 480;

class WaterTank : public CosmeticProp {
  public:
    WaterTank(const Vec3* position, int16_t heading, const char* lump, const char* modelName,
              const char* textureName);
    ~WaterTank() override;
    // Written under the row it was made from ("GTube" for the green lump, else "BTube"), so a
    // revisited level rebuilds it.
    const char* className() const override;
    void update() override;
    void draw() override;

    int32_t activeState = 0;
    PointLight light{};
};

class WaterSpout : public GameObject {
  public:
    WaterSpout(const Vec3* position, int16_t heading);
    const char* className() const override { return "WaterSpout"; }
    void update() override;
    void draw() override;

    float flowDirection[2] = {0, 0};
    VisibilitySchedule visibility;
};

// The spout's three looks, built on the first spout update.
struct EmitterDef;
EmitterDef* waterSpoutSplashEmitter();
EmitterDef* waterSpoutStreamEmitter();
EmitterDef* waterSpoutSprayEmitter();
