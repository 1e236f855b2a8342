/*
 * Keeps each player's preview animation stack, hands it out by player number and empties one on
 * request.
 */
#include "player/hero_preview.h"

AnimChannelStack inventoryPreviewStacks[2];

AnimChannelStack* inventoryPreviewStack(int32_t player) {
    return player == 0 || player == 1 ? &inventoryPreviewStacks[player] : nullptr;
}

void emptyPreviewStack(AnimChannelStack& stack) {
    releaseAnimChannels(stack);
    stack.count = 0;
    stack.flags = 0;
}
