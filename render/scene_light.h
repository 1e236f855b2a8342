#pragma once
// The scene light: the level's one directional light with an ambient colour. Level start,
// cut scenes and menus set it; a task turns its direction into camera space every frame.
// Model tints have no field of their own: a tint scales the current colours
// (scaleSceneLightColours, read by lightModelAt as register 8's ambient) and
// restoreSceneLightColours undoes it.
#include "engine/math/vector.h"

#include <cstdint>

struct SceneLight {
    Vec3 direction;          // unit vector, world space
    Vec3 cameraDirection;    // direction x camera rotation
    Vec3 fillDirection;      // normalise(-x, -y, z / 2) x camera rotation
    uint8_t baseDirectional[4];
    uint8_t baseAmbient[4];
    uint8_t litDirectional[4];  // base colours x the brightness factor
    uint8_t litAmbient[4];
    int16_t ambient[4];         // colours used for drawing
    int16_t directional[4];
    float factors[3];
    int32_t lightSet;           // 0 for the level; raised by 10 while a world object draws
    float axisScale[3];         // 16 / length of each view axis / 255 (updateSceneLight)
    int32_t reuse;              // the lights of the last shadowLightsAt wait for lightModelAt
    struct PointLight* reuseLights[3];
};
extern SceneLight sceneLight;

// The default light ((-1, -1, 1), directional 64, 70, 80, ambient 32) and the task
// "transformSceneLight" (priority 3).
void initSceneLight();
// Normalises the direction (written back to the caller's vector too) and sets the colours;
// in the level's light set with level flag 0x10 the directional colour is black.
void setSceneLight(Vec3* direction, uint8_t directionalRed, uint8_t directionalGreen,
                   uint8_t directionalBlue, uint8_t ambientRed, uint8_t ambientGreen,
                   uint8_t ambientBlue);
// Turns the direction into camera space with the camera rotation rows.
void transformSceneLight();
// Once per frame before frame begin: the lit colours from the base colours and the world
// brightness (the level's light set only), the axis scales of viewProjection, and registers
// 191 and 9.
void updateSceneLight();
// Current red, green and blue := truncate(value x factor); the factors are kept.
void scaleSceneLightColours(float red, float green, float blue);
// A model tint: the current ambient colour (all four values) until the restore.
void tintSceneLight(int16_t red, int16_t green, int16_t blue, int16_t fourth);
// Drawing colours back to the lit colours, factors to 1; a light set above 9 drops by 10.
void restoreSceneLightColours();
