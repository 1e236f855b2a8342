#pragma once
// The placed-prop pattern that doors, switches, plates, levers, timers and platforms share:
// prompts written into the hero's text buffer, sound cues of "fx.lmp", the "onOnly" and
// "offOnly" rules of a firing, the "key" gate, and `WorldPart`, the base of every prop bound
// to one movable part of the level geometry, with `Switch`, the simplest of them.
#include "objects/game_object.h"

#include <cstdint>

// Writes the looked-up text of the key into a prompt buffer of kInteractPromptUnits units,
// cut to fit and always ended.
void writePromptText(uint16_t* text, const char* key);
// Plays a sound-event item of "fx.lmp" on the object at volume 1 (nothing when it is missing).
void playPropCue(GameObject* object, const char* item);
// The signal a source fires for a deed that gives `on`: "offOnly" makes it off and wins over
// "onOnly", which makes it on.
int firedSignal(const GameObject& source, int on);
// The "key" gate: true when the object has no "key" or its condition, run outside any script
// thread, gives anything but 0 (-1, nothing returned a value, opens too).
bool keyGateOpen(const GameObject& object);
// The live hero object of a player, or null (between levels, before the start marker).
GameObject* heroObjectOf(int player);
// The truncation of a value to int16 as the game's conversion gives it: through int32, with
// 0 for a value that is not finite or outside the int32 range.
int16_t truncToInt16(double value);
// Leaves whatever update list the object is in; it stays in the level.
void leaveUpdateList(GameObject* object);

class WorldPart : public GameObject {
  public:
    // Claims the nearest unclaimed part within 80 units of the position; without one the
    // object deletes itself at the next update pass. A "callName" makes it unusable by heroes.
    WorldPart(const Vec3* position, AssetTable* assets, ObjectParams params);
    // Gives the part back: its floor tile height as found, its claim released.
    ~WorldPart() override;

    int16_t partIndex = -1;        // the claimed part, negative when none
    int16_t savedFloorHeight = 0;  // the part's floor tile base height when claimed
};

// A wall switch: used once, it pushes its part 8 units in and fires its actions.
class Switch : public WorldPart {
  public:
    Switch(const Vec3* position, ObjectParams params);
    const char* className() const override { return "Switch"; }
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
};
