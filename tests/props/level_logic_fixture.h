/*
 * Builds the shared fixture for level prop tests on top of the prop fixture. SetUp writes the
 * three lumps before any test body runs, swaps in front-end hooks whose info-box callback appends
 * to infoTexts, and resets the level name, player records, hero reaction log and game tick.
 * TearDown clears hero pointers and restores the saved hooks. The helpers build objects through
 * the factory or the pool, keeping their parameter arrays and strings alive in deques for the
 * whole test, and read a loaded part's first object, floor tile and flags by byte offset.
 */
#pragma once
// Shared set-up for the placed level props: a world of movable parts (added per test before
// loadWorld), "fx.lmp" with every door, plate, lever and platform cue, "rolldoor.lmp" and
// "lever.lmp", heroes placed per player index, signal recorders reached by "*name" actions,
// the cues started and the info box texts.
#include "prop_fixture.h"

#include "audio/sound_effects.h"
#include "objects/object_factory.h"
#include "play/play_state.h"
#include "player/hero_reactions.h"
#include "player/interaction.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "props/prop.h"
#include "tests/support/anm_cue_builder.h"
#include "world/collision_queries.h"

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace levellogic {

// Every cue written into fx.lmp. cuesPlayed only reports clips found in this list, so a cue added
// to fx.lmp but not here is never reported.
inline const char* const kCues[] = {
    "door_wd_open.anm",         "door_wd_locked.anm",         "door_jail_open.anm",
    "door_jail_locked.anm",     "door_stn_open.anm",          "door_stnslid_open.anm",
    "game_floorplt_dprss1.anm", "game_floorplt_dprss2.anm",   "game_leverpull1.anm",
    "game_leverpull2.anm",      "game_platform_fall1.anm",    "game_platform_fall2.anm",
    "game_platform_fall3.anm"};

// The info-box hook adds one "key frames" string per call; for example, key "hint" shown for 90
// frames gives "hint 90". Cleared in each SetUp.
inline std::vector<std::string> infoTexts;

// Logs every signal it takes and every use, under its "callName".
class SignalRecorder : public GameObject {
  public:
    SignalRecorder(const Vec3& p, ObjectParams params) : GameObject(&p, nullptr, params) {
        flags |= 0x3;
    }
    // Each trigger value is appended in arrival order, so repeated signals show up as repeats.
    void trigger(int on) override { signals.push_back(on); }
    void interact(int player) override { uses.push_back(player); }
    std::vector<int> signals;
    std::vector<int> uses;
};

// Copies 16-bit units up to, but not including, the zero terminator. The text must be non-null and
// terminated, and a leading zero gives an empty string.
inline std::u16string textOf(const uint16_t* text) {
    std::u16string s;
    for (; *text; ++text) s += char16_t(*text);
    return s;
}

} // namespace levellogic

class LevelLogicTest : public PropTest {
  protected:
    void SetUp() override {
        PropTest::SetUp();
        // No sound update runs in these tests, so slots left by an earlier test would stay filled
        // and be reported by cuesPlayed.
        endAllEffects();
        testsupport::LumpBuilder fx;
        // Every cue gets the same empty built cue, so cuesPlayed tells them apart by the entry
        // returned for each name, not by content.
        for (const char* cue : levellogic::kCues) fx.add(cue, testsupport::buildAnmCue({}));
        writeLump("fx.lmp", fx);
        testsupport::LumpBuilder roll, lever;
        roll.add("rolldoor.vif", testsupport::VifBuilder().cubePart(-30, 30).quadStrip(0).build());
        roll.add("rolldoor.tex", std::vector<uint8_t>(64, 0));
        writeLump("rolldoor.lmp", roll);
        lever.add("lever.vif", testsupport::VifBuilder().cubePart(-4, 4).quadStrip(0).build());
        lever.add("lever.tex", std::vector<uint8_t>(64, 0));
        writeLump("lever.lmp", lever);
        levellogic::infoTexts.clear();
        // Value-initialized, so every hook other than showInfoBox is left empty. The previous
        // hooks are kept for TearDown.
        PlayerFrontEndHooks hooks{};
        hooks.showInfoBox = [](const char* key, int frames) {
            levellogic::infoTexts.push_back(std::string(key) + " " + std::to_string(frames));
        };
        savedHooks = setPlayerFrontEndHooks(hooks);
        std::strcpy(currentLevelName, "keep");
        playerCount = 1;
        // Records, reaction log and tick are reset so that state from one test does not leak into
        // the next.
        for (PlayerRecord& r : playerRecords) r = PlayerRecord{};
        heroReactionLog = HeroReactionLog{0, -1, -1, {}};
        gameTick = 1000;
    }
    void TearDown() override {
        // Hero pointers set by heroAt are cleared so no record keeps pointing at a test's pooled
        // hero.
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        playerCount = 1;
        setPlayerFrontEndHooks(savedHooks);
        currentLevelName[0] = 0;
        endAllEffects();
        PropTest::TearDown();
    }

    // A parameter list that lives as long as the fixture.
    ObjectParams params(std::initializer_list<const char*> entries) {
        // The deque keeps each earlier list at a stable address as new ones are added. The nullptr
        // terminator turns {"count=9"} into the list {"count=9", nullptr}. The entry strings
        // themselves must outlive the test.
        std::vector<const char*>& list = paramLists.emplace_back(entries);
        list.push_back(nullptr);
        return list.data();
    }
    // Passes heading before the list, in the factory's order. makeAs yields nullptr if the name
    // builds another class or nothing.
    GameObject* make(const char* name, const Vec3& p, ObjectParams list = nullptr,
                     int16_t heading = 0) {
        return createObjectByClass(name, p, heading, list);
    }
    template <class T>
    T* makeAs(const char* name, const Vec3& p, ObjectParams list = nullptr, int16_t heading = 0) {
        return dynamic_cast<T*>(make(name, p, list, heading));
    }
    levellogic::SignalRecorder* recorder(const char* callName, const Vec3& p = v3(-900, -900)) {
        // The "callName=" entry is kept in the strings deque so its c_str stays valid for the
        // recorder's parameter list.
        const std::string& entry = strings.emplace_back(std::string("callName=") + callName);
        return createPooledObject<levellogic::SignalRecorder>(p, params({entry.c_str()}));
    }
    Player* heroAt(int index, const Vec3& p) {
        Player* hero = createPooledObject<Player>(&p, int16_t(0), index);
        playerRecords[index].player = hero;
        playerRecords[index].hitPoints = 40.0f;
        playerRecords[index].maxHitPoints = 40.0f;
        // Raises playerCount to cover the index and never lowers it; for example, heroAt(2) with
        // one player makes the count 3.
        if (playerCount < index + 1) playerCount = index + 1;
        return hero;
    }

    // The cues started and still in their slots (no sound update runs here).
    std::vector<std::string> cuesPlayed() {
        std::vector<std::string> out;
        for (const EffectSlot& s : effectSlots) {
            // Empty slots are skipped, and only the first channel's clip is compared against each
            // cue entry.
            if (s.stack.count == 0) continue;
            for (const char* cue : levellogic::kCues)
                if (requireLumpEntry("fx.lmp", cue) == s.stack.channels[0].clip) out.push_back(cue);
        }
        return out;
    }

    // The world object record of a part's first object, and the part's floor tile.
    uint8_t* partObject(int part) {
        // Reads the part's FirstObject as a 32-bit object index, while partTile below reads Tile
        // as a 16-bit tile index.
        return world::objectAt(currentWorld,
                               world::i32(world::partAt(currentWorld, part) + WorldPartRecord::FirstObject));
    }
    uint8_t* partTile(int part) {
        return world::tileAt(currentWorld,
                             world::i16(world::partAt(currentWorld, part) + WorldPartRecord::Tile));
    }
    // Reads a signed 16-bit value at a byte offset in the part's first object record, for example
    // Position + 4.
    int16_t objectField(int part, int offset) { return world::i16(partObject(part) + offset); }
    // True when the Ignored bit of the tile's flags is set. partClaimed tests the Claimed bit on
    // the part record the same way.
    bool tileIgnored(int part) {
        return (world::u16(partTile(part) + FloorTile::Flags) & FloorTile::Ignored) != 0;
    }
    bool partClaimed(int part) {
        return (world::u16(world::partAt(currentWorld, part) + WorldPartRecord::Flags) &
                WorldPartRecord::Claimed) != 0;
    }

    PlayerFrontEndHooks savedHooks{};
    // Deques, so adding a list or string never moves those already handed out.
    std::deque<std::vector<const char*>> paramLists;
    std::deque<std::string> strings;
    uint16_t prompt[kInteractPromptUnits] = {};
};
