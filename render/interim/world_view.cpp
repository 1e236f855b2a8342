/*
 * Resets the path searches first, then empties the world animation slots.
 */
#include "render/interim/world_view.h"

#include "objects/world/path_search.h"
#include "objects/world/world_anim_slots.h"

void resetWorldView() {
    resetPathSearches();
    emptyWorldAnimSlots();
}
