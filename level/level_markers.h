#pragma once
// The invisible level classes that carry settings in their placement: the hero start point
// `Player1` and the three character light markers. Flags 0x3, no update, no saved state.
#include "engine/math/vector.h"
#include "objects/game_object.h"

#include <cstdint>

class ObjectClassRegistry;

struct PlayerStart {
    Vec3 position;
    int16_t heading;
};
// Where the level change places each player.
extern PlayerStart playerStart[2];
// 0 no marker taken yet; 1 a default marker; 2 a marker matching the previous level; 3 the
// start points are fixed already (a loaded save placed the heroes).
extern uint8_t startPointState;

class Player1 : public GameObject {
public:
    Player1(const Vec3* position, int16_t heading, ObjectParams params);
    const char* className() const override { return "Player1"; }
};

class charAmbient_Light : public GameObject {
public:
    explicit charAmbient_Light(const Vec3* position);
    const char* className() const override { return "charAmbient_Light"; }
};

class charDirectional_Light : public GameObject {
public:
    explicit charDirectional_Light(const Vec3* position);
    const char* className() const override { return "charDirectional_Light"; }
};

class charDirectional_LightD : public GameObject {
public:
    explicit charDirectional_LightD(const Vec3* position);
    const char* className() const override { return "charDirectional_LightD"; }
};

// The factory rows of the four marker classes.
void registerMarkerRows(ObjectClassRegistry& registry);
