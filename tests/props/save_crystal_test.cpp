// The save crystal: its prompt and refusals, the revival of a dead partner, use in and out of
// the tutorial, lighting up after a save (the burst, the bobbing light, the open book), its
// drawing, and its saved state.
#include "prop_fixture.h"

#include "anim/anim_clip.h"
#include "engine/text_table.h"
#include "save/load_save_task.h"
#include "props/trigger.h"
#include "objects/object_factory.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "props/prop.h"
#include "props/save_crystal.h"
#include "render/view.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/scene_light.h"
#include "script/game_vars.h"
#include "script/conversation.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/level_builder.h"

#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Names handed to the map-icon hook, one per call. It lives at file scope so the captureless
// lambda installed in SetUp can reach it, and SetUp clears it for each test.
std::vector<std::string> icons;
// Each showInfoBox call is kept as its key, a space and its frame count. For example, a key
// SaveInactive shown for 60 frames becomes "SaveInactive 60".
std::vector<std::string> infoTexts;

// Copies 16-bit units up to the first zero, so the buffer must be zero-terminated. A buffer whose
// first unit is 0 gives an empty string.
std::u16string textOf(const uint16_t* text) {
    std::u16string s;
    for (; *text; ++text)
        s += char16_t(*text);
    return s;
}

class SaveCrystalTest : public PropTest {
  protected:
    // Writes the lumps the crystal and its save effect load, and installs hooks that record icons
    // and info boxes. It then resets every global the crystal reads: the load-save task, the
    // combat lock, the interaction mutex, the glow sprites, the level name, the player count and
    // the records. The hooks must be in place before any crystal is created, because creation
    // already reports the map icon.
    void SetUp() override {
        PropTest::SetUp();
        floor(-1000, -1000, 1000, 1000, 0);
        ASSERT_TRUE(loadWorld());
        LumpBuilder crystal;
        crystal.add("book.vif", skinnedBoxModel().build());
        for (const auto& [name, bytes] : plainLumpEntries({"book.tex"}))
            crystal.add(name, bytes);
        AnmCueDesc open;
        open.length = 40;
        // The book's open cue runs 40 long. The restore test expects a lit crystal's book
        // animation to stand at 40, the end of this cue.
        crystal.add("bookopen.anm", buildAnmCue(open));
        writeLump("crystal.lmp", crystal);
        LumpBuilder fx;
        fx.add("game_lvl_save.anm", buildAnmCue(AnmCueDesc{}));
        for (const auto& [name, bytes] : plainLumpEntries({"halo2.tex"}))
            fx.add(name, bytes);
        writeLump("fx.lmp", fx);
        icons.clear();
        infoTexts.clear();
        mapIconHook = [](const Vec3*, int32_t, const char* name, const char*, const char*,
                         const char*, const char*) { icons.push_back(name); };
        PlayerFrontEndHooks hooks{};
        hooks.showInfoBox = [](const char* key, int frames) {
            infoTexts.push_back(std::string(key) + " " + std::to_string(frames));
        };
        // The previous hooks are kept so TearDown can put them back.
        savedHooks = setPlayerFrontEndHooks(hooks);
        resetLoadSaveTask();
        combatLockFrames = 0;
        interactionMutex = 0;
        glowSpriteCount = 0;
        std::strcpy(currentLevelName, "town");
        playerCount = 1;
        // Fresh records each test, so a hero or hit points from an earlier test cannot leak in.
        for (PlayerRecord& r : playerRecords)
            r = PlayerRecord{};
    }
    void TearDown() override {
        // Only the record pointers are cleared here. Along with the hooks, the load-save task and
        // the level name, this returns the globals to what SetUp expects.
        for (PlayerRecord& r : playerRecords)
            r.player = nullptr;
        playerCount = 1;
        mapIconHook = nullptr;
        setPlayerFrontEndHooks(savedHooks);
        resetLoadSaveTask();
        currentLevelName[0] = 0;
        PropTest::TearDown();
    }

    // The entries of a plain lump, by name.
    static std::vector<std::pair<std::string, std::vector<uint8_t>>>
    plainLumpEntries(const std::vector<std::string>& names) {
        // Each named entry gets 64 zero bytes. No test here reads the texture contents, only that
        // the entries exist.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
        for (const std::string& n : names)
            out.push_back({n, std::vector<uint8_t>(64, 0)});
        return out;
    }

    // Creates the crystal through the class-name factory with heading 0x2000, which the first test
    // checks. params is either null or a null-terminated list of "key=value" strings, as in the
    // tutorial test.
    SaveCrystal* crystalAt(const Vec3& p, ObjectParams params = nullptr) {
        return static_cast<SaveCrystal*>(
            createObjectByClass("SaveCrystal", p, int16_t(0x2000), params));
    }
    Player* heroAt(int index, const Vec3& p, float hitPoints) {
        // A level-4 archer: 48 points at most (the construction recomputes the maximum).
        playerRecords[index].heroClass = 0;
        playerRecords[index].earnedLevel = 4;
        // The player pointer, hit points and count are set after construction, so the hitPoints
        // argument is the final value. That holds even when it is 0 for a dead partner.
        Player* hero = createPooledObject<Player>(&p, int16_t(0), index);
        playerRecords[index].player = hero;
        playerRecords[index].hitPoints = hitPoints;
        // playerCount only grows: a hero at index 1 with the count at 1 raises it to 2, so the
        // crystal sees two players.
        if (playerCount < index + 1) playerCount = index + 1;
        return hero;
    }

    PlayerFrontEndHooks savedHooks{};
    // One prompt buffer is reused across calls, so a test must zero it to tell whether a call
    // wrote anything.
    uint16_t prompt[kInteractPromptUnits] = {};
};

// A new crystal is dark: light radius 0, not linked into the light grid and not scheduled. It has
// registered exactly one map icon and its single animation channel stands at time 0.
TEST_F(SaveCrystalTest, ACrystalStartsDarkUsableAndOnTheMap) {
    SaveCrystal* c = crystalAt(v3(10, 20, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flags & 0x44u, 0x44u);
    EXPECT_EQ(c->drawRadius, 36);
    EXPECT_EQ(c->heading, 0x2000);
    EXPECT_EQ(c->light.gridLink, nullptr);
    EXPECT_EQ(c->light.colour[2], 300);
    EXPECT_EQ(c->light.colour[3], -16);
    EXPECT_EQ(c->light.radius, 0.0f);
    EXPECT_FALSE(isScheduled(c));
    EXPECT_EQ(icons, std::vector<std::string>{"crystal"});
    ASSERT_EQ(c->animation.count, 1);
    EXPECT_EQ(c->animation.channels[0].time, 0.0f);
}

// Refusals come in two forms. While a save runs, the prompt returns 0 without writing. Under the
// combat lock, it returns 0 and shows an info box. Use does nothing while a load runs or
// interactionMutex is held.
TEST_F(SaveCrystalTest, ThePromptIsRefusedWhileSavingRunsOrIsNotAllowed) {
    SaveCrystal* c = crystalAt(v3(0, 0, 0));
    heroAt(0, v3(30, 0, 0), 20.0f);
    EXPECT_EQ(c->interactPrompt(prompt, 0), 1);
    EXPECT_EQ(textOf(prompt), std::u16string(lookupText("SaveGame")));
    loadSaveState = kLoadSaveSave;
    // Cleared so the check below proves the refused call wrote nothing. Otherwise the SaveGame
    // text from the first call would still be there.
    prompt[0] = 0;
    EXPECT_EQ(c->interactPrompt(prompt, 0), 0);
    EXPECT_EQ(prompt[0], 0);
    loadSaveState = kLoadSaveIdle;
    // The combat lock of a boss fight: the info band explains.
    combatLockFrames = 120;
    EXPECT_EQ(c->interactPrompt(prompt, 0), 0);
    // Only one entry is recorded, so the earlier refusal while saving showed no info box.
    EXPECT_EQ(infoTexts, std::vector<std::string>{"SaveInactive 60"});
    // Nor does use do anything while saving runs or something holds the interaction.
    combatLockFrames = 0;
    loadSaveState = kLoadSaveLoad;
    c->interact(0);
    EXPECT_EQ(c->saveRequested, 0);
    loadSaveState = kLoadSaveIdle;
    interactionMutex = 1;
    c->interact(0);
    EXPECT_EQ(c->saveRequested, 0);
    // With the mutex held, no save is requested and the load-save state stays idle.
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
}

// The partner lies dead far from the crystal, at (-500, -500), flagged NotAlive. Hero 0's prompt
// replaces record 1's object with a new player near the crystal at half its maximum hit points.
TEST_F(SaveCrystalTest, ADeadPartnerComesBackBesideTheCrystalAtThePrompt) {
    SaveCrystal* c = crystalAt(v3(200, 200, 0));
    heroAt(0, v3(230, 200, 0), 20.0f);
    Player* dead = heroAt(1, v3(-500, -500, 0), 0.0f);
    dead->flags |= NotAlive;
    ASSERT_EQ(c->interactPrompt(prompt, 0), 1);
    Player* back = playerRecords[1].player;
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, dead); // the old object is gone; a new one stands by the crystal
    EXPECT_EQ(back->playerIndex, 1);
    // Half the maximum: for the level-4 archer's maximum of at most 48, that is at most 24, and it
    // must still be above zero.
    EXPECT_EQ(playerRecords[1].hitPoints, playerRecords[1].maxHitPoints / 2);
    EXPECT_GT(playerRecords[1].hitPoints, 0.0f);
    EXPECT_EQ(back->spawnGrace, 77); // the heal shimmer hides it at first
    // Both axes lie within 100 of the crystal at (200, 200), where the old body lay 700 away on
    // each axis.
    EXPECT_LT(std::abs(back->position.x - 200.0f), 100.0f);
    EXPECT_LT(std::abs(back->position.y - 200.0f), 100.0f);
    // Living partners are left alone.
    c->interactPrompt(prompt, 0);
    EXPECT_EQ(playerRecords[1].player, back);
}

TEST_F(SaveCrystalTest, ADeadHeroAtTheCrystalIsNotRevivedByItsOwnPrompt) {
    // Its own prompt runs within its update: the hero object stays as it is.
    SaveCrystal* c = crystalAt(v3(200, 200, 0));
    // Hero 0 is elsewhere. Hero 1, at zero hit points, stands beside the crystal and asks its own
    // prompt with index 1.
    heroAt(0, v3(-500, -500, 0), 20.0f);
    Player* self = heroAt(1, v3(230, 200, 0), 0.0f);
    EXPECT_EQ(c->interactPrompt(prompt, 1), 1);
    EXPECT_EQ(playerRecords[1].player, self);
    EXPECT_EQ(playerRecords[1].hitPoints, 0.0f);
    EXPECT_EQ(self->playerIndex, 1);
}

TEST_F(SaveCrystalTest, WithoutAFreeBlockNothingChanges) {
    SaveCrystal* c = crystalAt(v3(200, 200, 0));
    heroAt(0, v3(230, 200, 0), 20.0f);
    Player* dead = heroAt(1, v3(-500, -500, 0), 0.0f);
    // Drains every free pool block of sizes 1536 and 2048; allocPooledObject returns null when
    // none is left. The replacement player then cannot be built, and the prompt still returns 1
    // with the records unchanged.
    std::vector<void*> taken;
    for (int size : {1536, 2048})
        while (void* block = allocPooledObject(size))
            taken.push_back(block);
    EXPECT_EQ(c->interactPrompt(prompt, 0), 1);
    EXPECT_EQ(playerRecords[1].player, dead);
    EXPECT_EQ(playerRecords[1].hitPoints, 0.0f);
    // The blocks go back to the pool before the single-player case, which must not be refused only
    // because of a full pool.
    for (void* block : taken)
        freePooledObject(block);
    // One player: nothing to revive.
    playerCount = 1;
    playerRecords[1].player = nullptr;
    delete dead;
    c->interactPrompt(prompt, 0);
    EXPECT_EQ(playerRecords[1].player, nullptr);
}

TEST_F(SaveCrystalTest, InTheTutorialUseFiresTheActionsAndSwitchesTheCrystalOff) {
    // A null-terminated parameter list. Its action names the game variable the tutorial use sets.
    static const char* const params[] = {"action=#orbDestroyed", nullptr};
    setGameVar("orbDestroyed", 0);
    // The level name "tutor" selects the tutorial branch of interact.
    std::strcpy(currentLevelName, "tutor");
    SaveCrystal* c = crystalAt(v3(0, 0, 0), params);
    c->interact(0);
    EXPECT_EQ(getGameVar("orbDestroyed"), 1);
    // Use fires the action (orbDestroyed becomes 1) and clears Usable. No save is requested, and
    // the effect counter starts at 1 with the crystal scheduled.
    EXPECT_EQ(c->flags & Usable, 0u);
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(c->saveRequested, 0);
    EXPECT_EQ(c->effectCounter, 1);
    EXPECT_TRUE(isScheduled(c));
}

TEST_F(SaveCrystalTest, UseRequestsASaveAndEveryUpdatedCrystalLightsAfterIt) {
    SaveCrystal* used = crystalAt(v3(0, 0, 0));
    SaveCrystal* other = crystalAt(v3(100, 0, 0));
    // Player 1 uses it: the load-save task enters the save state with player 1 as requester. The
    // crystal marks its own request, links its light and schedules itself.
    used->interact(1);
    EXPECT_EQ(loadSaveState, kLoadSaveSave);
    EXPECT_EQ(requestingPlayer, 1);
    EXPECT_EQ(used->saveRequested, 1);
    EXPECT_NE(used->light.gridLink, nullptr);
    EXPECT_TRUE(isScheduled(used));
    // While the save runs the crystal stays dark.
    used->update();
    EXPECT_EQ(used->litCounter, 0);
    EXPECT_EQ(used->saveRequested, 1);
    // Written.
    lastSaveSucceeded = 1;
    loadSaveState = kLoadSaveIdle;
    // The emitter count is taken first so only this update's burst is measured.
    const int32_t liveBefore = saveCrystalEmitter.liveCount;
    // The save ended well, so each updated crystal lights; litCounter is 2 on both after one
    // update. Only the used one runs the burst, with an effect counter of 2 against 0 for the
    // other.
    used->update();
    other->update();
    EXPECT_EQ(used->litCounter, 2);
    EXPECT_EQ(other->litCounter, 2);
    EXPECT_EQ(used->effectCounter, 2);
    EXPECT_EQ(other->effectCounter, 0);
    // The burst size is 455 scaled by (1 - counter/215) at counter 2: 455 × 213/215 ≈ 450.77,
    // truncated to 450.
    EXPECT_EQ(saveCrystalEmitter.liveCount - liveBefore, int32_t((1.0f - 2.0f / 215.0f) * 455.0f));
    // Counter 2 plus 213 more updates gives 215, the same 215 as in the burst formula, and the
    // effect counter is back at 0.
    for (int i = 0; i < 213; ++i)
        used->update();
    EXPECT_EQ(used->effectCounter, 0);
    // The light settles near 120, within 116 to 124. inverseRadius2 is kept as 1/r², so its
    // product with r² is 1.
    EXPECT_GE(used->light.radius, 116.0f);
    EXPECT_LE(used->light.radius, 124.0f);
    EXPECT_NEAR(used->light.inverseRadius2 * used->light.radius * used->light.radius, 1.0f, 1e-5f);
    // The bob settles near an amplitude of 3 and an offset of 6, and the book animation has
    // started moving.
    EXPECT_NEAR(used->bobAmplitude, 3.0f, 0.11f);
    EXPECT_NEAR(used->bobOffset, 6.0f, 0.21f);
    EXPECT_GT(used->animation.channels[0].time, 0.0f);
    // The flag cleared by the next request: a request that ended clears the crystal's own.
    lastSaveSucceeded = 0;
    // A request is forced on while the state is idle and lastSaveSucceeded is 0. One update treats
    // it as finished and clears the crystal's flag.
    used->saveRequested = 1;
    used->update();
    EXPECT_EQ(used->saveRequested, 0);
}

TEST_F(SaveCrystalTest, DrawingBobsTheBookAndGlowsWhileLit) {
    // The scene ambient is set to fixed values so the draw runs with a known base light.
    sceneLight.baseAmbient[0] = 20;
    sceneLight.baseAmbient[1] = 40;
    sceneLight.baseAmbient[2] = 60;
    sceneLight.baseAmbient[3] = 7;
    const Matrix44 kept = viewProjection;
    // With an identity view-projection, lastModelMatrix holds the model's world placement
    // directly.
    viewProjection = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    SaveCrystal* c = crystalAt(v3(0, 0, 0));
    drawLog->clear();
    // Unlit, it draws the skinned book and its shadow once each, and no glow sprite.
    c->draw();
    EXPECT_EQ(drawLog->skinnedDraws(), 1);
    EXPECT_EQ(drawLog->shadowDraws(), 1);
    EXPECT_EQ(glowSpriteCount, 0);
    // Any litCounter above 0 adds one glow sprite per draw; 40 is the value used here.
    c->litCounter = 40;
    c->draw();
    ASSERT_EQ(glowSpriteCount, 1);
    EXPECT_EQ(glowSprites[0].flags, 2);
    EXPECT_EQ(glowSprites[0].red, 100);
    EXPECT_EQ(glowSprites[0].blue, 188);
    EXPECT_EQ(glowSprites[0].alpha, 64);
    // The size is 17000 plus a 3000 swing by the cosine of angle 8 × 512 = 4096, all scaled by
    // 1.2.
    EXPECT_FLOAT_EQ(glowSprites[0].size,
                    (3000.0f * cosAngle16(Angle16(8 * 512)) + 17000.0f) * 1.2f);
    // The book bobs 6 below the glow (under an identity view-projection the model's placement
    // is its world-view-projection).
    EXPECT_FLOAT_EQ(lastModelMatrix.m[3][2], glowSprites[0].z - 6.0f);
    viewProjection = kept;
}

TEST_F(SaveCrystalTest, ALitCrystalIsRestoredLitWithItsBookOpen) {
    // Three crystals cover three cases: lit with counter 77, dark but with a save requested, and
    // fully dark. Each state packs into exactly 4 bytes.
    SaveCrystal* lit = crystalAt(v3(0, 0, 0));
    lit->litCounter = 77;
    SaveCrystal* pending = crystalAt(v3(100, 0, 0));
    pending->saveRequested = 1;
    SaveCrystal* dark = crystalAt(v3(200, 0, 0));
    uint8_t state[3][4];
    EXPECT_EQ(lit->saveState(state[0]), 4);
    EXPECT_EQ(pending->saveState(state[1]), 4);
    EXPECT_EQ(dark->saveState(state[2]), 4);
    // Each state is restored into a fresh crystal. A lit counter comes back as saved, and a
    // pending request comes back lit at counter 1. Either lit case relinks the light, schedules
    // the crystal and sets the book open at 40, while the dark one stays at 0 and unscheduled.
    for (int i = 0; i < 3; ++i) {
        SaveCrystal* again = crystalAt(v3(300.0f + 50.0f * float(i), 0, 0));
        EXPECT_EQ(again->restoreState(state[i], 4), 4);
        const bool isLit = i < 2;
        EXPECT_EQ(again->litCounter, i == 0 ? 77 : i == 1 ? 1 : 0);
        EXPECT_EQ(again->light.gridLink != nullptr, isLit);
        EXPECT_EQ(isScheduled(again), isLit);
        EXPECT_EQ(again->animation.channels[0].time, isLit ? 40.0f : 0.0f);
    }
}

} // namespace
