#pragma once
// Small objects that only decorate and end by themselves: a damage number that fades beside
// what was hit (FlyingText), a small flame that burns out (Fire, three or four at a time from
// spawnEffect's Flames), a rising column of blue light with two spiralling ribbons
// (GlowingCylinder) and the holder the recall leaves at each hero to start one
// (RecallEffect). Each is made in a pool block; with no block free it is simply not made.
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "render/trails.h"

#include <cstdint>

// A number (or short text) shown beside a point for 30 frames, fading.
class FlyingText : public GameObject {
  public:
    // Keeps the first 11 characters of the text; colourSelect non-zero draws it yellow, else
    // grey; hidden 1 never draws it; extra is kept and not read.
    FlyingText(const Vec3* position, const char* text, int32_t colourSelect, int32_t hidden,
               int32_t extra);
    const char* className() const override { return "FlyingText"; }
    void update() override;
    void draw() override;

    char text[12];
    int32_t offsetX, offsetY; // screen offset, -30..29 each
    int32_t extra;
    int32_t colourSelect;
    int32_t hidden;
    int16_t alpha; // 128 falling by 3 a frame
    int16_t life;  // frames left
};

// A small flame with a glow that fades in and out over its 100 frames.
class Fire : public GameObject {
  public:
    explicit Fire(const Vec3* position);
    const char* className() const override { return "Fire"; }
    void update() override;

    int16_t life; // frames left
};
// The glow alpha of a fire with that much life left.
int32_t fireGlowAlpha(int32_t life);

// A column of blue light rising for 70 frames with two ribbons spiralling up around it.
class GlowingCylinder : public GameObject {
  public:
    explicit GlowingCylinder(const Vec3* position);
    const char* className() const override { return "GlowingCylinder"; }
    void update() override;
    void draw() override;

    int32_t life;         // frames left
    int16_t colour[3];    // 86, 126, 250
    TrailRef ribbonA; // None when no ribbon was free; checked: an aged-out ribbon made again
    TrailRef ribbonB; // for another owner is none
};

// The holder the recall places at a hero: starts a GlowingCylinder there and stays, inert and
// unscheduled, until the level's objects are destroyed.
class RecallEffect : public GameObject {
  public:
    explicit RecallEffect(const Vec3* position);
    const char* className() const override { return "RecallEffect"; }
};
