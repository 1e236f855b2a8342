#pragma once
// Triggers: invisible level objects that turn player presence and use into action signals.
// A Trigger watches a rectangle of the ground plan every 15th frame and fires when the set of
// players inside changes between empty and not; its TriggerParams holds the actions, one-shot
// rules and re-arm timeout, and arms or disarms it by signals. A PushTrigger is a point the
// player uses with the action button, maybe locked, maybe with an automap icon.
#include "objects/game_object.h"
#include "objects/membership.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kTriggerStateSize = 5;

class TriggerParams;

class Trigger : public GameObject {
public:
    Trigger(const Vec3* position, ObjectParams params);
    const char* className() const override { return "Trigger"; }
    void update() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    float rect[4] = {0, 0, 0, 0}; // min x, min y, max x, max y
    const char* text = nullptr;   // "t": its own action text, null when absent
    uint8_t inside = 0;
    uint8_t paired = 0;
    int32_t countdown = 0; // checks still to skip; 0 armed; negative disabled
    ObjectRef params;      // the paired TriggerParams (empties when it goes)
};

class TriggerParams : public GameObject {
public:
    TriggerParams(const Vec3* position, ObjectParams params);
    const char* className() const override { return "TriggerParams"; }
    // Paired: on arms the trigger (countdown 0), off disables it (-1).
    void trigger(int on) override;

    ObjectRef pairedTrigger;
};

class PushTrigger : public GameObject {
public:
    PushTrigger(const Vec3* position, ObjectParams params);
    const char* className() const override { return "PushTrigger"; }
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
};

// The automap's icon call; the automap installs it (null: no icons).
using MapIconHook = void (*)(const Vec3* position, int32_t turnsWithMap, const char* iconName,
                             const char* offsetText, const char* halfSizeText,
                             const char* conditionVar, const char* conditionAction);
extern MapIconHook mapIconHook;

// Every live trigger's rectangle and action text (text null when it has none), for the save
// refusal check.
struct TriggerZone {
    float minX, minY, maxX, maxY;
    const char* text;
};
void forEachTriggerZone(void (*visit)(const TriggerZone& zone, void* context), void* context);

// "Trigger", "TriggerParams", "PushTrigger".
class ObjectClassRegistry;
void registerTriggerRows(ObjectClassRegistry& registry);
