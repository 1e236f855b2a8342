#pragma once
// An item's model as the item list panels show it: placed in front of the camera by the
// panel row, turned and scaled by the item's kind, brightly lit, with a dark copy behind it.
#include "player/items.h"

#include <cstdint>

// The rectangle the panels clip item models to (modelClipRect with the model renderer's
// clip flag; virtual pixels: left, top, right, bottom).
inline constexpr int32_t kInventoryItemClip[4] = {0, 90, 1278, 479};

// Draws one item (nothing for a null item, a type without a model, or a flat model): the
// shadow pass first, then the item pass; rowPosition is the panel's vertical coordinate of
// the item's row. The second player's panel draws 47 units further along x. listBottom, when
// given, is where the panel's list ends (the top of its help bar): the model is clipped there
// as well, so that a row scrolled partly under the help bar leaves the bar clear.
inline constexpr int32_t kNoListBottom = -1;
void drawInventoryItem(const ItemInstance* item, int32_t player, int32_t rowPosition, bool shadow,
                       int32_t listBottom = kNoListBottom);

// The placement drawInventoryItem would use (scale 0: nothing is drawn); for the tests and
// the benchmark.
struct InventoryItemPose {
    float scale;
    float rotation[3][3];
    float position[3];
    const uint8_t* model;
    const uint8_t* texture;
};
InventoryItemPose inventoryItemPose(const ItemInstance& item, int32_t player, int32_t rowPosition,
                                    bool shadow);
