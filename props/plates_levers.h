#pragma once
// Props that turn hero deeds into signals or scripts: FloorSwitch, a pressure plate on a world
// part that signals on when pressed and off when released; Lever, a modelled lever thrown
// from one end to the other; PokeReflector, an invisible stand-in that offers and performs the
// use of the objects it names; InitScriptLauncher, which starts the script thread
// "initScript" on the first update after the level's objects were made.
#include "props/world_part.h"

#include <cstdint>

class FloorSwitch : public WorldPart {
  public:
    FloorSwitch(const Vec3* position, ObjectParams params);
    const char* className() const override { return "FloorSwitch"; }
    void update() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    int8_t pressed = 0;
    float depth = 0; // how far the plate has sunk, 0 to 1 unit
};

class Lever : public GameObject {
  public:
    Lever(const Vec3* position, int16_t heading, ObjectParams params);
    const char* className() const override { return "Lever"; }
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
    void update() override;
    void draw() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    float travel = 0;     // the handle's position, 0 to 1
    int8_t direction = 1; // +1 towards 1, -1 towards 0
};

// Flag bits a saved Lever record never changes: the kind of object it is and the grid it is
// filed in.
inline constexpr uint32_t kLeverKeptFlags = 0x10 | 0x20 | 0x200 | 0x80000;

class PokeReflector : public GameObject {
  public:
    PokeReflector(const Vec3* position, ObjectParams params);
    const char* className() const override { return "PokeReflector"; }
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
};

inline constexpr int kReflectedObjects = 16;

class InitScriptLauncher : public GameObject {
  public:
    explicit InitScriptLauncher(ObjectParams params);
    const char* className() const override { return "InitScriptLauncher"; }
    void update() override;
};
