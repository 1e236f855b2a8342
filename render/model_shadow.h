#pragma once
// Model shadows: a model's body points drawn as blurred point sprites into one 128 x 128 tile
// of a shared 512 x 128 shadow texture per shadow direction (up to three point lights and the
// scene light), flattened onto the ground and sheared away from the light, then each tile
// subtracted from the picture with a ground quad under the object. Objects call
// drawModelShadow just before drawModel, which reuses the lights chosen here. Drawing thread
// only.
#include "engine/math/matrix.h"

#include <cstdint>

struct AnimChannelStack;
struct TextureHeader;

inline constexpr int32_t kShadowTextureWidth = 512;
inline constexpr int32_t kShadowTextureHeight = 128;
inline constexpr float kDefaultShadowDarkness = 0.25f;

// The size of the next shadows relative to a standard body (1 when reset) and their darkness
// (0.25 when reset); a draw that changes them puts them back.
extern float shadowScale;
extern float shadowDarkness;
void resetShadowSettings();

// The shadow render target (null until made, or when it could not be made).
extern TextureHeader* shadowTexture;
// Game start-up, right after the scene light: makes the shadow texture (a colour target of
// format 6). False when the device refused it; shadows are then not drawn.
bool initShadowTexture();
// Tests: releases the shadow texture.
void releaseShadowTexture();

// The shadow of a model placed by `transform` (its translation row is the object's position),
// posed by the holder. singleShadow: only the strongest direction casts, and the shadow lies
// at the object's height instead of on the floor found below it. Nothing without a point
// stream, a shadow texture or a device.
void drawModelShadow(const uint8_t* model, const Matrix43* transform, AnimChannelStack* poseHolder,
                     bool singleShadow = false);
