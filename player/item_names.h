#pragma once
// Localized item names: the type's noun with one word or phrase per modifier, placed as the
// current language orders them and in the noun's gender, and the enchantment as " +%d".
#include "player/items.h"

#include <cstdint>

inline constexpr int32_t kItemNameUnits = 200;
inline constexpr int32_t kGermanJoinUnits = 80;

// The shared name buffer formatItemName(item) fills.
extern char16_t itemNameBuffer[kItemNameUnits];
// 0 off, 1 armed (German phrases after the noun), 2 a "de …" phrase seen.
extern int32_t germanJoinState;

// Builds the name into out (size units, always terminated, a long name is cut); returns its
// length in units.
int32_t formatItemName(const ItemInstance& item, char16_t* out, int32_t size);
// The same into itemNameBuffer, which it returns (overwritten by the next call).
const char16_t* formatItemName(const ItemInstance& item);

// Gender of a noun text: 1 masculine, -1 feminine, 0 neuter or none.
// The key's "_m"/"_f"/"_n" form, then "_M"/"_F"/"_N", then the plain key (its "NF:" text when
// missing), passed through joinGermanPhrase.
const char16_t* lookupGenderedText(int32_t gender, const char* key);
// Removes a "_x" ending from itemNameBuffer and returns its gender.
int32_t stripNameGender();
// German phrases after the noun: the first "de …" stands alone, later ones gain "und ".
const char16_t* joinGermanPhrase(const char16_t* text);
