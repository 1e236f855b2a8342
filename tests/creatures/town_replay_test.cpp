// The town end to end: a builder level "town" entered through the real level change holds a
// bartender with a name, a conversation and a "dialogScript", two passers-by, a dwarf and a
// guard. A real hero standing in front of the bartender is offered "TalkTo" and the name,
// presses the action button, and the conversation the level script opens runs to its end and
// frees the mutex; the state hashes every 30 frames equal the golden list ("town-talk"). The
// level's objects saved and read again keep the bartender's names and state and the others'
// creature records.
#include "replay_fixture.h"

#include "audio/anim_sounds.h"
#include "audio/sound_registry.h"
#include "creatures/npc.h"
#include "creatures/town_guard.h"
#include "creatures/townsfolk.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "play/live_options.h"
#include "level/level_params.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/hero_world.h"
#include "player/interaction.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/action_signals.h"
#include "script/conversation.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "script/story_globals.h"
#include "story/conversation.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/dialog_item_builder.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/hero_lump_builder.h"
#include "tests/support/level_load_state.h"
#include "tests/support/replay/replay.h"
#include "tests/support/script_assembler.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/testing/saved_objects.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

// The level script: "talkGorm" opens the bartender's item once and ends its thread.
const char* const kTownScript = R"(
    native startDialog
    string speaker "Gorm"
    string item "gorm.dlg"
    public talkGorm
    PROC
    PUSH.C 0
    PUSH.C item
    PUSH.C speaker
    PUSH.C 12
    SYSREQ.C startDialog
    STACK 16
    CONST.pri -1
    RETN
)";

// The bartender lump's entries: the lump row, then the model and texture, a low-detail pair, and
// the idle and walk clips. A null name ends the table.
AssetTable bartenderRows[] = {assetLumpRow("bartend.lmp"),
                              {"bartender.vif", {nullptr}}, {"bartender.tex", {nullptr}},
                              {"lowbartender.vif", {nullptr}}, {"lowbartender.tex", {nullptr}},
                              {"idle1.anm", {nullptr}}, {"walk.anm", {nullptr}}, {nullptr, {nullptr}}};

class TownReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        static int32_t generation = 9700;
        // The generation grows with each test, and the arena is 16 MB; the returned description
        // shapes every creature lump written below.
        const CreatureLumpDesc desc = setUpReplay(++generation, 16 << 20);
        resetConversation();
        // Zeroing pad states and resetting bindings keeps input from an earlier test out of this
        // one.
        std::memset(padStates, 0, sizeof padStates);
        resetPadBindings();
        // The hero reads level flags and kill height through these hooks. The previous hooks are
        // kept and restored in TearDown.
        HeroWorldHooks h{};
        h.levelFlags = [] { return levelFlags; };
        h.killHeight = [] { return killHeight; };
        previousHooks = setHeroWorldHooks(h);
        // After zeroing, hero 0 gets class 2, level 1, 12 hit points and 10 mana. Every bag item,
        // equipment slot, weapon set and spell is set to -1.
        std::memset(playerRecords, 0, sizeof playerRecords);
        PlayerRecord& r = playerRecords[0];
        r.heroClass = r.progressionClass = 2;
        r.level = r.earnedLevel = 1;
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        r.weaponStyle = 5;
        r.hitPoints = r.maxHitPoints = 12;
        r.maxMana = r.mana = 10;
        // A real hero's lump in place of the fixture's plain one.
        install->writeLump("dwarf.lmp", heroLump(2));
        // The townsfolk and guard lumps go under the name in the first row of each class table.
        install->writeLump("bartend.lmp", creatureLump(bartenderRows, desc));
        for (AssetTable* t : {TownFemale1::classAssets(), TownDwarf::classAssets(), Guard::classAssets()})
            install->writeLump(t[0].name, creatureLump(t, desc));
    }
    void TearDown() override {
        resetConversation();
        CreatureReplayFixture::TearDown();
        setHeroWorldHooks(previousHooks);
        std::memset(padStates, 0, sizeof padStates);
        ++lumpGeneration;
    }

    static ReplayLevel townLevel() {
        ReplayLevel level;
        level.name = "town";
        // The bartender faces -x; the hero starts in front of it, facing it.
        level.objects.record(placed("Player1", 260, 300, int16_t(0)))
            .record(placed("Bartender", 300, 300, int16_t(-32768),
                           {"dialogName=Gorm", "dialogScript=talkGorm", "callName=gorm"}))
            .record(placed("TownFemale1", 100, 100, 0))
            .record(placed("TownFemale1", 150, 500, 0))
            .record(placed("TownDwarf", 500, 120, 0))
            .record(placed("Guard", 560, 560, int16_t(16384)));
        // Both entries go into the level archive: the assembled script, and "gorm.dlg", a single
        // "hello" node with one "yes" choice whose next is -1.
        level.extra.push_back({"script.scr", assembleScript(kTownScript).entry});
        level.extra.push_back({"gorm.dlg", buildDialogItem({{"", "", "hello", {{"yes", "", "", -1}}}})});
        return level;
    }
    // Writes the archive as res/<name>.gob and enters it through the level change with seed 21 and
    // the placed heroes. Returning an AssertionResult lets ASSERT_TRUE report a failed load.
    [[nodiscard]] testing::AssertionResult enter(ReplayLevel& level) {
        install->writeInstall("res/" + level.name + ".gob", replayArchive(level));
        ReplaySeams seams;
        seams.seed = 21;
        if (!enterReplayLevel(level.name, seams, ReplayHeroes::Placed))
            return testing::AssertionFailure() << "the level \"" << level.name << "\" did not load";
        return testing::AssertionSuccess();
    }
    // One frame as the play loop runs it without drawing: the logic pass, then the script
    // threads and the conversation of the draw pass.
    void frame(uint32_t pressed = 0) {
        // The same mask goes into pressed, held and repeat, and the next call overwrites all
        // three, so a press lasts exactly one frame.
        padStates[0].pressed = pressed;
        padStates[0].held = pressed;
        padStates[0].repeat = pressed;
        runReplayFrame();
        // Script threads and then the conversation run after the logic pass, in the order the draw
        // pass uses.
        scriptDemon();
        dialogDemon();
    }
    static NPC* bartender() {
        // Keeps the last NPC met, or null if there is none.
        NPC* found = nullptr;
        forEachObject([](GameObject* o, void* c) {
            if (auto* n = dynamic_cast<NPC*>(o)) *static_cast<NPC**>(c) = n;
        }, &found);
        return found;
    }

    HeroWorldHooks previousHooks{};
};

TEST_F(TownReplayTest, TheHeroTalksToTheBartenderToTheEnd) {
    ReplayLevel level = townLevel();
    ASSERT_TRUE(enter(level));
    Player* hero = playerRecords[0].player;
    ASSERT_NE(hero, nullptr);
    NPC* gorm = bartender();
    ASSERT_NE(gorm, nullptr);
    EXPECT_STREQ(gorm->lumpName, "bartend.lmp");
    EXPECT_TRUE(gorm->flags & Usable);

    ReplayRecorder recorder;
    const uint32_t action = padActionMasks[0][ActAction];
    bool prompted = false, started = false, ended = false;
    // Each frame's state is recorded. Action is pressed only on frame 60, and 0x1000 is pressed
    // whenever the conversation draws its choices.
    for (int f = 1; f <= 600; ++f) {
        uint32_t pressed = 0;
        if (f == 60) pressed = action;
        if (started && !ended && conversation.choicesDrawn) pressed = 0x1000;  // accept the one choice
        frame(pressed);
        recorder.afterFrame(f);
        // The prompt is read on frame 59, before the press. Only its end must be the "TalkTo" text
        // followed by " Gorm", so any prefix passes.
        if (f == 59) {
            const std::u16string shown(promptText[0]);
            const std::u16string wanted = std::u16string(lookupText("TalkTo")) + u" Gorm";
            prompted = shown.size() >= wanted.size() && shown.compare(shown.size() - wanted.size(), wanted.size(), wanted) == 0;
        }
        // started is set on the first frame with an active conversation, and ended on the first
        // frame after that without one.
        if (activeConversation) started = true;
        if (started && !activeConversation) ended = true;
    }
    EXPECT_TRUE(prompted) << "the prompt reads \"TalkTo\" and the name";
    EXPECT_TRUE(started) << "the conversation ran";
    EXPECT_TRUE(ended) << "to its end";
    EXPECT_EQ(interactionMutex, 0) << "its end frees the mutex";
    EXPECT_EQ(activePlayer, 0);
    // An empty diff means the recorded hashes equal the golden list.
    const std::string diff = checkGolden("town-talk", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(TownReplayTest, SavedAndReadAgainTheTownKeepsItsPeople) {
    ReplayLevel level = townLevel();
    ASSERT_TRUE(enter(level));
    for (int f = 1; f <= 300; ++f) frame();
    struct Kept {
        int16_t hp;
        uint32_t variant;
    };
    // A multimap, because the two TownFemale1 share a class name. It holds the hit points and
    // variant bits of all five non-hero creatures, the bartender included.
    std::multimap<std::string, Kept> before;
    forEachObject([](GameObject* o, void* c) {
        if ((o->flags & IsCreature) && !(o->flags & IsHero)) {
            auto* cr = static_cast<Creature*>(o);
            static_cast<std::multimap<std::string, Kept>*>(c)->insert({cr->className(), {cr->hitPoints, cr->variantBits}});
        }
    }, &before);
    ASSERT_EQ(before.size(), 5u);
    NPC* gorm = bartender();
    ASSERT_NE(gorm, nullptr);
    // A speed set after entering checks that the saved block carries it.
    gorm->moveSpeed = 45.0f;

    static std::vector<uint8_t> block;
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    // Every non-hero creature is deleted first, so the creatures found after the read come only
    // from the block.
    std::vector<GameObject*> gone;
    forEachObject([](GameObject* o, void* c) {
        if ((o->flags & IsCreature) && !(o->flags & IsHero)) static_cast<std::vector<GameObject*>*>(c)->push_back(o);
    }, &gone);
    for (GameObject* o : gone) delete o;
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);

    NPC* again = bartender();
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->lumpName, "bartend.lmp");
    EXPECT_STREQ(again->modelName, "bartender.vif");
    EXPECT_STREQ(again->idleAnimName, "idle1.anm");
    EXPECT_EQ(again->lowDetailKind, -1);
    EXPECT_FLOAT_EQ(again->moveSpeed, 45.0f);
    EXPECT_TRUE(again->flags & Usable);
    int matched = 0;
    // Each non-NPC creature counts once, on the first kept record of its class with equal hit
    // points and variant bits. Matched records are not removed.
    forEachObject([](GameObject* o, void* c) {
        auto& [kept, count] = *static_cast<std::pair<std::multimap<std::string, Kept>*, int*>*>(c);
        if (!(o->flags & IsCreature) || (o->flags & IsHero) || dynamic_cast<NPC*>(o)) return;
        auto* cr = static_cast<Creature*>(o);
        auto range = kept->equal_range(cr->className());
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.hp == cr->hitPoints && it->second.variant == cr->variantBits) {
                ++*count;
                break;
            }
    }, std::make_unique<std::pair<std::multimap<std::string, Kept>*, int*>>(&before, &matched).get());
    // Four is the five kept minus the bartender, which is skipped as an NPC.
    EXPECT_EQ(matched, 4) << "the passers-by, the dwarf and the guard keep their records";
}

} // namespace
