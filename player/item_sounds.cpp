// Item sounds.
#include "player/item_sounds.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"

namespace {

struct SoundRule {
    // Rules are tried in table order and the first match wins, so a wood-sound item that also has
    // the Metal bit plays wood sounds.
    uint64_t bit;       // 0: the rule tests the shield kind
    const char* equip;
    const char* unequip;
    const char* drop;   // null: the rule is not tested for drops
};

constexpr SoundRule kRules[] = {
    {ItemMod::WoodSound, "game_equip_wd.anm", "game_unequip_wd.anm", "game_pd_wd.anm"},
    {ItemMod::ChainSound, "game_equip_chnmail.anm", "game_unequip_chnmail.anm",
     "game_pd_chnmail.anm"},
    {0, "game_equip_armor.anm", "game_unequip_armor.anm", nullptr},
    {ItemMod::PlateSound, "game_equip_armor.anm", "game_unequip_armor.anm", nullptr},
    {ItemMod::Metal, "game_equip_mtl.anm", "game_unequip_mtl.anm", "game_pd_mtl.anm"},
    {ItemMod::LeatherSound, "game_equip_lthr.anm", "game_unequip_lthr.anm", "game_pd_cloth.anm"},
    {ItemMod::ClothSound, "game_equip_cloth.anm", "game_unequip_cloth.anm", "game_pd_cloth.anm"},
    {ItemMod::GlassSound, "game_equip_glass.anm", "game_unequip_glass.anm", "game_pd_glass.anm"},
    {ItemMod::StoneSound, "game_equip_ston.anm", "game_unequip_ston.anm", "game_pd_ston.anm"},
    {ItemMod::RingSound, "game_equip_ring.anm", "game_unequip_ring.anm", "game_unequip_ring.anm"},
    {ItemMod::NecklaceSound, "game_equip_ncklace.anm", "game_unequip_ncklace.anm",
     "game_unequip_ncklace.anm"},
};

} // namespace

const char* itemSoundName(const ItemInstance& item, ItemSoundAction action) {
    const ItemType* t = itemTypeOf(&item);
    for (const SoundRule& rule : kRules) {
        // Drops skip the rules without a drop sound, so a shield is dropped with the sound of its
        // first later matching bit, or with the fallback.
        if (action == ItemSoundAction::Drop && !rule.drop) continue;
        // A rule with bit 0 matches by kind instead: any item whose type is a shield.
        bool match = rule.bit ? (item.modifiers & rule.bit) != 0 : (t && t->kind == KindShield);
        if (!match) continue;
        switch (action) {
        case ItemSoundAction::Equip: return rule.equip;
        case ItemSoundAction::Unequip: return rule.unequip;
        case ItemSoundAction::Drop: return rule.drop;
        }
    }
    // When nothing matches, equipping plays the leather sound, and unequip and drop play the gem
    // drop sound.
    return action == ItemSoundAction::Equip ? "game_equip_lthr.anm" : "game_drop_gem.anm";
}

void playFxSound(const char* entryName) {
    playEffectOnObject(requireLumpEntry("fx.lmp", entryName), nullptr, 1.0f);
}
