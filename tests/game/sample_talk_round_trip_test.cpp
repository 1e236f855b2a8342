// A round trip in the running game on the sample installation: a level of two talking
// characters whose dialog lumps differ ("bartend.lmd", "watchmen.lmd") entered through the
// level change; the hero talks to the bartender, opens Raroriv's shop, talks to the watchman
// (the bartender's dialog lump is unloaded from under the shop's lumps), goes to another level
// and comes back. Handle registrations must go with the memory that holds them and no other:
// the shop's and the level's textures still resolve as the draw code resolves them, and on the
// way back the handle map and the device's handle table stand where they stood on the first
// entry. And in one level the speakers swapped back and forth, the shop opened between: each
// swap leaves the loaded lumps, the field registrations and the sound registry (each dialog
// lump carries a spoken sample) as the first swap left them.
#include "audio/sound_hooks.h"
#include "audio/sound_registry.h"
#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/shop.h"
#include "game/play_loop.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "objects/name_table.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/pointer_handle_map.h"
#include "render/image_binding.h"
#include "render/tex_image.h"
#include "script/script_threads.h"
#include "story/conversation.h"
#include "tests/game/sample_play_fixture.h"
#include "tests/support/level_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/replay/replay.h"
#include "tests/support/sample_script.h"
#include "tests/support/script_assembler.h"
#include "tests/support/tex_builder.h"
#include "tests/support/wave_item_builder.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kLevel = "parlour";
constexpr const char* kOtherLevel = "porch";

// The parlour's script: each character's "dialogScript" opens its conversation, an entry of
// the level lump, with the character of that call name.
struct Talk {
    const char* thread;
    const char* speaker;
    const char* item;
};
constexpr Talk kTalks[] = {{"talkGorm", "Gorm", "gorm.dlg"}, {"talkTam", "Tam", "tam.dlg"}};

std::vector<uint8_t> parlourScript() {
    std::string source = "    native startDialog\n";
    for (const Talk& t : kTalks) {
        const std::string thread = t.thread;
        source += "    string " + thread + "Speaker \"" + t.speaker + "\"\n    string " + thread + "Item \"" + t.item +
                  "\"\n    public " + thread + "\n    PROC\n    PUSH.C 0\n    PUSH.C " + thread + "Item\n    PUSH.C " +
                  thread + "Speaker\n    PUSH.C 12\n    SYSREQ.C startDialog\n    STACK 16\n    CONST.pri -1\n    RETN\n";
    }
    const testsupport::AssembledScript script = testsupport::assembleScript(source);
    EXPECT_TRUE(script.ok()) << script.error;
    return script.entry;
}

// Both characters face west, the hero's start between them.
constexpr float kBartenderX = 200, kBartenderY = 0, kWatchmanX = 200, kWatchmanY = 300;

std::vector<uint8_t> parlourObjects() {
    using testsupport::replay::placed;
    testsupport::ObjectBlockBuilder b;
    b.record(placed("Player1", 0, 150, 0, {"default=1"}))
        .record(placed("Bartender", kBartenderX, kBartenderY, -32768,
                       {"dialogName=Gorm", "dialogScript=talkGorm", "callName=Gorm"}))
        .record(placed("NPCGuard1", kWatchmanX, kWatchmanY, -32768,
                       {"dialogName=Tam", "dialogScript=talkTam", "callName=Tam"}));
    return b.build();
}

// A dialog lump: a few textures and a spoken sample of its own, so that it holds field
// registrations and a sound registry row that must leave with it and none of its neighbours'.
std::vector<uint8_t> dialogLump(uint32_t colour, const char* sample, double hertz) {
    testsupport::LumpBuilder lump;
    lump.add("portrait.tex", testsupport::solidTexImage(16, 16, colour))
        .add("seal.tex", testsupport::patternTexImage(8, 8))
        .add(sample, testsupport::toneWaveItem(hertz, 22050, 0.25));
    return lump.build();
}
constexpr const char* kBartenderSample = "gorm_greet.vag";
constexpr const char* kWatchmanSample = "tam_greet.vag";

class SampleTalkRoundTrip : public SamplePlayTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SamplePlayTest::SetUp());
        // The lumps' samples are registered as the game's sound start-up has them registered,
        // in a registry as empty as a new game's.
        soundRegistry.count = 0;
        installSoundHooks();
        // The conversation and the script threads run as the game's start-up adds them.
        addDemon(dialogDemon, 110, "Dialog Demon");
        addDemon(scriptDemon, 125, "Script Demon");

        install->writeInstall(std::string("res/") + kLevel + ".gob",
                              testsupport::levelGob(kLevel, testsupport::smallWorld(),
                                                    {{"objects.ob", parlourObjects()},
                                                     {"script.scr", parlourScript()},
                                                     {"gorm.dlg", testsupport::sampleBartenderDialog()},
                                                     {"tam.dlg", testsupport::sampleBartenderDialog()},
                                                     {"floor.tex", testsupport::solidTexImage(32, 32, 0xFF406080u)},
                                                     {"rug.tex", testsupport::patternTexImage(16, 16)}}));
        install->writeInstall(std::string("res/") + kOtherLevel + ".gob",
                              testsupport::levelGob(kOtherLevel, testsupport::smallWorld()));
        install->writeInstall("res/bartend.lmd", dialogLump(0xFF2040A0u, kBartenderSample, 440));
        install->writeInstall("res/watchmen.lmd", dialogLump(0xFF80A040u, kWatchmanSample, 660));
    }
    void TearDown() override {
        if (shopRunning) closeShop();
        resetConversation();
        removeDemon(scriptDemon);
        removeDemon(dialogDemon);
        SamplePlayTest::TearDown();
        soundRegistry.count = 0; // no row left naming the lumps gone
    }

    void playFrames(int n) {
        for (int i = 0; i < n; ++i) playFrame();
    }
    void enter(const char* level) {
        std::snprintf(nextLevelName, kLevelNameBytes, "%s", level);
        playFrame();
        ASSERT_STREQ(currentLevelName, level);
        ASSERT_NE(playerRecords[0].player, nullptr);
        playFrames(10);
    }

    static GameObject* named(const char* name) {
        GameObject* found[1] = {};
        return findObjectsByName(name, found, 1) == 1 ? found[0] : nullptr;
    }

    // The hero walks up to the character and presses the action button; the conversation runs
    // until its one line offers its answer, which Return gives.
    void talkTo(const char* name) {
        GameObject* speaker = named(name);
        ASSERT_NE(speaker, nullptr) << name;
        Player* hero = playerRecords[0].player;
        hero->position = Vec3{speaker->position.x - 30, speaker->position.y, speaker->position.z};
        hero->heading = 0;
        relinkInGrid(hero);
        PadState pad{};
        pad.pressed = padActionMasks[0][ActAction];
        ASSERT_NE(pad.pressed, 0u);
        hero->updateInteraction(pad);
        int frames = 0;
        while (!(activeConversation && conversation.choicesDrawn) && frames < 300) {
            playFrame();
            ++frames;
        }
        ASSERT_TRUE(activeConversation != nullptr) << name << " talks";
        ASSERT_NE(findLoadedLump(conversation.dialogLumpName), nullptr) << name << "'s dialog lump";
        pushKey(SDL_SCANCODE_RETURN, true);
        playFrame();
        pushKey(SDL_SCANCODE_RETURN, false);
        for (frames = 0; activeConversation && frames < 60; ++frames) playFrame();
        ASSERT_EQ(activeConversation, nullptr) << "the answer ends " << name << "'s talk";
        playFrames(5);
    }

    // Every texture of the lump resolves as the draw code resolves it: its device object.
    static void expectTexturesResolve(const char* lumpName) {
        SCOPED_TRACE(lumpName);
        uint8_t* lump = findLoadedLump(lumpName);
        ASSERT_NE(lump, nullptr);
        int textures = 0;
        for (int32_t n = 0;; ++n) {
            const LumpEntry e = findLumpEntryByExt(lump, "tex", n);
            if (!e) break;
            const uint8_t* image = e.data();
            if (!(texFlags(image) & kTexHasTexture)) continue;
            ++textures;
            EXPECT_NE(imageTextureObject(image), nullptr) << "texture " << n;
        }
        EXPECT_GT(textures, 0);
    }

    static int32_t rowOf(const char* lumpName) {
        const LoadedLump* row = findLoadedLumpRow(findLoadedLump(lumpName));
        return row ? int32_t(row - loadedLumps.rows) : -1;
    }

    struct Counts {
        size_t entries, fields;
        int32_t freeDeviceHandles;
    };
    static Counts counts() {
        return {pointerHandleMap().size(), pointerHandleMap().fieldCount(), gDevice->handles.count};
    }

    // The sound registry's rows named `sample`, and whether each one's sample lies inside the
    // loaded lump `lumpName`.
    struct SampleRows {
        int rows = 0, insideLump = 0;
    };
    static SampleRows sampleRows(const char* sample, const char* lumpName) {
        SampleRows found;
        const LoadedLump* lump = findLoadedLumpRow(findLoadedLump(lumpName));
        for (int32_t i = 0; i < soundRegistry.count; ++i) {
            if (strcasecmp(soundRegistry.rows[i].name, sample) != 0) continue;
            ++found.rows;
            const uint8_t* item = soundRegistry.rows[i].item;
            if (lump && item >= lump->data && item < lump->data + lump->keptSize) ++found.insideLump;
        }
        return found;
    }

    // What a speaker swap must leave as the one before it left it.
    struct Standing {
        int32_t lumpRows, soundRows;
        size_t fields;
        bool operator==(const Standing&) const = default;
    };
    static Standing standing() {
        return {loadedLumps.count, soundRegistry.count, pointerHandleMap().fieldCount()};
    }
};

TEST_F(SampleTalkRoundTrip, TheShopsAndTheLevelsTexturesAndTheCountsSurviveTheDialogLumpSwap) {
    setUpPlay();
    ASSERT_NO_FATAL_FAILURE(enter(kLevel));
    ASSERT_NO_FATAL_FAILURE(expectTexturesResolve("parlour.lmp"));
    const Counts first = counts();

    ASSERT_NO_FATAL_FAILURE(talkTo("Gorm"));
    ASSERT_NE(findLoadedLump("bartend.lmd"), nullptr);
    openShop();
    playFrames(30);
    closeShop();
    playFrames(5);
    // The bartender's dialog lump lies under the shop's lumps.
    ASSERT_GE(rowOf("bartend.lmd"), 0);
    ASSERT_GT(rowOf("raroriv.lmp"), rowOf("bartend.lmd"));
    ASSERT_GT(rowOf("shop.lmp"), rowOf("bartend.lmd"));

    ASSERT_NO_FATAL_FAILURE(talkTo("Tam"));
    EXPECT_EQ(findLoadedLump("bartend.lmd"), nullptr) << "unloaded for the watchman's";
    for (const char* lump : {"raroriv.lmp", "shop.lmp", "inventry.lmp", "parlour.lmp", "watchmen.lmd"})
        expectTexturesResolve(lump);

    ASSERT_NO_FATAL_FAILURE(enter(kOtherLevel));
    ASSERT_NO_FATAL_FAILURE(enter(kLevel));
    const Counts back = counts();
    EXPECT_EQ(back.entries, first.entries);
    EXPECT_EQ(back.fields, first.fields);
    EXPECT_EQ(back.freeDeviceHandles, first.freeDeviceHandles) << "no device object left over";
    expectTexturesResolve("parlour.lmp");
    openShop();
    playFrames(5);
    for (const char* lump : {"raroriv.lmp", "shop.lmp", "inventry.lmp"}) expectTexturesResolve(lump);
    closeShop();
}

// In one level the hero talks to the bartender, the watchman, the bartender and the watchman
// again, with the shop opened and closed before each talk: each talk swaps the dialog lumps
// (the one loaded goes, from under the shop's lumps, and the other is read once). After every
// swap the loaded lumps, the field registrations and the sound registry hold as many rows as
// after the first one: the speaker's own sample registered once, from his lump, and the other
// speaker's sample gone with its lump.
TEST_F(SampleTalkRoundTrip, SpeakerSwapsInOneLevelLeaveTheLumpsFieldsAndSamplesAsTheFirstSwapLeftThem) {
    setUpPlay();
    ASSERT_NO_FATAL_FAILURE(enter(kLevel));
    struct Speaker {
        const char* name;
        const char* lump;
        const char* sample;
    };
    const Speaker gorm{"Gorm", "bartend.lmd", kBartenderSample}, tam{"Tam", "watchmen.lmd", kWatchmanSample};
    std::optional<Standing> afterFirstSwap;
    const Speaker* previous = nullptr;
    for (const Speaker* s : {&gorm, &tam, &gorm, &tam}) {
        const std::string step = std::string("talking to ") + s->name + (previous ? " after " : "") +
                                 (previous ? previous->name : "");
        SCOPED_TRACE(step);
        openShop();
        playFrames(30);
        closeShop();
        playFrames(5);
        ASSERT_NO_FATAL_FAILURE(talkTo(s->name));
        ASSERT_NE(findLoadedLump(s->lump), nullptr);
        int rowsOfLump = 0;
        for (int32_t i = 0; i < loadedLumps.count; ++i)
            rowsOfLump += strcasecmp(loadedLumps.rows[i].name, s->lump) == 0 ? 1 : 0;
        EXPECT_EQ(rowsOfLump, 1) << s->lump << " read once";
        const SampleRows own = sampleRows(s->sample, s->lump);
        EXPECT_EQ(own.rows, 1) << s->sample << " registered once";
        EXPECT_EQ(own.insideLump, 1) << s->sample << " played from " << s->lump;
        // The lump's sample finds its row as a clip that plays it finds it.
        const LumpEntry entry = findLumpEntry(findLoadedLump(s->lump), s->sample);
        ASSERT_TRUE(entry) << s->sample << " in " << s->lump;
        EXPECT_GE(soundSampleIndex(entry.data()), 0) << s->sample << " has no registry row of its own";
        expectTexturesResolve(s->lump);
        if (previous) {
            EXPECT_EQ(findLoadedLump(previous->lump), nullptr) << previous->lump << " unloaded";
            EXPECT_EQ(sampleRows(previous->sample, previous->lump).rows, 0)
                << previous->sample << " left with its lump";
            if (!afterFirstSwap) {
                afterFirstSwap = standing();
            } else {
                const Standing now = standing();
                EXPECT_EQ(now.lumpRows, afterFirstSwap->lumpRows) << "loaded lump rows";
                EXPECT_EQ(now.soundRows, afterFirstSwap->soundRows) << "sound registry rows";
                EXPECT_EQ(now.fields, afterFirstSwap->fields) << "field registrations";
            }
        }
        previous = s;
    }
    for (const char* lump : {"raroriv.lmp", "shop.lmp", "inventry.lmp", "parlour.lmp"}) expectTexturesResolve(lump);
}

} // namespace
