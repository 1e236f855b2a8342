// Conversations over builder dialog items on the fake stream channels: the text and chain of a
// node, the voice and the talking clips, the pad's choices, the window, damaged items and the
// ends (accept, level change).
#include "tests/story/story_fixture.h"
#include "tests/script/script_fixture.h"

#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "audio/clip_index.h"
#include "audio/direct_sound.h"
#include "audio/sound_hooks.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "input/pad_state.h"
#include "render/draw_list.h"
#include "script/action_signals.h"
#include "script/conversation.h"
#include "script/game_vars.h"
#include "script/native_table.h"
#include "story/conversation.h"
#include "story/dialog_item.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/dialog_index_builder.h"
#include "tests/support/dialog_item_builder.h"
#include "tests/support/font_builder.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/uni_builder.h"
#include "tests/support/wave_item_builder.h"
#include "port/pointer_handle_map.h"

#include <fstream>
#include <string>

namespace {

using testsupport::autolink;
using testsupport::DialogChoiceDesc;
using testsupport::DialogNodeDesc;

class Conversations : public StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        // An 8 MiB lump install holds the fonts, and later the level and dialog lumps.
        install = std::make_unique<testsupport::LumpInstall>(8 << 20);
        testsupport::LumpBuilder fonts;
        testsupport::addSampleFonts(fonts);
        install->writeLump("font.lmp", fonts);
        // long is 168 units, over the 160 units after which the next text moves to a new line.
        texts = testsupport::UniBuilder()
                    .add("hello", "Hello there")
                    .add("second", "Second line")
                    .add("third", "Third line")
                    .add("yes", "Yes")
                    .add("no", "No")
                    .add("maybe", "Maybe")
                    .add("tall", "Word")
                    .add("long", std::string(168, 'a'))
                    .add("Affirmation", "Farewell")
                    .add("dialogMore", "More")
                    .build();
        insertTexts(texts.data(), int32_t(texts.size()));
        // The three voices are zero-filled, 720, 1440 and 21600 bytes long.
        voices.add("v_hello", std::vector<uint8_t>(720, 0))
            .add("v_second", std::vector<uint8_t>(1440, 0))
            .add("v_third", std::vector<uint8_t>(21600, 0));
        useIndex();
        testsupport::AnmCueDesc desc;
        desc.length = 60;
        idle = testsupport::buildAnmCue(desc);
        // The speaker plays the 60-frame idle clip. Later tests expect it as the last clip on the
        // stack after talking clips are queued.
        speaker = createPooledObject<Creature>(&kSpeakerAt, int16_t(0), nullptr, int16_t(10), nullptr);
        pushAnimationInstant(speaker->anim, idle.data(), kAnimLoop);
        showDialog = 0;
        activePlayer = 0;
        padStates[0] = PadState{};
        // press() sends 0x1000, one of this mask's bits, and the pause test uses the full 0x1008.
        menuAcceptMask = 0x1008;
        menuAcceptGlyph = 126;
        installTextItemHooks();
        // The stream has buffered the held voice: it is let go on the first frame.
        fake->driverStatus = 60000;
        setGameVar("SLEY_Toggle", 0);
        setGameVar("SLEY_MetOnce", 0);
    }
    void TearDown() override {
        // An open conversation is ended before the reset so its own end path runs.
        if (activeConversation) endConversation();
        resetConversation();
        resetDrawList();
        removeTexts(texts.data(), int32_t(texts.size()));
        // Lumps are freed before the install is dropped.
        freeLumpsDownTo(kLumpLevelPermanent);
        install.reset();
        showDialog = 0;
        padStates[0] = PadState{};
        StoryTest::TearDown();
    }

    void useIndex() {
        indexBytes = voices.index();
        // useIndex must run again whenever voices gains entries, as writeBank does, or the fake
        // channel will not see them.
        fake->index = makeClipIndexView(indexBytes.data(), indexBytes.size());
    }
    // startConversation with the speaker's lump, then startDialog over the item's bytes.
    void begin(const std::vector<DialogNodeDesc>& nodes, int32_t start = 0) {
        // The item's bytes are held in the member item while the conversation runs. start is the
        // node entered first.
        item = testsupport::buildDialogItem(nodes);
        startConversation(speaker, "talker.lmp");
        startDialogItem(item.data(), item.size(), start, "Barkeep");
    }
    void frame(uint32_t pressed = 0, uint32_t held = 0) {
        // One game frame: pad bits are set, the draw list is emptied so it holds only this frame's
        // nodes, the dialog task runs, and then the disc poll runs.
        padStates[0].pressed = pressed;
        padStates[0].held = held;
        resetDrawList();
        dialogDemon();
        pollDisc(0);
    }
    void press() { frame(0x1000); }
    // Frames until the choices are drawn (input taken), at most `limit`.
    int untilChoices(int limit = 200) {
        int n = 0;
        // The loop stops when choices are drawn, the conversation ends or the limit is hit.
        // Callers check that the count stayed below the limit.
        while (activeConversation && !conversation.choicesDrawn && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    std::u16string windowText() const { return std::u16string(conversation.text); }

    static constexpr Vec3 kSpeakerAt{200, 200, 0};
    std::unique_ptr<testsupport::LumpInstall> install;
    std::vector<uint8_t> texts, indexBytes, item, idle;
    testsupport::DialogIndexBuilder voices;
    Creature* speaker = nullptr;
};

TEST_F(Conversations, AFailingAutolinkThenAPassingOneAppendsTheTargetAndQueuesItsVoice) {
    // SetUp leaves SLEY_Toggle at 0, so the first autolink's @SLEY_Toggle condition fails and the
    // unconditional link to node 1 is followed. Both texts join the window, each after two spaces.
    begin({{"v_hello", "", "hello", {autolink(2, "@SLEY_Toggle"), autolink(1)}},
           {"v_second", "", "second", {{"yes", "", "", -1}}},
           {"v_third", "", "third", {{"no", "", "", -1}}}});
    EXPECT_EQ(windowText(), u"  Hello there  Second line");
    EXPECT_EQ(conversation.currentNode, 1);
    EXPECT_EQ(conversation.enteredNode, 0);
    ASSERT_EQ(conversation.chainLength, 2);
    const int32_t first = voices.clipOffset(0), second = voices.clipOffset(1);
    EXPECT_TRUE(fake->logged("queueClip 1 level.vat 8 " + std::to_string(first) + " 720"));
    EXPECT_TRUE(fake->logged("queueClip 1 level.vat 4 " + std::to_string(second) + " 1440"));
    // chain[1] starts where chain[0]'s 720-byte voice ends, so the chain holds 720 + 1440 = 2160
    // bytes.
    EXPECT_EQ(conversation.chain[1].voiceOffset, 720);
    EXPECT_EQ(conversation.chainTotalBytes, 2160);
    EXPECT_EQ(nativeDialogRunning(nullptr, nullptr), 1);
    EXPECT_EQ(cutSceneUiActive, 1);
    EXPECT_EQ(farClipDistance, 720.0f);
}

TEST_F(Conversations, AutolinkActionsRunWhenTheLinkIsFollowed) {
    // The link's #SLEY_MetOnce action sets the variable to 1 once the link is followed.
    begin({{"", "", "hello", {autolink(1, "", "#SLEY_MetOnce")}}, {"", "", "second", {}}});
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 1);
    EXPECT_EQ(conversation.currentNode, 1);
}

TEST_F(Conversations, ALongLineBreaksBeforeTheNextText) {
    begin({{"", "", "long", {autolink(1)}}, {"", "", "second", {}}});
    // 168 units have passed since the last break, so a newline goes before the next text.
    EXPECT_EQ(windowText(), u"  " + std::u16string(168, u'a') + u"\n  Second line");
    // 160 units or fewer since the last break: the next text follows on the same line.
    resetConversation();
    begin({{"", "", "hello", {autolink(1)}}, {"", "", "second", {}}});
    EXPECT_EQ(windowText(), u"  Hello there  Second line");
}

TEST_F(Conversations, TallChoicesRaiseTheMorePromptAndAcceptShowsThem) {
    DialogNodeDesc node{"", "", "hello", {}};
    // Seven 18-unit lines need 126 units and stack upward from 415, from the first at 289 to the
    // last at 397.
    for (int i = 0; i < 7; ++i) node.choices.push_back({"tall", "", "", -1});
    begin({node});
    ASSERT_EQ(conversation.visibleCount, 7);
    EXPECT_TRUE(conversation.choicesTooTall) << "7 lines of 18 are 126 units";
    EXPECT_EQ(conversation.visibleY[6], 415 - 18);
    EXPECT_EQ(conversation.visibleY[0], 415 - 126);
    // The first frame raises the More prompt because the choices do not fit; an accept then shows
    // them.
    frame();
    EXPECT_TRUE(conversation.morePrompt);
    EXPECT_FALSE(conversation.choicesShown);
    press();
    EXPECT_TRUE(conversation.choicesShown);
    EXPECT_FALSE(conversation.morePrompt);
}

TEST_F(Conversations, HoldingDownMovesOneChoiceEveryNineFrames) {
    begin({{"", "", "hello", {{"yes", "", "", -1}, {"no", "", "", -1}, {"maybe", "", "", -1}}}});
    ASSERT_LT(untilChoices(), 200);
    std::vector<int> moves;
    // Each frame on which target changes while down is held is recorded.
    int last = conversation.target;
    for (int f = 0; f < 30; ++f) {
        frame(0, 0x200);
        if (conversation.target != last) {
            moves.push_back(f);
            last = conversation.target;
        }
    }
    // The first held frame moves at once, the next move comes 9 frames later, and the third choice
    // stops further moves.
    EXPECT_EQ(moves, (std::vector<int>{0, 9})) << "the third choice is the last";
    EXPECT_EQ(conversation.selected, 2);
    // Up goes back the same way.
    frame(0, 0x100);
    EXPECT_EQ(conversation.target, 1);
}

TEST_F(Conversations, WithTheTextOptionOffTheFirstAcceptDuringTheVoiceOnlyUnlocksInput) {
    begin({{"v_hello", "", "hello", {{"yes", "", "#SLEY_MetOnce", -1}}}});
    // The first frame releases the held voice, so channel 1 starts playing it.
    frame();
    // The voice is released and plays: the channel is busy.
    ASSERT_FALSE(conversation.voiceQueued);
    ASSERT_NE(fake->queue[1].size(), 0u);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(conversation.choicesDrawn) << "no input while the voice plays";
    press();
    EXPECT_TRUE(conversation.acceptedDuringVoice);
    // This accept only unlocks input; the choice's action has not run.
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 0);
    ASSERT_LT(untilChoices(), 200) << "input is taken from now on";
    press();
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 1) << "the second accept takes the choice";
    EXPECT_EQ(activeConversation, nullptr);
}

TEST_F(Conversations, TheHeldVoiceWaitsForTheStream) {
    begin({{"v_hello", "", "hello", {}}});
    fake->active = true;
    // Held entries whose length field is not 0 wait for the driver's status.
    fake->queue[1].front().length = 720;
    // The held entry waits while driverStatus is 51200 and is released once it reads 51201.
    fake->driverStatus = 51200;
    frame();
    EXPECT_TRUE(conversation.voiceQueued);
    fake->driverStatus = 51201;
    frame();
    EXPECT_FALSE(conversation.voiceQueued);
    EXPECT_TRUE(fake->logged("releaseHeldClip 1"));
}

TEST_F(Conversations, InputIsTakenOnceTheChannelIsIdleAndAffirmationEnds) {
    // Another creature updated every frame is held during the conversation and freed at its end.
    Creature* other = createPooledObject<Creature>(&kHeroAt, int16_t(0), nullptr, int16_t(5), nullptr);
    scheduleEveryFrame(other);
    interactionMutex = 1;
    begin({{"v_hello", "talk_a.anm", "hello", {}}});
    EXPECT_EQ(other->mode, kCreatureModeHeld);
    frame();
    EXPECT_EQ(fake->queue[1].size(), 1u) << "released, still playing";
    frame();
    EXPECT_FALSE(conversation.choicesDrawn);
    // Emptying channel 1 is what lets the choices be drawn.
    fake->finish(1);
    frame();
    EXPECT_TRUE(conversation.choicesDrawn) << "the channel is idle";
    // With no choices, the accept ends the conversation and hands everything back: the mutex, the
    // UI flag, the held creature, the speaker's idle clip and every chain buffer.
    press();
    EXPECT_EQ(activeConversation, nullptr);
    EXPECT_EQ(nativeDialogRunning(nullptr, nullptr), 0);
    EXPECT_EQ(interactionMutex, 0);
    EXPECT_EQ(cutSceneUiActive, 0);
    EXPECT_EQ(other->mode, 0);
    EXPECT_EQ(conversation.speaker.get(), nullptr);
    ASSERT_EQ(speaker->anim.count, 1);
    EXPECT_EQ(speaker->anim.channels[0].clip, idle.data());
    for (const ConversationChainEntry& e : conversation.chain) EXPECT_EQ(e.buffer, nullptr);
    EXPECT_TRUE(fake->logged("resetStream 1"));
}

// The keyboard's accept key gives the whole accept mask, pause button included: the press that
// answers (or only unlocks input during the voice) is taken from the pad, so that the pause
// menu, which reads the same pressed word after this task, does not open on it too.
TEST_F(Conversations, TheAcceptPressIsTakenFromThePadSoThePauseMenuDoesNotSeeIt) {
    begin({{"v_hello", "", "hello", {{"yes", "", "#SLEY_MetOnce", -1}}}});
    frame();
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_FALSE(conversation.choicesDrawn) << "the voice still plays";
    // 0x1008 is the whole accept mask and 0x100 another button. Only the accept bits are cleared
    // from the pad.
    frame(0x1008 | 0x100);
    EXPECT_TRUE(conversation.acceptedDuringVoice);
    EXPECT_EQ(padStates[0].pressed, 0x100u) << "the unlocking press is taken, other buttons stay";
    ASSERT_LT(untilChoices(), 200);
    frame(0x1008);
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 1) << "the press answered";
    EXPECT_EQ(activeConversation, nullptr);
    EXPECT_EQ(padStates[0].pressed, 0u) << "and is gone from the pad";
}

TEST_F(Conversations, WithoutADriverTheTalkNeverStartsAndInputIsTakenAtOnce) {
    fake->active = false;
    begin({{"v_hello", "talk_a.anm", "hello", {{"yes", "", "", -1}}}});
    // The test empties channel 1's queue itself.
    fake->queue[1].clear(); // a channel without a driver keeps nothing
    // The voice position advances 5000 bytes on a channel without a driver.
    fake->advance(1, 5000);
    frame(); // the talking clip is looked for (and dropped): the voice waits this frame
    EXPECT_EQ(conversation.chain[0].talk[0], 0);
    // On the second frame input is taken at once, and no talking clip started because the voice
    // position read 0.
    frame();
    EXPECT_FALSE(conversation.voiceQueued);
    EXPECT_TRUE(conversation.choicesDrawn);
    EXPECT_FALSE(conversation.talkStarted) << "the voice position reads 0";
    EXPECT_EQ(speaker->anim.count, 1);
}

TEST_F(Conversations, AChoiceLeadsOnToItsNode) {
    begin({{"", "", "hello", {{"yes", "", "", 1}, {"no", "", "", -1}}},
           {"", "", "second", {{"no", "", "", -1}}}});
    ASSERT_LT(untilChoices(), 200);
    // One more frame passes after the choices appear, then the accept takes yes, which leads to
    // node 1.
    frame();
    press();
    ASSERT_NE(activeConversation, nullptr);
    EXPECT_EQ(conversation.enteredNode, 1);
    EXPECT_EQ(windowText(), u"  Second line") << "the window starts over";
}

TEST_F(Conversations, WaitingAtIsOneOnlyOnFramesTheNodesChoicesWereDrawn) {
    begin({{"", "", "hello", {{"yes", "", "", 1}}}, {"", "", "second", {{"no", "", "", -1}}}});
    EXPECT_EQ(dialogWaitingAt(0), 0) << "before the first frame";
    frame();
    // The frame that drew node 0's choices publishes 1 for node 0 only.
    EXPECT_EQ(dialogWaitingAt(0), 1);
    EXPECT_EQ(dialogWaitingAt(1), 0);
    press();
    EXPECT_EQ(dialogWaitingAt(0), 0) << "the node was left this frame";
    EXPECT_EQ(dialogWaitingAt(1), 0) << "published from the next frame";
    frame();
    EXPECT_EQ(dialogWaitingAt(1), 1);
    endConversation();
    // Ending the conversation clears the published node.
    EXPECT_EQ(dialogWaitingAt(1), 0);
}

TEST_F(Conversations, AStartNodeOutsideTheItemStartsNothing) {
    interactionMutex = 1;
    // Start node 5 is outside a one-node item. Nothing starts, and the mutex set beforehand is
    // cleared anyway.
    begin({{"", "", "hello", {}}}, 5);
    EXPECT_EQ(activeConversation, nullptr);
    EXPECT_EQ(interactionMutex, 0);
    EXPECT_EQ(cutSceneUiActive, 0);
}

TEST_F(Conversations, DamagedItemsEndOrStayBoundedWithin1000Frames) {
    DialogNodeDesc unterminated{"v_hello", "talk_a.anm", "hello", {{"yes", "", "", -1}}};
    unterminated.unterminated = true;
    DialogNodeDesc thirteen{"", "", "hello", {{"yes", "", "", -1}}};
    thirteen.choiceCount = 13;
    DialogNodeDesc negative{"", "", "hello", {{"yes", "", "", -1}}};
    negative.choiceCount = -1;
    struct Case {
        const char* name;
        std::vector<DialogNodeDesc> nodes;
    } cases[] = {
        {"choice count 13", {thirteen}},
        {"choice count -1", {negative}},
        {"next node past the item", {{"", "", "hello", {{"yes", "", "", 7}}}}},
        {"autolink past the item", {{"", "", "hello", {autolink(9)}}}},
        {"autolink cycle", {{"", "", "hello", {autolink(1)}}, {"", "", "second", {autolink(0)}}}},
        {"chain of 20", testsupport::dialogChain(20)},
        {"fields without NUL", {unterminated}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        begin(k.nodes);
        // Right after begin, the chain and the text must already be within their limits.
        EXPECT_LE(conversation.chainLength, kConversationChainMax);
        EXPECT_LT(conversation.textLength, kConversationTextUnits);
        int frames = 0;
        // Even frames press nothing and odd frames press accept, so choices get taken once drawn.
        for (; activeConversation && frames < 1000; ++frames) frame(frames % 2 ? 0x1000 : 0);
        EXPECT_EQ(activeConversation, nullptr);
        // Each case reuses the same conversation state, so it is reset between cases.
        resetConversation();
    }
}

TEST_F(Conversations, TextStopsAt1023Units) {
    std::vector<DialogNodeDesc> nodes;
    // Nine linked 168-unit nodes need over 1512 units, more than the window holds, so the text is
    // cut short.
    for (int i = 0; i < 8; ++i) nodes.push_back({"", "", "long", {autolink(i + 1)}});
    nodes.push_back({"", "", "long", {}});
    begin(nodes);
    // The text keeps kConversationTextUnits - 1 units, with a 0 in the last place.
    EXPECT_EQ(conversation.textLength, kConversationTextUnits - 1);
    EXPECT_EQ(conversation.text[kConversationTextUnits - 1], 0);
}

TEST_F(Conversations, ALevelChangeLeavesNothingBehind) {
    interactionMutex = 1;
    activePlayer = 1;
    begin({{"v_hello", "", "hello", {{"yes", "", "", -1}}}});
    uint8_t* block = static_cast<uint8_t*>(heapAlloc(64, "talking clip"));
    ASSERT_NE(block, nullptr);
    // A 64-byte heap block is attached to the chain so the reset can be seen freeing it.
    conversation.chain[0].buffer = block;
    // The level teardown's part.
    if (activeConversation) cutSceneUiActive = 0;
    resetConversation();
    // heapPayloadSize returns -1 once the block is freed.
    EXPECT_EQ(heapPayloadSize(block), -1) << "freed";
    EXPECT_EQ(activeConversation, nullptr);
    EXPECT_EQ(nativeDialogRunning(nullptr, nullptr), 0);
    EXPECT_EQ(interactionMutex, 0);
    // The reset also sets activePlayer back to 0.
    EXPECT_EQ(activePlayer, 0);
    EXPECT_EQ(cutSceneUiActive, 0);
    for (const ConversationChainEntry& e : conversation.chain) EXPECT_EQ(e.buffer, nullptr);
}

TEST_F(Conversations, TheSpeakerDeletedMidwayDropsItsClipsAndTheEndSkipsIt) {
    begin({{"v_hello", "talk_a.anm", "hello", {}}});
    delete speaker;
    speaker = nullptr;
    // The conversation's speaker reference reads null as soon as the creature is deleted.
    EXPECT_EQ(conversation.speaker.get(), nullptr);
    // The voice passes the 64 bytes that start talking clips while no speaker exists, and the next
    // frames must not touch one.
    fake->advance(1, 200);
    for (int i = 0; i < 5; ++i) frame();
    fake->finish(1);
    ASSERT_LT(untilChoices(), 200);
    frame();
    press();
    EXPECT_EQ(activeConversation, nullptr);
}

class TalkingClips : public Conversations {
protected:
    void SetUp() override {
        Conversations::SetUp();
        testsupport::AnmCueDesc desc;
        // Talking clips are 200 frames long.
        desc.length = 200;
        talk = testsupport::buildAnmCue(desc);
    }
    void writeDialogLump() {
        testsupport::LumpBuilder lump;
        lump.add("talk_a.anm", talk);
        lump.add("talk_b.anm", talk);
        // The dialog lump is talker.lmd, which the conversation loads only when a talking clip is
        // first needed.
        install->writeLump("talker.lmd", lump);
    }
    // The voice bank holding the talking clip among the voices.
    void writeBank(bool withClip = true) {
        // withClip false writes a bank without the clip, for cases that want the read to fail.
        if (withClip) voices.add("talk_a.anm", talk);
        useIndex();
        const std::vector<uint8_t> bank = voices.bank();
        // The bank goes to res/level.vat, the file named in the queued voices.
        std::ofstream(install->install() / "res" / "level.vat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bank.data()), std::streamsize(bank.size()));
    }
    // Two chained nodes with talking clips; the first voice 21,600 bytes long.
    std::vector<DialogNodeDesc> twoTalkingNodes() {
        // The first voice, 21600 bytes, sets how far its clip is cut. The second node ends the
        // chain, so its clip keeps its 200 frames.
        return {{"v_third", "talk_a.anm", "hello", {autolink(1)}},
                {"v_hello", "talk_b.anm", "second", {{"yes", "", "", -1}}}};
    }
    std::vector<uint8_t> talk;
};

TEST_F(TalkingClips, AClipIsCutToItsVoiceUnlessItIsTheLastOfTheChain) {
    writeDialogLump();
    begin(twoTalkingNodes());
    frame();
    ASSERT_NE(conversation.dialogLump, nullptr) << "\"talker.lmd\", loaded when needed";
    // Talking clips are queued only once the voice has played 64 bytes.
    EXPECT_EQ(speaker->anim.count, 1) << "the voice has not played 64 bytes";
    fake->advance(1, 64);
    frame();
    ASSERT_EQ(speaker->anim.count, 4) << "two talking clips and the idle clip queued";
    EXPECT_EQ(anmClipLength(speaker->anim.channels[1].clip), 98) << "21600 bytes are 96 frames";
    EXPECT_EQ(anmClipLength(speaker->anim.channels[2].clip), 200) << "the last keeps its length";
    // The idle clip is queued after both talking clips, so the speaker returns to it.
    EXPECT_EQ(speaker->anim.channels[3].clip, idle.data());
    EXPECT_LT(speaker->anim.channels[2].time, 0.0f);
    const LumpEntry own = findLumpEntry(conversation.dialogLump, "talk_a.anm");
    EXPECT_EQ(anmClipLength(own.data()), 200) << "the dialog lump's clip is not shortened";
}

TEST_F(TalkingClips, LipSyncNudgesTheSpeakerTowardTheVoice) {
    writeDialogLump();
    begin(twoTalkingNodes());
    frame();
    fake->advance(1, 64);
    frame();
    ASSERT_EQ(speaker->anim.count, 4);
    fake->advance(1, 13500); // a second of voice ahead of the clip
    const float before = speaker->anim.channels[1].time;
    frame();
    // Each frame nudges the clip 0.1 seconds toward the voice. A second frame with the voice
    // unmoved nudges it by the same step again.
    EXPECT_NEAR(speaker->anim.channels[1].time - before, 0.1f, 1e-4f);
    frame();
    EXPECT_NEAR(speaker->anim.channels[1].time - before, 0.2f, 1e-4f) << "same position: same step";
}

TEST_F(TalkingClips, AClipMissingFromTheLumpIsReadFromTheVoiceBank) {
    writeBank();
    begin({{"v_hello", "talk_a.anm", "hello", {{"yes", "", "", -1}}}});
    frame();
    // With no dialog lump, the first frame allocates a buffer the size of the bank's clip.
    ASSERT_NE(conversation.chain[0].buffer, nullptr);
    EXPECT_EQ(conversation.chain[0].bufferSize, int32_t(talk.size()));
    frame();
    // The second frame sees the bank read done.
    EXPECT_EQ(conversation.talkReadDone, 1);
    fake->advance(1, 64);
    frame();
    ASSERT_EQ(speaker->anim.count, 3);
    // The queued clip is the buffer itself, uncut, because it is the chain's only and last clip.
    EXPECT_EQ(speaker->anim.channels[1].clip, conversation.chain[0].buffer);
    EXPECT_EQ(anmClipLength(speaker->anim.channels[1].clip), 200);
}

TEST_F(TalkingClips, AMissingBankOrABadRangeDropsTheClipWithoutWaiting) {
    struct Case {
        const char* name;
        bool writeFile;
        int32_t endOffsetPastBank; // 0: the range is good
    } cases[] = {{"no bank file", false, 0}, {"range past the bank", true, 4096}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case rebuilds the index with the clip. The second case moves the clip's range 4096
        // bytes past the bank's end.
        voices = testsupport::DialogIndexBuilder();
        voices.add("v_hello", std::vector<uint8_t>(720, 0)).add("talk_a.anm", talk);
        if (k.endOffsetPastBank) voices.pastBank(k.endOffsetPastBank);
        useIndex();
        // Any bank file from an earlier case is removed, so only writeFile decides whether one
        // exists.
        std::filesystem::remove(install->install() / "res" / "level.vat");
        if (k.writeFile) writeBank(false);
        begin({{"v_hello", "talk_a.anm", "hello", {}}});
        frame();
        // The clip is dropped on the first frame and the read marked done, so the conversation
        // does not wait for it.
        EXPECT_EQ(conversation.chain[0].buffer, nullptr);
        EXPECT_EQ(conversation.chain[0].talk[0], 0) << "the clip is dropped";
        EXPECT_EQ(conversation.talkReadDone, 1);
        fake->finish(1);
        ASSERT_LT(untilChoices(), 200);
        frame();
        press();
        EXPECT_EQ(activeConversation, nullptr);
        resetConversation();
    }
}

// Talking clips with a sound: their events play the dialog lump's tone on the loopback device.
class TalkingClipSounds : public TalkingClips {
protected:
    void SetUp() override {
        TalkingClips::SetUp();
        audio = std::make_unique<testsupport::LoopbackAudio>();
        initSoundSystem();
        // Group volumes are set to full so a fired tone is not silenced by a group.
        for (float& g : groupVolumes) g = 1.0f;
        installSoundHooks();
        installAnimationClipHooks(); // the dialog lump's clips are bound to its tone
        testsupport::AnmCueDesc desc;
        desc.length = 200;
        desc.names = {"tone.vag"};
        desc.events = {testsupport::AnmSoundEventDesc{}}; // the tone at frame 0
        talk = testsupport::buildAnmCue(desc);
    }
    void TearDown() override {
        TalkingClips::TearDown(); // the lumps go while the sound layer stops their samples
        shutdownSoundSystem();
        resetEngineHooks();
        audio.reset();
    }
    void writeDialogLump() {
        testsupport::LumpBuilder lump;
        lump.add("talk_a.anm", talk).add("talk_b.anm", talk);
        lump.add("tone.vag", testsupport::toneWaveItem(500.0, 22050, 0.5));
        install->writeLump("talker.lmd", lump);
    }
    // Counts sound voices whose buffer maps to a device source that is playing.
    static int playingVoices() {
        int n = 0;
        for (const SoundVoice& v : soundVoices)
            if (DirectSoundBuffer* b = soundBufferOf(v.buffer); b && b->sourceState() == AL_PLAYING) ++n;
        return n;
    }
    // The clip's sound event fired as the animation stack fires it: one voice more.
    void expectHeard(const uint8_t* clip) {
        const int before = playingVoices();
        // Firing frames 0 to 1 covers the tone event at frame 0.
        fireAnimationSounds(clip, 0, 1, kSpeakerAt);
        EXPECT_EQ(playingVoices(), before + 1);
    }
    std::unique_ptr<testsupport::LoopbackAudio> audio;
};

// The first clip of a chain is cut to its voice on a copy: the copy's sound rows are its own
// registrations, so its event plays the tone as the lump's clip's does; the copy's block takes
// them back when the conversation frees it.
TEST_F(TalkingClipSounds, AClipCopiedToBeCutPlaysItsSoundAsTheLumpsClipDoes) {
    ASSERT_TRUE(audio->open());
    writeDialogLump();
    begin(twoTalkingNodes());
    frame();
    fake->advance(1, 64);
    frame();
    ASSERT_EQ(speaker->anim.count, 4);
    const uint8_t* own = findLumpEntry(conversation.dialogLump, "talk_a.anm").data();
    const uint8_t* copy = speaker->anim.channels[1].clip;
    ASSERT_EQ(copy, conversation.chain[0].buffer) << "the cut clip is a copy";
    const uint8_t* tone = findSoundSample("tone.vag");
    ASSERT_NE(tone, nullptr);
    for (const uint8_t* clip : {own, copy}) {
        SCOPED_TRACE(clip == own ? "the lump's clip" : "the copy");
        // Both clips resolve the field 4 bytes into their sound names to the same tone sample.
        EXPECT_EQ(resolveHandle(anmSoundNames(clip) + 4, HandleKind::SoundSample), tone);
        expectHeard(clip);
    }
    speaker->anim.count = 1; // the stack lets go of the clips before their blocks go
    const size_t fields = pointerHandleMap().fieldCount();
    // Freeing the blocks removes exactly one registration, the copy's row, and the lump's clip
    // still resolves to the tone.
    freeConversationBlocks();
    EXPECT_EQ(pointerHandleMap().fieldCount(), fields - 1);
    EXPECT_EQ(resolveHandle(anmSoundNames(own) + 4, HandleKind::SoundSample), tone);
}

// A clip read from the voice bank is bound in its block; freeing the conversation's blocks
// takes its registration back with the memory.
TEST_F(TalkingClipSounds, AVoiceBankClipsRegistrationGoesWithItsBlock) {
    ASSERT_TRUE(audio->open());
    writeBank();
    testsupport::LumpBuilder lump; // the tone only: the clip comes from the bank
    lump.add("tone.vag", testsupport::toneWaveItem(500.0, 22050, 0.5));
    install->writeLump("talker.lmd", lump);
    begin({{"v_hello", "talk_a.anm", "hello", {{"yes", "", "", -1}}}});
    frame();
    frame();
    // The count is taken after the bank read completes, so the one added later is the clip's row,
    // bound when it is queued.
    const size_t fieldsBefore = pointerHandleMap().fieldCount();
    fake->advance(1, 64);
    frame();
    ASSERT_EQ(speaker->anim.count, 3);
    const uint8_t* clip = conversation.chain[0].buffer;
    ASSERT_EQ(speaker->anim.channels[1].clip, clip);
    EXPECT_EQ(pointerHandleMap().fieldCount(), fieldsBefore + 1) << "its sound row, bound at its start";
    expectHeard(clip);
    speaker->anim.count = 1;
    freeConversationBlocks();
    // Freeing the blocks brings the count back to its earlier value.
    EXPECT_EQ(pointerHandleMap().fieldCount(), fieldsBefore);
}

TEST_F(Conversations, TheChoicesDrawAt75WithTheSelectedOneInItsColour) {
    begin({{"", "", "hello", {{"yes", "", "", -1}, {"no", "", "", -1}}}});
    ASSERT_LT(untilChoices(), 200);
    // One frame of down moves target to the second choice, and nine plain frames follow before
    // selected is checked.
    frame(0, 0x200);
    for (int i = 0; i < 9; ++i) frame();
    ASSERT_EQ(conversation.selected, 1);
    struct Text {
        int x, y;
        uint32_t colour;
        std::u16string text;
    };
    std::vector<Text> shown;
    uint32_t colour = 0;
    // The dialog bucket's nodes are walked in order. The latest begin or colour node's colour is
    // carried to each 16-bit text node after it.
    for (const DrawNode* n = drawBucketHead(kDialogBucket)->next; n; n = n->next) {
        if (n->type == kNodeTextBegin || n->type == kNodeTextColour) colour = n->colour;
        if (n->type == kNodeText16) shown.push_back({n->x, n->y, colour, n->text16});
    }
    ASSERT_EQ(shown.size(), 2u) << "the text window is empty with the option off";
    EXPECT_EQ(shown[0].x, 75);
    // Two 18-unit choices stack up from 415: the first at 379 and the second at 397.
    EXPECT_EQ(shown[0].y, 415 - 36);
    EXPECT_EQ(shown[0].colour, 0x802e3a3fu);
    EXPECT_EQ(shown[1].x, 75);
    EXPECT_EQ(shown[1].y, 415 - 18);
    EXPECT_EQ(shown[1].colour, 0x80426b53u) << "the selected choice";
}

TEST_F(Conversations, TheStartDialogCommandOpensTheLevelsItem) {
    testsupport::LumpBuilder level;
    level.add("barkeep.dlg", testsupport::buildDialogItem({{"", "", "hello", {{"yes", "", "", -1}}},
                                                            {"", "", "second", {}}}));
    // The level lump holds barkeep.dlg, which startDialog finds by name.
    install->writeLump("testlevel.lmp", level);
    BoundScript script(R"(
        string speaker "Barkeep"
        string item "barkeep.dlg"
        string missing "nonesuch.dlg"
        public idle
        PROC
        CONST.pri 0
        RETN
    )");
    auto call = [&](const char* command, std::initializer_list<int32_t> args) {
        // params[0] holds the argument bytes, 4 per argument, and the data addresses or numbers
        // follow it, as the runtime passes them to a command.
        int32_t params[kScriptMaxNativeArgs + 1] = {int32_t(4 * args.size())};
        int k = 1;
        for (int32_t a : args) params[k++] = a;
        return findScriptNative(command)(script.record(), params);
    };
    const int32_t speakerName = script.assembled().dataAddress("speaker");
    startConversation(speaker, "talker.lmp");
    // An unknown item returns 0 and opens nothing.
    EXPECT_EQ(call("startDialog", {speakerName, script.assembled().dataAddress("missing"), 0}), 0);
    EXPECT_EQ(call("dialogRunning", {}), 0) << "an unknown item starts nothing";
    // Start node 1 is entered directly, so the window holds only node 1's text.
    EXPECT_EQ(call("startDialog", {speakerName, script.assembled().dataAddress("item"), 1}), 0);
    EXPECT_EQ(call("dialogRunning", {}), 1);
    EXPECT_STREQ(conversation.speakerName, "Barkeep");
    EXPECT_EQ(windowText(), u"  Second line");
    frame();
    EXPECT_EQ(call("dialogWaitingAt", {1}), 1);
    EXPECT_EQ(call("dialogWaitingAt", {0}), 0);
    // A second start while one runs changes nothing.
    call("startDialog", {speakerName, script.assembled().dataAddress("item"), 0});
    // The entered node is still 1, so the running conversation was left as it was.
    EXPECT_EQ(conversation.enteredNode, 1);
}

} // namespace
