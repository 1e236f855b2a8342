#pragma once
// WeaponRack: a rack holding one weapon chosen at random when it is made, with a value scaled
// to the level and the game mode (40 arrows when no weapon fits). A hero searches it: the
// weapon drops as a physics prop and the rack is gone.
#include "objects/game_object.h"
#include "player/items.h"

#include <cstdint>

class WeaponRack : public GameObject {
  public:
    WeaponRack(const Vec3* position, int16_t heading, ObjectParams params);
    const char* className() const override { return "WeaponRack"; }
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
    void draw() override;

    // The value the choice aims at, before its truncation: the random draw r in 0..1.
    static double targetValue(double r, double grade, double goldScale, const char* randomParam);

    ItemInstance item = {};
};
