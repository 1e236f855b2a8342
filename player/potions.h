#pragma once
// Healing and mana potions: drinking books an amount that the hero's regeneration pays out.

// Kinds: 0 health and 1 mana, the potion chosen by what is missing; 2, 3, 4 the lesser,
// normal, strong health potion; 5, 6, 7 the lesser, normal, strong mana potion.
void drinkPotion(int player, int kind);
// Units of the three potions of one kind in the magic bag; stored into the HUD's count.
int countPotions(int player, int mana);
