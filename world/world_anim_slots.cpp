#include "world/world_anim_slots.h"

WorldAnimSlot worldAnimSlots[kWorldAnimSlotCount];

void emptyWorldAnimSlots() {
    for (WorldAnimSlot& slot : worldAnimSlots) slot.count = 0;
}
