#pragma once
// The doors: DoorSwing swings on its hinge with a damped bounce, DoorSecret is a slab pushed
// in and slid aside, VineDoor shakes and sinks into the floor, RollDoor is a stone wheel that
// rolls away and vanishes. Each moves its claimed world part (RollDoor a model of its own)
// and lets the doorway's floor tile be ignored once it is open.
#include "props/world_part.h"

#include <cstdint>

class DoorSwing : public WorldPart {
  public:
    DoorSwing(const Vec3* position, ObjectParams params);
    const char* className() const override { return "DoorSwing"; }
    void trigger(int on) override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
    void update() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    int16_t angle = 0;    // Angle16 of the swing, 0 shut
    float speed = 0;      // angle units per frame
    int8_t direction = 1; // the sense of the swing
};

class DoorSecret : public WorldPart {
  public:
    DoorSecret(const Vec3* position, ObjectParams params);
    const char* className() const override { return "DoorSecret"; }
    void trigger(int on) override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
    void update() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    int16_t pushIn = 0;    // frames of the push-in, 0 to 20
    int16_t slide = 0;     // sideways travel in quarter units, 0 to 400
    int32_t startTick = 0; // gameTick of the opening
    int8_t opened = 0;
};

class VineDoor : public WorldPart {
  public:
    VineDoor(const Vec3* position, ObjectParams params);
    const char* className() const override { return "VineDoor"; }
    void trigger(int on) override;
    void update() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    int16_t counter = 0; // frames since the sinking began
    int16_t opened = 0;
};

class RollDoor : public WorldPart {
  public:
    RollDoor(const Vec3* position, int16_t heading, ObjectParams params);
    const char* className() const override { return "RollDoor"; }
    void trigger(int on) override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
    void update() override;
    void draw() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    float speed = 0;     // units per frame
    int32_t counter = 0; // frames since the rolling began
    int16_t roll = 0;    // Angle16 of the wheel about its axle
    int16_t opened = 0;
};

// The angle a DoorSwing bounces back from in the current level, and its bounce factor.
struct DoorSwingStop {
    int16_t angle;
    float bounce;
};
DoorSwingStop doorSwingStop(const char* levelName);
