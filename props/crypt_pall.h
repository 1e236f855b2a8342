#pragma once
// CryptPall: a stone crypt cover that slides 84 units along +y over two seconds, easing in and
// out, once, when first signalled. Heroes can stand on it.
#include "objects/game_object.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kCryptPallStateSize = 4;

class CryptPall : public GameObject {
  public:
    // Its heading stays 0.
    CryptPall(const Vec3* position, ObjectParams params);
    const char* className() const override { return "CryptPall"; }
    void trigger(int on) override;
    void update() override;
    void draw() override;
    int saveState(void* record) override;
    // Takes the opened byte only: the saved position already holds the slid cover.
    int restoreState(const void* record, size_t size) override;

    int32_t startTick = 0;
    float startY = 0.0f;
    int8_t opened = 0;
};
