#pragma once
// Chests and wicker baskets: content from parameters or chance (gold, items, potions, random
// items), an opening clip, items thrown out when opened, the gold picked up by a second use,
// actions fired when the clip ends, and a bomb in a trapped one that explodes after opening.
#include "anim/anim_channels.h"
#include "objects/game_object.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kChestStateSize = 12;
inline constexpr int kChestKindCount = 7;

class Chest : public GameObject {
public:
    Chest(const Vec3* position, int16_t heading, ObjectParams params, int kind);
    ~Chest() override;
    const char* className() const override { return "Chest"; }
    void update() override;
    void draw() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;

    int16_t gold = 0;
    int32_t openTick = 0;
    uint32_t partMask = 0;
    uint8_t trapped = 0;
    uint8_t chestKind = 0;
    AnimChannelStack animation{1};
    int32_t opened = 0; // 0 closed, 1 opening, 2 open and its actions fired

private:
    void bindKind(int kind);
    void showOpen();
    const uint8_t* model = nullptr;
    int32_t modelSize = 0;
};

// The chest gold for a factor and a draw: trunc(goldPileFactor x (draw mod 10 + 10) x factor)
// held to 0..32767.
int16_t chestGold(float factor, uint32_t draw);

class ObjectClassRegistry;
// "Chest", "Chest2", "Chest3", "OnyxChest", "IceChestLarge", "WickBasketA", "WickBasketB".
void registerChestRows(ObjectClassRegistry& registry);
