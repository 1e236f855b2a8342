// The compiled-in item type table. Row indexes are stored in saves: never reorder rows.
#include "player/items.h"

#include <cstring>
#include <initializer_list>

namespace {

// Builds default modifiers from bit positions plus a variant count. mods({16, 19, 49}, 3) sets
// bits 16, 19 and 49 and stores 3 in the variant field.
constexpr uint64_t mods(std::initializer_list<int> bits, int variants) {
    uint64_t m = 0;
    for (int b : bits) m |= uint64_t(1) << b;
    return m | (uint64_t(variants) << ItemMod::VariantShift);
}

} // namespace

// name, weight, count, min, max, value, armour, kind, bag, category, damage kind,
// default bits with variants, model, equip model
ItemType itemTypeTable[kItemTypeCount + 1] = {
    {"shortbow", 2, 1, 4, 8, 125, 0, 1, 0, 4, 4, mods({16, 19, 49}, 3), 7, 7},
    {"arrows", 0.1875f, 20, 1, 6, 5, 0, 7, 0, 5, 4, mods({16, 19, 22, 24, 29, 45}, 0), 2, 2},
    {"club", 3, 1, 2, 3, 10, 0, 0, 0, 0, 1, mods({16, 49, 56}, 2), 47, 47},
    {"dagger", 1, 1, 1, 4, 20, 0, 0, 0, 0, 8, mods({17, 43, 55}, 4), 10, 10},
    {"staff", 4, 1, 1, 6, 10, 0, 1, 0, 3, 1, mods({16, 30, 49, 56}, 4), 35, 35},
    {"ltMace", 6, 1, 1, 6, 50, 0, 0, 0, 0, 1, mods({16, 43, 56}, 2), 39, 39},
    {"morningstar", 12, 1, 8, 12, 120, 0, 0, 0, 0, 1, mods({16, 43, 56}, 0), 26, 26},
    {"warhammer", 8, 1, 1, 8, 120, 0, 1, 0, 2, 1, mods({16, 19, 43, 57, 58}, 2), 24, 24},
    {"handaxe", 5, 1, 1, 6, 60, 0, 0, 0, 0, 8, mods({16, 19, 43, 56}, 4), 3, 3},
    {"battleaxe", 7, 1, 4, 12, 100, 0, 1, 0, 2, 8, mods({16, 19, 43, 57}, 2), 16, 16},
    {"greataxe", 20, 1, 12, 16, 200, 0, 1, 0, 2, 8, mods({16, 19, 43, 57}, 2), 14, 14},
    {"shortsword", 3, 1, 1, 6, 100, 0, 0, 0, 0, 8, mods({17, 43, 56}, 2), 52, 52},
    {"longsword", 4, 1, 2, 8, 150, 0, 0, 0, 0, 8, mods({17, 43, 56}, 5), 30, 30},
    {"scimitar", 4, 1, 5, 7, 150, 0, 0, 0, 0, 8, mods({18, 43, 56}, 3), 27, 27},
    {"scimitar", 4, 1, 5, 7, 150, 0, 0, 0, 0, 8, mods({18, 43, 56}, 3), 27, 27},
    {"bastardsword", 10, 1, 8, 18, 350, 0, 1, 0, 1, 8, mods({17, 43, 57}, 2), 50, 50},
    {"greatsword", 15, 1, 10, 24, 500, 0, 1, 0, 1, 8, mods({17, 43, 57}, 4), 18, 18},
    {"onyxsword", 10, 1, 90, 120, 50000, 0, 0, 0, 0, 8, mods({18, 29, 43, 56}, 0), 54, 54},
    {"halberd", 18, 1, 2, 24, 700, 0, 1, 0, 3, 8, mods({17, 43, 57}, 1), 22, 22},
    {"spear", 8, 1, 2, 6, 150, 0, 1, 0, 3, 8, mods({17, 30, 43, 56}, 1), 23, 23},
    {"icing", 4, 1, 9, 12, 100750, 0, 0, 0, 0, 8, mods({0, 6, 18, 24, 29, 43}, 0), 106, 106},
    {"twinkle", 4, 1, 16, 32, 161700, 0, 0, 0, 0, 8, mods({0, 18, 24, 29, 43}, 0), 107, 107},
    {"woodenshield", 5, 1, 0, 0, 80, 2, 2, 1, 0, 0, mods({49}, 0), 41, 41},
    {"steelshield", 15, 1, 0, 0, 600, 4, 2, 1, 0, 0, mods({43}, 5), 42, 42},
    {"clothesbody", 5, 1, 0, 0, 5, 0, 3, 1, 0, 0, mods({29, 30, 45}, 0), 0, 55},
    {"clothesboots", 3, 1, 0, 0, 4, 0, 9, 1, 0, 0, mods({29, 45}, 0), 1, 56},
    {"clothesgloves", 1, 1, 0, 0, 4, 0, 8, 1, 0, 0, mods({29, 45}, 0), 2, 57},
    {"paddedarmor", 12, 1, 0, 0, 400, 6, 3, 1, 0, 0, mods({30, 45}, 0), 27, 63},
    {"paddedboots", 2, 1, 0, 0, 100, 1, 9, 1, 0, 0, mods({45}, 0), 29, 64},
    {"paddedgloves", 1, 1, 0, 0, 110, 1, 8, 1, 0, 0, mods({45}, 0), 31, 65},
    {"paddedhelmet", 1, 1, 0, 0, 120, 1, 10, 1, 0, 0, mods({45}, 0), 33, 66},
    {"leatherarmor", 15, 1, 0, 0, 1200, 9, 3, 1, 0, 0, mods({30, 46}, 0), 3, 59},
    {"leatherboots", 2, 1, 0, 0, 300, 2, 9, 1, 0, 0, mods({46}, 0), 5, 60},
    {"leathergloves", 1, 1, 0, 0, 350, 2, 8, 1, 0, 0, mods({46}, 0), 7, 61},
    {"leatherhelmet", 1, 1, 0, 0, 350, 2, 10, 1, 0, 0, mods({46}, 0), 9, 62},
    {"sleatherarmor", 17, 1, 0, 0, 2200, 12, 3, 1, 0, 0, mods({30, 46}, 0), 35, 67},
    {"sleatherboots", 3.5f, 1, 0, 0, 650, 3, 9, 1, 0, 0, mods({46}, 0), 37, 68},
    {"sleathergloves", 2, 1, 0, 0, 650, 3, 8, 1, 0, 0, mods({46}, 0), 39, 69},
    {"sleatherhelmet", 2, 1, 0, 0, 650, 3, 10, 1, 0, 0, mods({46}, 0), 41, 70},
    {"scalemail", 30, 1, 0, 0, 5000, 21, 3, 1, 0, 0, mods({30, 43, 47}, 0), 43, 71},
    {"scaleboots", 3, 1, 0, 0, 1450, 5, 9, 1, 0, 0, mods({43, 47}, 0), 45, 72},
    {"scalegloves", 2, 1, 0, 0, 1350, 5, 8, 1, 0, 0, mods({43, 47}, 0), 47, 73},
    {"scalehelmet", 3, 1, 0, 0, 1450, 5, 10, 1, 0, 0, mods({43, 47}, 0), 49, 74},
    {"chainmail", 40, 1, 0, 0, 10000, 24, 3, 1, 0, 0, mods({30, 43, 47}, 0), 11, 75},
    {"chainboots", 4, 1, 0, 0, 3000, 7, 9, 1, 0, 0, mods({43, 47}, 0), 13, 76},
    {"chaingloves", 2, 1, 0, 0, 3450, 7, 8, 1, 0, 0, mods({43, 47}, 0), 15, 77},
    {"chainhelmet", 4, 1, 0, 0, 3000, 7, 10, 1, 0, 0, mods({43, 47}, 0), 17, 78},
    {"hplatemail", 46, 1, 0, 0, 16000, 30, 3, 1, 0, 0, mods({30, 43, 48}, 0), 51, 83},
    {"hplateboots", 5, 1, 0, 0, 3500, 9, 9, 1, 0, 0, mods({43, 48}, 0), 53, 84},
    {"hplategloves", 4, 1, 0, 0, 3800, 9, 8, 1, 0, 0, mods({43, 48}, 0), 55, 85},
    {"hplatehelmet", 7, 1, 0, 0, 3300, 9, 10, 1, 0, 0, mods({43, 48}, 0), 57, 86},
    {"platemail", 50, 1, 0, 0, 25000, 39, 3, 1, 0, 0, mods({30, 43, 48}, 0), 19, 79},
    {"plateboots", 6, 1, 0, 0, 3300, 12, 9, 1, 0, 0, mods({43, 48}, 0), 21, 80},
    {"plategloves", 4, 1, 0, 0, 3700, 12, 8, 1, 0, 0, mods({43, 48}, 0), 23, 81},
    {"platehelmet", 8, 1, 0, 0, 3000, 12, 10, 1, 0, 0, mods({43, 48}, 0), 25, 82},
    {"burninghands", 1, 1, 1, 6, 150, 0, 11, 2, 0, 0, mods({29}, 0), 87, 87},
    {"frostmere", 1, 1, 1, 6, 150, 0, 11, 2, 0, 0, mods({29}, 0), 87, 87},
    {"circleofprotection", 1, 1, 1, 6, 150, 0, 11, 2, 0, 0, mods({29}, 0), 87, 87},
    {"meteorswarm", 1, 1, 1, 6, 150, 0, 11, 2, 0, 0, mods({29}, 0), 87, 87},
    {"curelightwounds", 1, 1, 0, 0, 100, 0, 11, 2, 0, 0, mods({29}, 0), 87, 87},
    {"fireball", 1, 1, 1, 6, 125, 0, 11, 2, 0, 0, mods({29}, 0), 87, 87},
    {"acidarrow", 1, 1, 1, 6, 150, 0, 11, 2, 0, 0, mods({29}, 0), 87, 87},
    {"magicmissile", 1, 1, 1, 6, 75, 0, 11, 2, 0, 0, mods({29}, 0), 87, 87},
    {"leshealingpotion", 0.5f, 1, 0, 0, 80, 0, 11, 2, 0, 0, mods({22, 29, 50}, 0), 87, 87},
    {"healingpotion", 0.75f, 1, 0, 0, 250, 0, 11, 2, 0, 0, mods({22, 29, 50}, 0), 88, 88},
    {"exhealingpotion", 1, 1, 0, 0, 750, 0, 11, 2, 0, 0, mods({22, 29, 50}, 0), 89, 89},
    {"lesrejuvpotion", 1, 1, 0, 0, 80, 0, 11, 2, 0, 0, mods({22, 29, 50}, 0), 90, 90},
    {"rejuvpotion", 1.5f, 1, 0, 0, 250, 0, 11, 2, 0, 0, mods({22, 29, 50}, 0), 91, 91},
    {"exrejuvpotion", 2, 1, 0, 0, 750, 0, 11, 2, 0, 0, mods({22, 29, 50}, 0), 92, 92},
    {"ring", 0.25f, 1, 0, 0, 200, 0, 4, 2, 0, 0, mods({52}, 4), 94, 94},
    {"ring", 0.25f, 1, 0, 0, 200, 0, 4, 2, 0, 0, mods({52}, 4), 94, 94},
    {"ring", 0.25f, 1, 0, 0, 200, 0, 4, 2, 0, 0, mods({52}, 4), 94, 94},
    {"amulet", 0.5f, 1, 0, 0, 380, 0, 6, 2, 0, 0, mods({51}, 3), 98, 98},
    {"amulet", 0.5f, 1, 0, 0, 380, 0, 6, 2, 0, 0, mods({51}, 3), 98, 98},
    {"amulet", 0.5f, 1, 0, 0, 380, 0, 6, 2, 0, 0, mods({51}, 3), 98, 98},
    {"recallpotion", 1, 1, 0, 0, 450, 0, 11, 2, 0, 0, mods({22, 29, 50}, 0), 93, 93},
    {"gemred", 0.0625f, 1, 0, 0, 200, 0, 11, 2, 0, 0, mods({22, 25, 54}, 0), 102, 102},
    {"gemgreen", 0.0625f, 1, 0, 0, 1000, 0, 11, 2, 0, 0, mods({22, 25, 54}, 0), 103, 103},
    {"gemblue", 0.0625f, 1, 0, 0, 2300, 0, 11, 2, 0, 0, mods({22, 25, 54}, 0), 104, 104},
    {"gemwhite", 0.0625f, 1, 0, 0, 6200, 0, 11, 2, 0, 0, mods({22, 25, 54}, 0), 105, 105},
    {"morvanchain", 40, 1, 0, 0, 10000, 24, 3, 1, 0, 0, mods({24, 29, 30, 43, 47}, 0), 11, 75},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const ItemType* itemTypeOf(const ItemInstance* item) {
    // A negative or too large type index yields null, which callers here treat as no type (no
    // model, no name, no variant roll).
    if (!item || item->type < 0 || item->type >= kItemTypeCount) return nullptr;
    return &itemTypeTable[item->type];
}

int itemModelIndex(const ItemInstance& item) {
    const ItemType* t = itemTypeOf(&item);
    // An inventory model index is the base plus the variant: a longsword (model 30) with variant 2
    // uses model 32. An unknown type gives -1.
    return t ? t->model + itemVariant(item) : -1;
}

int itemEquipModelIndex(const ItemInstance& item) {
    const ItemType* t = itemTypeOf(&item);
    if (!t) return -1;
    // When the row's two model numbers differ, as for worn pieces, the equip model is used without
    // any variant. Clothesbody (model 0, equip 55) always gives 55, while a shortbow (7, 7) adds
    // its variant.
    return t->model == t->equipModel ? t->model + itemVariant(item) : t->equipModel;
}

int findItemTypeByName(std::string_view name) {
    // Stops at the first row with a null name or at kItemTypeCount. Duplicate names such as
    // "scimitar", "ring" and "amulet" always resolve to their first row.
    for (int i = 0; i < kItemTypeCount && itemTypeTable[i].name; ++i)
        if (name == itemTypeTable[i].name) return i;
    // No match returns -1, and parseItemDescriptor then falls back to row 0.
    return -1;
}
