// Player and item commands of the level scripts (the native table, script/native_table.cpp,
// declares them). Players are the records 0 .. playerCount - 1; the active player is
// activePlayer.
#include "script/native_commands.h"

#include "audio/sound_effects.h"
#include "camera/camera.h"
#include "engine/lumps/lump_manager.h"
#include "objects/game_object.h"
#include "player/item_prop_hooks.h"
#include "objects/object_flags.h"
#include "player/experience.h"
#include "player/hero_reactions.h"
#include "player/hero_stats.h"
#include "player/player.h"
#include "player/quest_list.h"
#include "play/shop_state.h"
#include "player/inventory.h"
#include "player/items.h"
#include "player/player_record.h"
#include "script/action_signals.h"
#include "script/script_strings.h"
#include "script/story_globals.h"

#include <algorithm>
#include <cstring>

namespace {

// Records a command may touch: never more than the two that exist.
int playerLimit() { return playerCount < 2 ? playerCount : 2; }

int32_t activeClass() {
    const PlayerRecord* r = playerRecordAt(activePlayer);
    return r ? r->heroClass : -1;
}

void copyKey(char (&out)[32], const char* in) {
    const size_t length = strnlen(in, sizeof out - 1);
    std::memcpy(out, in, length);
    out[length] = 0;
}

// The feat whose value is bit 42 alone halves a quiver's weight.
constexpr uint64_t kQuiverWeightFeat = uint64_t(1) << 42;

float itemWeight(int player, const ItemInstance& item, const ItemType& type) {
    float weight = type.weight * float(item.count);
    if (item.modifiers & ItemMod::Elven) weight *= 0.5f;
    if (type.kind == KindQuiver && getFeatLevel(player, kQuiverWeightFeat) > 0)
        weight *= 0.5f;
    return weight;
}

// The item lies at the player's feet; with no hero or no free pool block nothing is dropped.
void dropAtPlayer(const PlayerRecord& r, const ItemInstance& item) {
    if (!r.player) return;
    void* block = allocPooledObject(itemPropMaker.blockSize);
    if (!block) return;
    itemPropMaker.build(block, r.player->position, item);
}

} // namespace

int32_t nativeGetNumPlayers(ScriptRuntime*, const int32_t*) { return playerCount; }

int32_t nativeCheckPlayerAlive(ScriptRuntime*, const int32_t*) { return countLivingPlayers(); }

int32_t nativeSetBestActivePlayer(ScriptRuntime*, const int32_t*) {
    const Player* first = playerRecords[0].player;
    if (first && !(first->flags & NotAlive)) {
        activePlayer = 0;
        return 0;
    }
    activePlayer = playerCount == 2 ? 1 : 0;
    return activePlayer;
}

int32_t nativeActivePlayerIsDwarf(ScriptRuntime*, const int32_t*) {
    return activeClass() == HeroFighter ? 1 : 0;
}

int32_t nativeActivePlayerIsElf(ScriptRuntime*, const int32_t*) {
    return activeClass() == HeroSorceress ? 1 : 0;
}

int32_t nativeDecayPlayerLights(ScriptRuntime*, const int32_t* params) {
    const float step = float(params[3]) / 100.0f;
    playerLightFactor += step;
    const float target = float(livingHeroCount == 2 ? params[2] : params[1]) / 100.0f;
    if ((step > 0.0f && playerLightFactor >= target) || (step < 0.0f && playerLightFactor <= target)) {
        playerLightFactor = target;
        return 1;
    }
    return 0;
}

int32_t nativeHealPlayer(ScriptRuntime*, const int32_t*) {
    const uint8_t* clip = requireLumpEntry("fx.lmp", "spel_cas_curelw.anm");
    playEffectOnObject(clip, playerRecords[0].player, 1.0f);
    for (int p = 0; p < playerLimit(); ++p) {
        PlayerRecord& r = playerRecords[p];
        if (r.hitPoints > 0.0f) r.hitPoints = r.maxHitPoints;
    }
    return 0;
}

int32_t nativeGivePlayerExp(ScriptRuntime*, const int32_t* params) {
    for (int p = 0; p < playerLimit(); ++p) addExperience(p, params[1]);
    return 0;
}

int32_t nativeStoreRunning(ScriptRuntime*, const int32_t*) { return shopRunning; }

int32_t nativeGivePlayerGold(ScriptRuntime*, const int32_t* params) {
    if (playerLimit() <= 0) return 0;
    const int32_t share = params[1] / playerLimit();
    for (int p = 0; p < playerLimit(); ++p)
        playerRecords[p].gold = int32_t(uint32_t(playerRecords[p].gold) + uint32_t(share));
    return 0;
}

// The got-item voice of the active player (kept within the two records), or of the other
// hero when that one is dead in a two-player game.
int32_t nativePlayGotItemSound(ScriptRuntime*, const int32_t*) {
    activePlayer = std::clamp<int32_t>(activePlayer, 0, 1);
    int32_t player = activePlayer;
    if (playerCount == 2 && playerRecords[player].hitPoints <= 0.0f) player = 1 - player;
    playHeroReaction(player, 8); // the got-item voice
    return 0;
}

int32_t nativeClearRecall(ScriptRuntime*, const int32_t*) {
    for (int p = 0; p < playerLimit(); ++p) copyKey(playerRecords[p].recallLevelName, "None");
    return 0;
}

int32_t nativePlayerHasItem(ScriptRuntime* record, const int32_t* params) {
    char name[kScriptStringBuffer];
    readScriptString(record, params[2], name);
    int32_t count = 0;
    for (int p = 0; p < playerLimit(); ++p) {
        for (const InventoryBag& bag : playerRecords[p].bags) {
            const int used = bag.count < 0 ? 0 : bag.count > kBagCapacity ? kBagCapacity : bag.count;
            for (int i = 0; i < used; ++i) {
                const ItemType* type = itemTypeOf(&bag.items[i]);
                if (type && std::strcmp(type->name, name) == 0) ++count;
            }
        }
    }
    return count;
}

int32_t nativeAddQuest(ScriptRuntime* record, const int32_t* params) {
    char title[kScriptStringBuffer];
    char text[kScriptStringBuffer];
    readScriptString(record, params[1], title);
    readScriptString(record, params[2], text);
    for (int p = 0; p < playerLimit(); ++p) {
        PlayerRecord& r = playerRecords[p];
        // On purpose a full list skips only its own hero, not the heroes after it: imported
        // heroes need not hold the same quests, and the next one would lose this one.
        if (r.questCount >= kQuestCapacity) continue;
        if (r.questCount < 0) r.questCount = 0;
        // Keys are cut at 31 characters, what a quest entry keeps.
        copyKey(r.quests[r.questCount].titleKey, title);
        copyKey(r.quests[r.questCount].bodyKey, text);
        r.questCount += 1;
    }
    return 0;
}

int32_t nativeRemoveQuest(ScriptRuntime* record, const int32_t* params) {
    char title[kScriptStringBuffer];
    readScriptString(record, params[1], title);
    removeQuestEntry(title);
    return 0;
}

int32_t nativeGivePlayerItem(ScriptRuntime* record, const int32_t* params) {
    char descriptor[kScriptStringBuffer];
    readScriptString(record, params[1], descriptor);
    const int32_t equip = params[2];
    for (int p = 0; p < playerLimit(); ++p) {
        PlayerRecord& r = playerRecords[p];
        ItemInstance item{};
        parseItemDescriptor(descriptor, &item);
        const ItemType* type = itemTypeOf(&item);
        if (!type) continue;
        if (r.maxWeight > r.carriedWeight + itemWeight(p, item, *type)) {
            const int32_t slot = addItemToInventory(p, &item);
            updateCarriedWeight(p);
            if (slot >= 0 && equip != 0 && r.heroClass != HeroDrow)
                equipItem(p, &r.bags[type->bag].items[slot], 0);
        } else {
            dropAtPlayer(r, item);
        }
    }
    return 0;
}
