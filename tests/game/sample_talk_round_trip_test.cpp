// A round trip in the running game on the sample installation: a level of two talking
// characters whose dialog lumps differ ("bartend.lmd", "watchmen.lmd") entered through the
// level change; the hero talks to the bartender, opens Raroriv's shop, talks to the watchman
// (the bartender's dialog lump is unloaded from under the shop's lumps), goes to another level
// and comes back. Handle registrations must go with the memory that holds them and no other:
// the shop's and the level's textures still resolve as the draw code resolves them, and on the
// way back the handle map and the device's handle table stand where they stood on the first
// entry.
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

#include <gtest/gtest.h>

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

// A dialog lump: a few textures of its own, so that it holds registrations that must leave
// with it and none of its neighbours'.
std::vector<uint8_t> dialogLump(uint32_t colour) {
    testsupport::LumpBuilder lump;
    lump.add("portrait.tex", testsupport::solidTexImage(16, 16, colour))
        .add("seal.tex", testsupport::patternTexImage(8, 8));
    return lump.build();
}

class SampleTalkRoundTrip : public SamplePlayTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SamplePlayTest::SetUp());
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
        install->writeInstall("res/bartend.lmd", dialogLump(0xFF2040A0u));
        install->writeInstall("res/watchmen.lmd", dialogLump(0xFF80A040u));
    }
    void TearDown() override {
        if (shopRunning) closeShop();
        resetConversation();
        removeDemon(scriptDemon);
        removeDemon(dialogDemon);
        SamplePlayTest::TearDown();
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

} // namespace
