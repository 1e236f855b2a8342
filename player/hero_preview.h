#pragma once
// The heroes on the screens' stages (the inventory, the level-up screen, the shop): each
// player's preview animation stack, and the stage's drawing and torch, which the inventory
// screen owns (reached through the front-end hooks, player/player_hooks.h).
#include "anim/anim_channels.h"

#include <cstdint>

// Each player's preview stack (static objects, made at start-up).
extern AnimChannelStack inventoryPreviewStacks[2];
// The preview stack of a player, none outside 0..1.
AnimChannelStack* inventoryPreviewStack(int32_t player);
// Releases a stack's channels and empties it.
void emptyPreviewStack(AnimChannelStack& stack);
