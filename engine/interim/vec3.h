#pragma once
// Interim: the least form of the engine's three-float vector until the engine math lands.

struct Vec3 {
    float x, y, z;
};
static_assert(sizeof(Vec3) == 12);
