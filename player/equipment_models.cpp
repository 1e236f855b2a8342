/*
 * Holds the fixed list of equipment model and texture entry names, one row per item index, and
 * resolves them to pointers into the "equipmnt.lmp" lump. Every data pointer starts null.
 * bindEquipmentModels asks for the lump, then walks the rows up to the null-model sentinel and
 * passes each name to entryData. The pointers therefore stay null until binding runs, and stay
 * null for any name the lump lacks. equipmentModelRow is the bounds-checked way to read a row by
 * index, so callers must bind before reading modelData or textureData and must handle null.
 */
#include "player/equipment_models.h"

#include "engine/lumps/lump_manager.h"

// Row order is the item index that equipmentModelRow takes, so inserting or moving a row renumbers
// every later item. The mana and onyx potion rows reuse the plain potion model files and differ
// only in their texture names, so after binding they share model data. The extra slot holds the
// all-null sentinel row that ends the binding loop.
EquipmentModelRow equipmentModelTable[kEquipmentModelRows + 1] = {
    {"arrow1.vif", "arrow1.tex", nullptr, nullptr},
    {"arrowa.vif", "arrowa.tex", nullptr, nullptr},
    {"quiver.vif", "quiver.tex", nullptr, nullptr},
    {"axe1.vif", "axe1.tex", nullptr, nullptr},
    {"axe2.vif", "axe2.tex", nullptr, nullptr},
    {"axe3.vif", "axe3.tex", nullptr, nullptr},
    {"axe4.vif", "axe4.tex", nullptr, nullptr},
    {"compbow1.vif", "compbow1.tex", nullptr, nullptr},
    {"compbow2.vif", "compbow2.tex", nullptr, nullptr},
    {"compbow3.vif", "compbow3.tex", nullptr, nullptr},
    {"dagger1.vif", "dagger1.tex", nullptr, nullptr},
    {"dagger2.vif", "dagger2.tex", nullptr, nullptr},
    {"dagger3.vif", "dagger3.tex", nullptr, nullptr},
    {"dagger4.vif", "dagger4.tex", nullptr, nullptr},
    {"dbl_hand_axe1.vif", "dbl_hand_axe1.tex", nullptr, nullptr},
    {"dbl_hand_axe2.vif", "dbl_hand_axe2.tex", nullptr, nullptr},
    {"dbl_hand_axe3.vif", "dbl_hand_axe3.tex", nullptr, nullptr},
    {"dbl_hand_axe4.vif", "dbl_hand_axe4.tex", nullptr, nullptr},
    {"dbl_hand_sword1.vif", "dbl_hand_sword1.tex", nullptr, nullptr},
    {"dbl_hand_sword2.vif", "dbl_hand_sword2.tex", nullptr, nullptr},
    {"dbl_hand_sword3.vif", "dbl_hand_sword3.tex", nullptr, nullptr},
    {"dbl_hand_sword4.vif", "dbl_hand_sword4.tex", nullptr, nullptr},
    {"halberd1.vif", "halberd1.tex", nullptr, nullptr},
    {"spear1.vif", "spear1.tex", nullptr, nullptr},
    {"warhammer1.vif", "warhammer1.tex", nullptr, nullptr},
    {"warhammer2.vif", "warhammer2.tex", nullptr, nullptr},
    {"morningstar1.vif", "morningstar1.tex", nullptr, nullptr},
    {"scimitar_sword1.vif", "scimitar_sword1.tex", nullptr, nullptr},
    {"scimitar_sword2.vif", "scimitar_sword2.tex", nullptr, nullptr},
    {"scimitar_sword3.vif", "scimitar_sword3.tex", nullptr, nullptr},
    {"long_sword1.vif", "long_sword1.tex", nullptr, nullptr},
    {"long_sword2.vif", "long_sword2.tex", nullptr, nullptr},
    {"long_sword3.vif", "long_sword3.tex", nullptr, nullptr},
    {"long_sword4.vif", "long_sword4.tex", nullptr, nullptr},
    {"long_sword5.vif", "long_sword5.tex", nullptr, nullptr},
    {"staff1.vif", "staff1.tex", nullptr, nullptr},
    {"staff2.vif", "staff2.tex", nullptr, nullptr},
    {"staff3.vif", "staff3.tex", nullptr, nullptr},
    {"staff4.vif", "staff4.tex", nullptr, nullptr},
    {"mace1.vif", "mace1.tex", nullptr, nullptr},
    {"mace2.vif", "mace2.tex", nullptr, nullptr},
    {"shield_leather.vif", "shield_leather.tex", nullptr, nullptr},
    {"shield1.vif", "shield1.tex", nullptr, nullptr},
    {"shield2.vif", "shield2.tex", nullptr, nullptr},
    {"shield3.vif", "shield3.tex", nullptr, nullptr},
    {"shield4.vif", "shield4.tex", nullptr, nullptr},
    {"shield5.vif", "shield5.tex", nullptr, nullptr},
    {"club1.vif", "club1.tex", nullptr, nullptr},
    {"club2.vif", "club2.tex", nullptr, nullptr},
    {"maul1.vif", "maul1.tex", nullptr, nullptr},
    {"bastard1.vif", "bastard1.tex", nullptr, nullptr},
    {"bastard2.vif", "bastard2.tex", nullptr, nullptr},
    {"short_sword1.vif", "short_sword1.tex", nullptr, nullptr},
    {"short_sword2.vif", "short_sword2.tex", nullptr, nullptr},
    {"onyxsword.vif", "onyxsword.tex", nullptr, nullptr},
    {"pickup_clothes_body.vif", "pickup_clothes_body.tex", nullptr, nullptr},
    {"pickup_clothes_boots.vif", "pickup_clothes_boots.tex", nullptr, nullptr},
    {"pickup_clothes_gloves.vif", "pickup_clothes_gloves.tex", nullptr, nullptr},
    {"pickup_clothes_gloves.vif", "pickup_clothes_gloves.tex", nullptr, nullptr},
    {"pickup_leather_body.vif", "pickup_leather_body.tex", nullptr, nullptr},
    {"pickup_leather_boots.vif", "pickup_leather_boots.tex", nullptr, nullptr},
    {"pickup_leather_gloves.vif", "pickup_leather_gloves.tex", nullptr, nullptr},
    {"pickup_leather_helmet.vif", "pickup_leather_helmet.tex", nullptr, nullptr},
    {"pickup_padded_body.vif", "pickup_padded_body.tex", nullptr, nullptr},
    {"pickup_padded_boots.vif", "pickup_padded_boots.tex", nullptr, nullptr},
    {"pickup_padded_gloves.vif", "pickup_padded_gloves.tex", nullptr, nullptr},
    {"pickup_padded_helmet.vif", "pickup_padded_helmet.tex", nullptr, nullptr},
    {"pickup_studded_body.vif", "pickup_studded_body.tex", nullptr, nullptr},
    {"pickup_studded_boots.vif", "pickup_studded_boots.tex", nullptr, nullptr},
    {"pickup_studded_gloves.vif", "pickup_studded_gloves.tex", nullptr, nullptr},
    {"pickup_studded_helmet.vif", "pickup_studded_helmet.tex", nullptr, nullptr},
    {"pickup_scale_body.vif", "pickup_scale_body.tex", nullptr, nullptr},
    {"pickup_scale_boots.vif", "pickup_scale_boots.tex", nullptr, nullptr},
    {"pickup_scale_gloves.vif", "pickup_scale_gloves.tex", nullptr, nullptr},
    {"pickup_scale_helmet.vif", "pickup_scale_helmet.tex", nullptr, nullptr},
    {"pickup_chain_body.vif", "pickup_chain_body.tex", nullptr, nullptr},
    {"pickup_chain_boots.vif", "pickup_chain_boots.tex", nullptr, nullptr},
    {"pickup_chain_gloves.vif", "pickup_chain_gloves.tex", nullptr, nullptr},
    {"pickup_chain_helmet.vif", "pickup_chain_helmet.tex", nullptr, nullptr},
    {"pickup_plate_body.vif", "pickup_plate_body.tex", nullptr, nullptr},
    {"pickup_plate_boots.vif", "pickup_plate_boots.tex", nullptr, nullptr},
    {"pickup_plate_gloves.vif", "pickup_plate_gloves.tex", nullptr, nullptr},
    {"pickup_plate_helmet.vif", "pickup_plate_helmet.tex", nullptr, nullptr},
    {"pickup_halfplate_body.vif", "pickup_halfplate_body.tex", nullptr, nullptr},
    {"pickup_halfplate_boots.vif", "pickup_halfplate_boots.tex", nullptr, nullptr},
    {"pickup_halfplate_gloves.vif", "pickup_halfplate_gloves.tex", nullptr, nullptr},
    {"pickup_halfplate_helmet.vif", "pickup_halfplate_helmet.tex", nullptr, nullptr},
    {"potion.vif", "potion.tex", nullptr, nullptr},
    {"potionmed.vif", "potionmed.tex", nullptr, nullptr},
    {"potionlarge.vif", "potionlarge.tex", nullptr, nullptr},
    {"potion.vif", "potionmana.tex", nullptr, nullptr},
    {"potionmed.vif", "potionmanamed.tex", nullptr, nullptr},
    {"potionlarge.vif", "potionmanalarge.tex", nullptr, nullptr},
    {"potion.vif", "potiononyx.tex", nullptr, nullptr},
    {"ring1.vif", "ring1.tex", nullptr, nullptr},
    {"ring2.vif", "ring2.tex", nullptr, nullptr},
    {"ring3.vif", "ring3.tex", nullptr, nullptr},
    {"ring4.vif", "ring4.tex", nullptr, nullptr},
    {"amulet1.vif", "amulet1.tex", nullptr, nullptr},
    {"amulet2.vif", "amulet2.tex", nullptr, nullptr},
    {"amulet3.vif", "amulet3.tex", nullptr, nullptr},
    {"scroll.vif", "scroll.tex", nullptr, nullptr},
    {"gem_red.vif", "gem_red.tex", nullptr, nullptr},
    {"gem_green.vif", "gem_green.tex", nullptr, nullptr},
    {"gem_blue.vif", "gem_blue.tex", nullptr, nullptr},
    {"gem_white.vif", "gem_white.tex", nullptr, nullptr},
    {"morvswd_frost.vif", "morvswd_frost.tex", nullptr, nullptr},
    {"morvswd_twinkle.vif", "morvswd_twinkle.tex", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

const EquipmentModelRow* equipmentModelRow(int index) {
    // The test excludes the sentinel: index 108 (kEquipmentModelRows) and any negative index give
    // null. Indices 0 through 107 give a row whose pointers may still be null, before binding or
    // for a missing entry.
    return index >= 0 && index < kEquipmentModelRows ? &equipmentModelTable[index] : nullptr;
}

namespace {

// Resolves one entry name to its data pointer. It gives null both when requireLump yields no lump
// and when findLumpEntry finds no entry by that name, so callers cannot tell the two cases apart.
const uint8_t* entryData(const char* name) {
    uint8_t* lump = requireLump("equipmnt.lmp");
    if (!lump) return nullptr;
    // A LumpEntry tests false when the name is not found, and data() is only called on an entry
    // that tested true.
    const LumpEntry entry = findLumpEntry(lump, name);
    return entry ? entry.data() : nullptr;
}

} // namespace

// Each call overwrites every row's pointers and re-resolves all 108 rows from scratch; a name that
// no longer resolves resets its pointer to null rather than keeping the old one.
void bindEquipmentModels() {
    // Without it no item in the world is drawn: named on stderr once.
    requireNeededLump("equipmnt.lmp");
    // The walk stops at the first row with a null model name, so the sentinel must stay last. A
    // null model earlier in the table would end binding there and leave every later row unbound.
    for (EquipmentModelRow* row = equipmentModelTable; row->model; ++row) {
        // Model and texture are looked up independently, so a row can end with model data but null
        // texture data, or the reverse, when only one of its names is in the lump.
        row->modelData = entryData(row->model);
        row->textureData = entryData(row->texture);
    }
}
