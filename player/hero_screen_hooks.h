#pragma once
// Calls from the hero screens (shop, level-up) up into the camera; the game installs them.
// Null members do nothing.
#include "engine/math/vector.h"

struct HeroScreenHooks {
    // The view looks from this eye with no rotation (the screens' stage camera).
    void (*setStageCamera)(const Vec3& eye);
    // The view goes back to the level camera's stored focus and angles.
    void (*restoreLevelCamera)();
    // The level camera's focus becomes this point (the shop looks at its keeper).
    void (*setLevelCameraFocus)(const Vec3& point);
    // The follow camera resets and settles (a screen closes).
    void (*resetCamera)();
    // The animation stack of a level object that has one (a creature or a character), or null.
    struct AnimChannelStack* (*objectAnimStack)(class GameObject* object);
};
HeroScreenHooks setHeroScreenHooks(const HeroScreenHooks& hooks);
const HeroScreenHooks& heroScreens();
