#pragma once
// Invisible traps that shoot: MissileTrap fires fire bolts or arrows along its heading at a
// fixed period while switched on; Shooter watches four 720 x 192 corridors around itself and
// shoots at heroes standing in them, fire bolts every 100 frames or arrows in bursts of five
// from four magazines refilled every 100 frames.
#include "objects/game_object.h"

#include <cstdint>

// The leading "%d" or "%d,%d" numbers of a parameter text, each read with overflow checked
// and clamped to int16; a missing number stays 0. Gives how many were read.
int readTrapNumbers(const char* text, int16_t* first, int16_t* second);

enum TrapKind : int16_t { TrapFireBolt = 0, TrapArrow = 1 };

class MissileTrap : public GameObject {
  public:
    MissileTrap(const Vec3* position, int16_t heading, ObjectParams params);
    const char* className() const override { return "MissileTrap"; }
    void trigger(int on) override;
    void update() override;

    int16_t kind = 0;   // TrapKind; any other shoots nothing
    int16_t period = 0; // frames between shots; below 1 shoots nothing
};

class Shooter : public GameObject {
  public:
    Shooter(const Vec3* position, int kind, ObjectParams params);
    const char* className() const override { return "Shooter"; }
    void update() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    int8_t nearHero = 0;           // 1 while a hero is within 720 units
    int8_t magazines[4] = {};      // per direction, 0 to 40
    int16_t kind = 0;              // TrapKind; any other shoots nothing
    int16_t period = 100;

  private:
    void shootAlong(int direction);
};
