#pragma once
// Calls from the hero code up into the level, the camera and the view; the game installs
// them. Null members: no kill height, no level flags, a camera looking along +y, no view
// planes, every hero alive.
#include "engine/math/vector.h"

#include <cstdint>

class GameObject;
struct AnimChannelStack;
struct ItemInstance;
struct WeaponEffectState;

struct HeroWorldHooks {
    float (*killHeight)();
    uint32_t (*levelFlags)();
    int16_t (*cameraYaw)();
    // The ground-plane axes of the camera matrix (column 0 and column 2 of rows 0 and 1);
    // without the hook (1, 0) and (0, 1).
    void (*cameraAxes)(float forward[2], float right[2]);
    // The four screen-edge planes around a point: normals and points; false without a view.
    bool (*viewPlanes)(const Vec3& point, Vec3 normals[4], Vec3 points[4]);
    int32_t (*livingHeroCount)();
    // A floor decal at the position (the dead hero's pool).
    void (*addFloorDecal)(const Vec3& position, int16_t angle, float size);
    // Blood at a point; the disruption's dissolve of a hero's model.
    void (*spawnBlood)(const Vec3& point);
    void (*dissolve)(GameObject* hero, const uint8_t* model);
    // A piece of gore thrown from a point (one hit in eight that cuts, crushes or pierces).
    void (*spawnGore)(const Vec3& point);
    // One frame of the wielded weapon's enchantment effects (shock bolt, frost trail while
    // swinging, flames) on the hero's posed model, at the strength given.
    void (*weaponEnchantEffects)(const ItemInstance& weapon, WeaponEffectState* state,
                                 const Vec3& position, int16_t heading, const uint8_t* heroModel,
                                 AnimChannelStack* pose, float intensity, int swinging);
    // The glyph character of a button mask in prompts.
    int32_t (*buttonGlyph)(int32_t mask);
    // Width of a prompt in the HUD font (the text may be converted in place).
    int32_t (*textWidth)(char16_t* text);
    // The ground point under the mouse at a reference point's height; false without a view.
    bool (*mouseGroundPoint)(Vec3* out, const Vec3& reference);
    // The camera shake and an effect of the spawner (the rush's bump).
    void (*cameraShake)(float amount);
    void (*spawnEffect)(int type, const Vec3& point);
    // The light of the heal shimmer at a point.
    void (*healLight)(const Vec3& point);
    // The distance of a point from the camera along its view direction (the hero draw fades
    // equipment glow with it and hides heroes right under a script's camera).
    float (*viewDepth)(const Vec3& point);
    // Draws player p's use prompt at its fade (once per presented frame).
    void (*drawPrompt)(int player, const char16_t* text, int32_t alpha);
};
HeroWorldHooks setHeroWorldHooks(const HeroWorldHooks& hooks);
const HeroWorldHooks& heroWorld();

// Level flags the hero reads.
inline constexpr uint32_t kLevelPeaceful = 0x20;
inline constexpr uint32_t kLevelNoJumping = 0x40;

// The debug menu's switch: heroes take no damage.
extern int32_t heroesInvulnerable;
