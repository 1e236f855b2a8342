#pragma once
// Invisible level logic: Timer delays a signal, Counter counts signals and fires when the count
// reaches or leaves its target, Blocker is a solid invisible cylinder.
#include "objects/game_object.h"

#include <cstdint>

class Timer : public GameObject {
  public:
    Timer(const Vec3* position, ObjectParams params);
    const char* className() const override { return "Timer"; }
    void trigger(int on) override;
    void update() override;

    int32_t countdown = 0; // frames left
    int32_t storedOn = 0;  // the on or off of the signal that started it
};

class Counter : public GameObject {
  public:
    Counter(const Vec3* position, ObjectParams params);
    const char* className() const override { return "Counter"; }
    void trigger(int on) override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    int32_t count = 0;
};

class Blocker : public GameObject {
  public:
    Blocker(const Vec3* position, ObjectParams params);
    const char* className() const override { return "Blocker"; }
};
