#pragma once
// The animation slots of the world's model objects: 64 one-channel stacks, each shared by the
// model objects that play the same animation (a model object keeps the 1-based index of its
// slot). A slot is free while its channel count is 0.
#include "anim/anim_channels.h"

inline constexpr int kWorldAnimSlotCount = 64;

struct WorldAnimSlot : AnimChannelStack {
    WorldAnimSlot() : AnimChannelStack(1) {}
};

extern WorldAnimSlot worldAnimSlots[kWorldAnimSlotCount];

// Every slot free again (channel count 0, pose and caches let go); the level reset and the
// world view reset do this.
void emptyWorldAnimSlots();
