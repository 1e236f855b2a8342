#pragma once
// Interim: the hero's voiced reactions and item display names until the hero code lands.
#include "player/items.h"

#include <cstdint>

// Reactions asked for so far (tests read them): the last player and event, and a count.
struct HeroReactionLog {
    int32_t count;
    int32_t player;
    int32_t event;
};
extern HeroReactionLog heroReactionLog;

// Event 0 is the refusal when an item is too heavy.
void playHeroReaction(int player, int event);
// The display name of an item: here its type name, widened (in a buffer valid until the
// next call). An unknown type gives an empty text.
const char16_t* formatItemName(const ItemInstance& item);
