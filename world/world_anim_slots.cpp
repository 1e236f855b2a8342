#include "world/world_anim_slots.h"

WorldAnimSlot worldAnimSlots[kWorldAnimSlotCount];

void emptyWorldAnimSlots() {
    for (WorldAnimSlot& slot : worldAnimSlots) {
        // The slot lets go of its pose and cache before its channels are forgotten.
        releaseAnimChannels(slot);
        slot.count = 0;
    }
}
