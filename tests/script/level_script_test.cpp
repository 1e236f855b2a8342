// The level script as the level start finds it: "script.scr" in the level's lump, and the
// cut scene start that looks its item up in that lump.
#include "game/script_game_hooks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "script/native_table.h"
#include "script/script_image.h"
#include "tests/script/level_lump_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/support/sample_script.h"
#include "tests/support/script_assembler.h"

#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"

#include <cstring>
#include <string>

namespace {

// "preStart" sets a game variable through a native; "start" is the state recorder. One
// native the game lacks stays unresolved.
const std::string kLevel = std::string(kStateRecorder) + R"(
    native bogusCommand
    native setv
    string var "cellarDoor"
    public preStart
    PROC
    PUSH.C 1
    PUSH.C var
    PUSH.C 8
    SYSREQ.C setv
    STACK 12
    RETN
)";

class LevelScript : public LevelLumpTest {};

// The lump carries a second entry besides "script.scr". The loop checks each native stub against
// the game's own lookup, and the one the game lacks is left with stub address 0.
TEST_F(LevelScript, BoundFromTheLevelLump) {
    testsupport::AssembledScript script = testsupport::assembleScript(kLevel);
    ASSERT_TRUE(script.ok()) << script.error;
    testsupport::LumpBuilder lump;
    lump.add("objects.ob", {1, 2, 3, 4});
    lump.add("script.scr", script.entry);
    uint8_t* data = loadLump("swamp1.lmp", lump);
    ASSERT_NE(data, nullptr);

    bindLevelScriptFromLump(data);
    ASSERT_NE(currentScript, nullptr);
    EXPECT_TRUE(currentScript->flags & kScriptBrowsed);
    ScriptImage img;
    ASSERT_TRUE(scriptImageOf(currentScript, &img));
    for (int32_t i = 0; i < img.numNatives; ++i) {
        const char* name = scriptStubName(img, img.natives, i);
        void* handler = resolveHandle(scriptStubAddress(img, img.natives, i));
        EXPECT_EQ(handler, reinterpret_cast<void*>(findScriptNative(name))) << name;
        if (std::strcmp(name, "bogusCommand") == 0) {
            EXPECT_EQ(scriptStubAddress(img, img.natives, i), 0u);
        }
    }

    setGameVar("cellarDoor", 0);
    // runActionNow runs preStart, which calls setv and sets cellarDoor to 1. It starts outside any
    // thread, so index 7 becomes -1.
    currentThreadIndex = 7;
    EXPECT_EQ(runActionNow("preStart"), 0);
    EXPECT_EQ(currentThreadIndex, -1);
    EXPECT_EQ(getGameVar("cellarDoor"), 1);
    setGameVar("cellarDoor", 0);

    ASSERT_TRUE(startScriptThread("start"));
    // Runs 2, 3 and 4 see state 5 changed, state 5 unchanged, state 7 changed.
    const int32_t expectState[] = {-1, 5, 5, 7};
    const int32_t expectChanged[] = {1, 1, 0, 1};
    for (int run = 0; run < 4; ++run) {
        ASSERT_EQ(scriptThreadCount, 1);
        // The thread's timer equals the number of runs so far. The first run sees state -1 with
        // its changed flag set.
        EXPECT_EQ(scriptThreads[0].timer, run);
        scriptDemon();
    }
    EXPECT_EQ(scriptThreadCount, 0) << "the fourth run returned -1";
    // The recorder stores one 4-byte little-endian value per run at addresses the assembler
    // reports for its data labels.
    const uint8_t* seenState = img.data + script.dataAddress("seenState");
    const uint8_t* seenChanged = img.data + script.dataAddress("seenChanged");
    for (int run = 0; run < 4; ++run) {
        EXPECT_EQ(int32_t(KOT::loadU32LE(seenState + 4 * run)), expectState[run]) << run;
        EXPECT_EQ(int32_t(KOT::loadU32LE(seenChanged + 4 * run)), expectChanged[run]) << run;
    }
}

// A level left and entered again loads its lump at the same address: binding its script there
// again registers its fields in place of the old ones, so the map's field registrations and
// the binding's own list stay as the first entry left them, and its natives still resolve.
TEST_F(LevelScript, ALevelReloadedAtTheSameAddressBindsItsNativesOnce) {
    testsupport::AssembledScript script = testsupport::assembleScript(kLevel);
    ASSERT_TRUE(script.ok()) << script.error;
    testsupport::LumpBuilder lump;
    lump.add("script.scr", script.entry);
    // The counts are taken on the first entry and must hold after each rebind. unloadLump frees
    // the lump so the next load can reuse its address. Unbinding returns both counts to their
    // starting values.
    const size_t fieldsBefore = pointerHandleMap().fieldCount();
    size_t fields = 0, bound = 0;
    uint8_t* first = nullptr;
    for (int entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        uint8_t* data = loadLump("swamp1.lmp", lump);
        ASSERT_NE(data, nullptr);
        if (!first) first = data;
        ASSERT_EQ(data, first) << "the same address";
        bindLevelScriptFromLump(data);
        ASSERT_NE(currentScript, nullptr);
        if (entry == 0) {
            fields = pointerHandleMap().fieldCount();
            bound = boundLevelScriptFields();
            EXPECT_GT(fields, fieldsBefore);
        }
        EXPECT_EQ(pointerHandleMap().fieldCount(), fields);
        EXPECT_EQ(boundLevelScriptFields(), bound);
        setGameVar("cellarDoor", 0);
        EXPECT_EQ(runActionNow("preStart"), 0);
        EXPECT_EQ(getGameVar("cellarDoor"), 1);
        unloadLump(data);
    }
    bindLevelScript(nullptr, 0);
    EXPECT_EQ(pointerHandleMap().fieldCount(), fieldsBefore);
    EXPECT_EQ(boundLevelScriptFields(), 0u);
    setGameVar("cellarDoor", 0);
}

// Binding a lump without a script clears the current script, stops every thread and clears
// scriptOwnsCamera. An empty script entry and a null lump also bind nothing.
TEST_F(LevelScript, LumpWithoutScriptBindsNothing) {
    testsupport::LumpBuilder withScript, without, empty;
    withScript.add("script.scr", testsupport::assembleScript("public start\nPROC\nRETN\n").entry);
    without.add("objects.ob", {1, 2, 3, 4});
    empty.add("script.scr", {});
    bindLevelScriptFromLump(loadLump("a.lmp", withScript));
    ASSERT_NE(currentScript, nullptr);
    ASSERT_TRUE(startScriptThread("start"));
    scriptOwnsCamera = 1;
    bindLevelScriptFromLump(loadLump("b.lmp", without));
    EXPECT_EQ(currentScript, nullptr);
    EXPECT_EQ(scriptThreadCount, 0);
    EXPECT_EQ(scriptOwnsCamera, 0);
    bindLevelScriptFromLump(loadLump("c.lmp", empty));
    EXPECT_EQ(currentScript, nullptr);
    bindLevelScriptFromLump(nullptr);
    EXPECT_EQ(currentScript, nullptr);
}

// preStart sets the first-visit variable. The state of torchFlicker counts up by one on each demon
// run: 0, 1, 2.
TEST_F(LevelScript, SampleLevelScript) {
    testsupport::LumpBuilder level;
    level.add("script.scr", testsupport::sampleLevelScript());
    uint8_t* lump = loadLump(testsupport::kSampleLevelLump, level);
    ASSERT_NE(lump, nullptr);
    bindLevelScriptFromLump(lump);
    ASSERT_NE(currentScript, nullptr);

    setGameVar(testsupport::kSampleFirstVisitVar, 0);
    EXPECT_EQ(runActionNow("preStart"), 0);
    EXPECT_EQ(getGameVar(testsupport::kSampleFirstVisitVar), 1);
    ASSERT_TRUE(startScriptThread("start"));
    scriptDemon(); // "start" starts the flicker thread and ends; the thread moves into place 0
    ASSERT_EQ(scriptThreadCount, 1);
    EXPECT_STREQ(scriptThreads[0].name, "torchFlicker");
    for (int run = 0; run < 3; ++run) {
        scriptDemon();
        EXPECT_EQ(scriptThreads[0].state, run);
    }
    EXPECT_EQ(scriptThreadCount, 1);
    setGameVar(testsupport::kSampleFirstVisitVar, 0);
}

// Records the item pointer and size given to each cut-scene start.
struct CutRecorder {
    static inline std::vector<const void*> started;
    static inline std::vector<size_t> sizes;
    static void start(const void* item, size_t size) {
        started.push_back(item);
        sizes.push_back(size);
    }
};

class CutSceneStart : public LevelLumpTest {
protected:
    // Makes "castle" the current level with two living heroes, and writes res/castle.lmp
    // containing a 4-byte intro.cut.
    void SetUp() override {
        LevelLumpTest::SetUp();
        CutRecorder::started.clear();
        CutRecorder::sizes.clear();
        previous = setCutSceneStartHook(&CutRecorder::start);
        installScriptGameHooks(); // as the game's start-up: the living heroes gate a cut scene
        std::strcpy(currentLevelName, "castle");
        savedCount = playerCount;
        playerCount = 2;
        for (int i = 0; i < 2; ++i) {
            playerRecords[i].player = &heroes[i];
            playerRecords[i].hitPoints = 10.0f;
        }
        testsupport::LumpBuilder lump;
        lump.add("intro.cut", {9, 8, 7, 6});
        install->writeInstall("res/castle.lmp", lump.build());
    }
    void TearDown() override {
        scriptGameHooks = ScriptGameHooks{};
        setCutSceneStartHook(previous);
        for (auto& r : playerRecords) {
            r.player = nullptr;
            r.hitPoints = 0;
        }
        playerCount = savedCount;
        currentLevelName[0] = 0;
        LevelLumpTest::TearDown();
    }
    CutSceneStartHook previous = nullptr;
    Player heroes[2]{};
    int32_t savedCount = 1;
};

// "=intro" looks up intro.cut in the current level's lump and passes the hook that entry's
// address.
TEST_F(CutSceneStart, LoadsTheLevelLumpAndStarts) {
    EXPECT_EQ(runActionString(nullptr, "=intro"), -1);
    ASSERT_EQ(CutRecorder::started.size(), 1u);
    EXPECT_EQ(CutRecorder::started[0], requireLumpEntry("castle.lmp", "intro.cut"));
    EXPECT_EQ(CutRecorder::sizes[0], 4u) << "the hook is given the entry's size";
}

// Hit points of 0 or below count as dead. One hero at 1 is enough for the scene to start.
TEST_F(CutSceneStart, NothingWhileEveryHeroIsDead) {
    playerRecords[0].hitPoints = 0;
    playerRecords[1].hitPoints = -3;
    runActionString(nullptr, "=intro");
    EXPECT_TRUE(CutRecorder::started.empty());
    playerRecords[1].hitPoints = 1;
    runActionString(nullptr, "=intro");
    EXPECT_EQ(CutRecorder::started.size(), 1u);
}

// The sample level's script, as a level start runs it (preStart, then the thread "start"):
// the game's first entry into the level (its first-visit variable clear, as a new game leaves
// it) starts the intro; a later entry does not.
TEST_F(CutSceneStart, TheSampleLevelPlaysItsIntroOnTheGamesFirstEntryOnly) {
    // This replaces the fixture's castle.lmp with one that holds both the script and the intro.
    // The loop enters the level twice from the same lump.
    testsupport::LumpBuilder level;
    level.add("script.scr", testsupport::sampleLevelScript());
    level.add("intro.cut", {9, 8, 7, 6});
    install->writeInstall("res/castle.lmp", level.build());
    setGameVar(testsupport::kSampleFirstVisitVar, 0);
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        bindLevelScriptFromLump(requireLump("castle.lmp"));
        ASSERT_NE(currentScript, nullptr);
        runActionNow("preStart");
        ASSERT_TRUE(startScriptThread("start"));
        scriptDemon();
        // The first entry sets the first-visit variable, so the second entry starts no further
        // scene and the count stays at 1.
        EXPECT_EQ(CutRecorder::started.size(), 1u);
        EXPECT_EQ(getGameVar(testsupport::kSampleFirstVisitVar), 1);
    }
    ASSERT_EQ(CutRecorder::started.size(), 1u);
    EXPECT_EQ(CutRecorder::started[0], requireLumpEntry("castle.lmp", "intro.cut"));
    bindLevelScriptFromLump(nullptr);
    setGameVar(testsupport::kSampleFirstVisitVar, 0);
}

// Nothing starts when the item is missing from an existing level's lump, or when the current level
// has no lump.
TEST_F(CutSceneStart, NothingWithoutItsItem) {
    runActionString(nullptr, "=outro");
    std::strcpy(currentLevelName, "nolevel");
    runActionString(nullptr, "=intro");
    EXPECT_TRUE(CutRecorder::started.empty());
}

} // namespace
