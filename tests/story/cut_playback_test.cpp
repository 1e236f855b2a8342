// Cut scene playback on the fake stream channels: the start, the clock and its waits, talking
// and lip-sync, skipping, subtitles, actors and the end that gives the world back.
#include "tests/story/story_fixture.h"

#include "audio/clip_index.h"
#include "audio/sound_options.h"
#include "creatures/kobold.h"
#include "engine/lumps/lump_manager.h"
#include "game/level_loader.h"
#include "render/draw_list.h"
#include "story/cut_subtitles.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/dialog_index_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/sample_script.h"
#include "tests/support/uni_builder.h"
#include "script/script_threads.h"

#include <algorithm>

namespace {

using testsupport::CutBuilder;

// The key of the line a cut shows ("" when none).
std::string lineKey(const CutPlayer& cp) {
    if (cp.subtitleWait != 0 || cp.subtitleEntry < 0) return "";
    const char* key = subtitleKey(cp.subtitles, cp.subtitlesSize, cp.subtitleEntry);
    return key ? key : "";
}

// A level object that counts its triggers and names its class.
class Switchable : public GameObject {
public:
    Switchable(const Vec3& p, const char* name = "Switchable") : GameObject(&p, nullptr, nullptr), name_(name) {}
    void trigger(int on) override { (on ? ons : offs)++; }
    void update() override { ++updates; }
    const char* className() const override { return name_; }
    int ons = 0, offs = 0, updates = 0;

private:
    const char* name_;
};

class CutPlayback : public StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        testsupport::DialogIndexBuilder dialog;
        for (const char* name : {"v_a", "v_b", "v_c", "m_a", "m_b"})
            dialog.add(name, std::vector<uint8_t>(720, 0));
        indexBytes = dialog.index();
        fake->index = makeClipIndexView(indexBytes.data(), indexBytes.size());
        musicVolume = 1.0f;
    }
    void TearDown() override {
        musicVolume = 1.0f;
        resetDrawList();
        StoryTest::TearDown();
    }
    Switchable* switchable(const Vec3& p, const char* name = "Switchable") {
        return createPooledObject<Switchable>(p, name);
    }
    // The frames that run before the clock advances (settling) are skipped.
    void frame() {
        settleFrames = 0;
        cutFrame();
    }

    std::vector<uint8_t> indexBytes;
};

TEST_F(CutPlayback, StartSetsTheStoryFlagsAndSettlesWithoutStartCamera) {
    farClipDistance = 720.0f;
    frameCounter = 77;
    start(CutBuilder().command(1.0f, 1).build());
    EXPECT_EQ(cutScenePlaying, 1);
    EXPECT_EQ(cutSceneUiActive, 1);
    EXPECT_EQ(cutSceneInput, 1);
    EXPECT_EQ(inputLockFrames, 60);
    EXPECT_EQ(farClipDistance, 3000.0f);
    EXPECT_EQ(settleFrames, 10);
    EXPECT_EQ(settleStartFrame, 77);
    EXPECT_EQ(cutPlayer.frameCount, 1);

    abandonCutScene();
    settleFrames = 0;
    start(CutBuilder().flags(0x02).command(1.0f, 1).build());
    EXPECT_EQ(settleFrames, 0) << "start camera events need no settling";
    frameCounter = 0;
}

TEST_F(CutPlayback, RefusedItemDoesNotStart) {
    start(CutBuilder().command(1.0f, 1).damage(CutBuilder::Damage::NanTime).build());
    EXPECT_EQ(cutScenePlaying, 0);
    EXPECT_EQ(cutSceneUiActive, 0);
}

// An actor row whose position is not a number would make a creature there that turns toward
// it on its first update: the item is refused and nothing is made.
TEST_F(CutPlayback, ActorAtAPositionThatIsNotANumberIsRefused) {
    const struct {
        CutBuilder::Damage damage;
        bool refused;
    } cases[] = {
        {CutBuilder::Damage::None, false},
        {CutBuilder::Damage::NanPosition, true},
        {CutBuilder::Damage::InfinitePosition, true},
        {CutBuilder::Damage::NegativeInfinitePosition, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.damage));
        start(CutBuilder()
                  .flags(0x02)
                  .actor("Kobold", 40, 40, 0, 0, 1)
                  .event(0.0f, 0, kActorWalk, 60, 60, 0)
                  .command(0.5f, 1)
                  .damage(c.damage)
                  .build());
        EXPECT_EQ(cutScenePlaying, c.refused ? 0 : 1);
        if (cutScenePlaying) {
            frame(); // the set-up makes the actor and the cut updates it
            EXPECT_EQ(objectsOf<Kobold>().size(), c.refused ? 0u : 1u);
        }
        runUntilEnd();
        EXPECT_TRUE(objectsOf<Kobold>().empty());
    }
}

TEST_F(CutPlayback, SecondStartWhilePlayingIsIgnored) {
    Switchable* s = switchable(Vec3{500, 500, 0});
    start(CutBuilder().actor("Gnoll", 0, 0, 0, 0, 0).actor("Switchable", 500, 500, 0, 0, 0)
              .command(1.0f, 1).build());
    frame();
    ASSERT_EQ(cutActorObject(1), s);
    start(CutBuilder().command(9.0f, 1).build());
    EXPECT_EQ(cutActorObject(1), s) << "the playing cut keeps its actors";
    runUntilEnd();
    EXPECT_FALSE(s->flags & CutSceneHeld);
}

TEST_F(CutPlayback, EventsAtZeroRunOnceTheSettlingEnds) {
    start(CutBuilder().camera(0.0f, kTrackFarClip, 100).command(5.0f, 1).build());
    ASSERT_EQ(settleFrames, 10);
    cutFrame(); // set-up; the clock waits for the settling
    cutFrame();
    EXPECT_EQ(farClipDistance, 3000.0f);
    EXPECT_EQ(cutPlayer.frameCount, 1);
    frame();
    EXPECT_EQ(farClipDistance, 1200.0f) << "run at t = 1/60";
    EXPECT_EQ(cutPlayer.frameCount, 2);
}

TEST_F(CutPlayback, WaitForVoiceHoldsEventsSubtitlesAndCameraTime) {
    start(CutBuilder()
              .flags(0x02)
              .voice("v_a")
              .command(0.0f, kCutStartVoice)
              .command(0.1f, kCutWaitVoice)
              .camera(0.2f, kTrackFarClip, 10)
              .command(3.0f, 1)
              .build());
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(fake->logged("queueIndexedClip 1 0 8")) << "the first voice clip waits held";
    EXPECT_TRUE(fake->logged("releaseHeldClip 1"));
    EXPECT_TRUE(fake->logged("queueIndexedClip 1 1 8"));
    const int32_t held = cutPlayer.frameCount;
    EXPECT_EQ(farClipDistance, 3000.0f);
    EXPECT_LT(held, 30) << "the clock stood while channel 1 played";
    fake->finish(1);
    frame();
    EXPECT_EQ(cutPlayer.frameCount, held + 1);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(farClipDistance, 120.0f);
}

TEST_F(CutPlayback, CameraCutBlacksOutFourFramesAndTheClockWaits) {
    start(CutBuilder()
              .flags(0x02)
              .camera(0.5f, kTrackPosition, 0, 0, 100)
              .camera(1.0f, kTrackPosition, 500, 0, 100)
              .camera(1.0f, kTrackCut)
              .command(3.0f, 1)
              .build());
    int frames = 0;
    while (cutBlackFrames == 0 && frames < 100) {
        frame();
        ++frames;
    }
    ASSERT_EQ(cutBlackFrames, 4);
    EXPECT_FLOAT_EQ(cutPlayer.cameraPosition.x, 500.0f) << "the camera jumped";
    EXPECT_FLOAT_EQ(cameraEye.x, 500.0f) << "the view took it";
    const int32_t count = cutPlayer.frameCount;
    for (int i = 0; i < 4; ++i) {
        frame();
        EXPECT_EQ(cutPlayer.frameCount, count);
        --cutBlackFrames; // as the play loop counts it down
    }
    frame();
    EXPECT_EQ(cutPlayer.frameCount, count + 1);
}

class Talking : public CutPlayback {
protected:
    void SetUp() override {
        CutPlayback::SetUp();
        testsupport::AnmCueDesc desc;
        desc.length = 120;
        talkClip = testsupport::buildAnmCue(desc);
        idleClip = testsupport::buildAnmCue(desc);
        assets[0] = assetLumpRow("talker.lmp");
        assets[1] = AssetTableRow{"talk.anm", {talkClip.data()}};
        assets[2] = AssetTableRow{"idle.anm", {idleClip.data()}};
        assets[3] = AssetTableRow{nullptr, {nullptr}};
        talker = createPooledObject<Creature>(&kTalkerAt, int16_t(0), nullptr, int16_t(10), nullptr);
        talker->assets = assets;
        pushAnimationInstant(talker->anim, idleClip.data(), kAnimLoop);
    }
    std::vector<uint8_t> talkItem() {
        return CutBuilder()
            .flags(0x02)
            .voice("v_a")
            .actor("Creature", kTalkerAt.x, kTalkerAt.y, 0, 0, 0)
            .event(0.0f, 0, kActorAnimate, 0, kCutTalkBlend, 0)
            .command(4.0f, 1)
            .build();
    }
    static constexpr Vec3 kTalkerAt{300, 300, 0};
    std::vector<uint8_t> talkClip, idleClip;
    AssetTableRow assets[4];
    Creature* talker = nullptr;
};

TEST_F(Talking, TalkStartsAt64BytesOfVoice) {
    start(talkItem());
    frame();
    ASSERT_EQ(cutActorObject(0), talker);
    EXPECT_EQ(talker->anim.count, 1) << "the voice has not played 64 bytes";
    EXPECT_TRUE(fake->logged("releaseHeldClip 1"));
    EXPECT_TRUE(fake->logged("queueIndexedClip 1 1 8"));
    fake->advance(1, 63);
    frame();
    EXPECT_EQ(talker->anim.count, 1);
    fake->advance(1, 1);
    frame();
    ASSERT_EQ(talker->anim.count, 3) << "talking clip with the idle clip queued above it";
    EXPECT_EQ(talker->anim.channels[1].clip, talkClip.data());
    EXPECT_LT(talker->anim.channels[2].time, 0.0f);
    EXPECT_EQ(cutPlayer.talking.get(), talker);
}

TEST_F(Talking, ClipTimesDriftTowardTheVoice) {
    start(talkItem());
    frame();
    fake->advance(1, 64);
    frame();
    ASSERT_EQ(talker->anim.count, 3);
    // One second of voice ahead of the clip: +0.1 frame on every channel, each frame.
    fake->advance(1, 13500);
    const float before = talker->anim.channels[1].time;
    frame();
    EXPECT_NEAR(talker->anim.channels[1].time - before, 0.1f, 1e-4f);
    frame();
    EXPECT_NEAR(talker->anim.channels[1].time - before, 0.2f, 1e-4f) << "same position: same step";
    // Within 0.02 s of the voice nothing moves.
    const float animSeconds = talker->anim.channels[1].time / 60.0f - 0.07f;
    fake->position[1] = cutPlayer.voiceStart + int32_t(animSeconds / 7.407407e-5f);
    const float settled = talker->anim.channels[1].time;
    frame();
    EXPECT_EQ(talker->anim.channels[1].time, settled);
}

TEST_F(Talking, WithoutADriverTheTalkDoesNotWait) {
    fake->active = false;
    start(talkItem());
    frame();
    EXPECT_EQ(talker->anim.count, 3);
}

TEST_F(Talking, TalkWaitsNoLongerThan60Frames) {
    start(talkItem());
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(talker->anim.count, 1);
    frame();
    EXPECT_EQ(talker->anim.count, 3);
}

TEST_F(Talking, RealCallsWithoutASoundDeviceEnd) {
    fake.reset(); // the real stream calls: no driver runs in the tests
    start(talkItem());
    EXPECT_LT(runUntilEnd(), 400);
    EXPECT_EQ(cutScenePlaying, 0);
    fake = std::make_unique<testsupport::FakeStreamChannels>();
}

TEST_F(CutPlayback, SkipActsFromCutFrame31) {
    Switchable* s = switchable(Vec3{40, 40, 0});
    start(CutBuilder()
              .flags(0x02)
              .music("m_a")
              .actor("Switchable", 40, 40, 0, 0, 0)
              .command(0.0f, kCutStartMusic)
              .event(100.0f, 0, kActorTriggerOn)
              .build());
    frame(); // set-up
    fake->log.clear();
    padStates[0].pressed = 0x2000;
    int frames = 0;
    while (cutScenePlaying && frames < 100) {
        frame();
        ++frames;
        if (cutScenePlaying) {
            EXPECT_LE(cutPlayer.frameCount, 30);
        }
    }
    EXPECT_EQ(cutPlayer.frameCount - 1, 30 + 100 * 60 - 30) << "every event ran on the skip";
    EXPECT_EQ(s->ons, 1);
    EXPECT_TRUE(fake->logged("resetStream 1"));
    EXPECT_EQ(blackFrames, 3);
    padStates[0].pressed = 0;
}

TEST_F(CutPlayback, TavernCannotBeSkippedAndKeepsItsMusic) {
    std::strcpy(currentLevelName, "tavern");
    start(CutBuilder().flags(0x02).music("m_a").command(0.0f, kCutStartMusic).command(1.0f, 1).build());
    padStates[0].pressed = 0x2008;
    int frames = 0;
    while (cutScenePlaying && frames < 200) {
        frame();
        ++frames;
    }
    padStates[0].pressed = 0;
    EXPECT_EQ(frames, 60) << "played to its last event";
    EXPECT_EQ(std::count(fake->log.begin(), fake->log.end(), "resetStream 2"), 1)
        << "only the set-up cleared channel 2";
    ASSERT_FALSE(fake->queue[2].empty());
    EXPECT_TRUE(fake->queue[2].front().flags & 0x80) << "the cut's music goes on";
}

TEST_F(CutPlayback, EndGivesTheMusicChannelBackOutsideTheTavern) {
    start(CutBuilder().flags(0x02).music("m_b").command(0.0f, kCutStartMusic).command(0.5f, 1).build());
    runUntilEnd();
    EXPECT_TRUE(fake->logged("queueMusicByIndex 4")) << "the held music clip at m_b";
    EXPECT_TRUE(fake->logged("releaseHeldClip 2"));
    EXPECT_EQ(std::count(fake->log.begin(), fake->log.end(), "resetStream 2"), 2);
}

class Subtitles : public CutPlayback {
protected:
    void SetUp() override {
        CutPlayback::SetUp();
        install = std::make_unique<testsupport::LumpInstall>();
        subtitles = 1;
    }
    void TearDown() override {
        abandonCutScene();
        resetDrawList();
        freeLumpsDownTo(kLumpLevelPermanent); // the text table lets go of the "_cut" entry
        install.reset();
        CutPlayback::TearDown();
    }
    void writeLevel(testsupport::UniBuilder::Damage damage = testsupport::UniBuilder::Damage::None) {
        testsupport::UniBuilder uni;
        uni.add("first", "One").add("second", "Two").add("third", "Three").damage(damage);
        testsupport::LumpBuilder lump;
        lump.add("aaa.uni", testsupport::UniBuilder().add("second", "Not this one").build());
        lump.add("level_cut.uni", uni.build());
        install->writeLump("testlevel.lmp", lump);
    }
    std::string lineKey() {
        const char* key = subtitleKey(cutPlayer.subtitles, cutPlayer.subtitlesSize, cutPlayer.subtitleEntry);
        return cutPlayer.subtitleEntry < 0 || !key ? "" : key;
    }
    std::unique_ptr<testsupport::LumpInstall> install;
};

TEST_F(Subtitles, BlockShowsItsLineThenTheNext) {
    writeLevel();
    start(CutBuilder().flags(0x02).subtitles("second").command(0.0f, kCutNextLine)
              .command(0.5f, kCutNextLine).command(1.0f, kCutHideLine).command(2.0f, 1).build());
    frame();
    EXPECT_EQ(lineKey(), "second");
    EXPECT_EQ(cutPlayer.subtitleWait, 0);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(lineKey(), "third");
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(cutPlayer.subtitleWait, 1) << "hidden until the next line";
}

TEST_F(Subtitles, NoMatchOrUnterminatedEntryShowsNothing) {
    writeLevel();
    start(CutBuilder().flags(0x02).subtitles("nonesuch").command(0.0f, kCutNextLine).command(1.0f, 1).build());
    frame();
    EXPECT_EQ(cutPlayer.subtitleEntry, -1);
    abandonCutScene();
    freeLumpsDownTo(kLumpLevelLevel);
    writeLevel(testsupport::UniBuilder::Damage::UnterminatedText);
    start(CutBuilder().flags(0x02).subtitles("third").command(0.0f, kCutNextLine).command(1.0f, 1).build());
    frame();
    EXPECT_EQ(cutPlayer.subtitleEntry, -1) << "a line running past the entry is never read";
    runUntilEnd();
}

TEST_F(CutPlayback, LetterboxOnlyWithSubtitlesOn) {
    subtitles = 0;
    start(CutBuilder().command(1.0f, 1).build());
    frame();
    EXPECT_EQ(letterboxExtra, 0);
    abandonCutScene();
    subtitles = 1;
    std::strcpy(currentLevelName, "towert2");
    start(CutBuilder().command(1.0f, 1).build());
    frame();
    EXPECT_EQ(letterboxExtra, 47);
    runUntilEnd();
    EXPECT_EQ(letterboxExtra, 0);
    resetDrawList();
}

TEST_F(CutPlayback, ActorsAreMadeClaimedAndGivenBack) {
    playerCount = 1;
    Switchable* near = switchable(Vec3{205, 200, 0});
    switchable(Vec3{208, 200, 0});
    Switchable* far = switchable(Vec3{413, 400, 0});
    start(CutBuilder()
              .flags(0x02)
              .actor("Player", 50, 60, 0, 0x4000, 1)
              .actor("Player2", 70, 60, 0, 0, 1)
              .actor("Switchable", 200, 200, 0, 0, 0)
              .actor("Switchable", 400, 400, 0, 0, 0)
              .command(0.5f, 1)
              .build());
    frame();
    GameObject* copy = cutActorObject(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, hero) << "a cut copy, not the live hero";
    EXPECT_TRUE(copy->flags & CutSceneHeld);
    EXPECT_EQ(cutActorObject(1), nullptr) << "no second player";
    EXPECT_EQ(cutActorObject(2), near);
    EXPECT_TRUE(near->flags & CutSceneHeld);
    EXPECT_EQ(cutActorObject(3), nullptr) << "13 units away";
    EXPECT_GT(near->updates, 0) << "the cut updates its actors";
    copy->position = Vec3{55, 66, 0};
    runUntilEnd();
    EXPECT_FALSE(near->flags & CutSceneHeld);
    EXPECT_EQ(objectsOf<Player>().size(), 1u) << "the copy was deleted";
    EXPECT_FLOAT_EQ(hero->position.x, 55.0f) << "the hero stands where its actor stood";
    EXPECT_EQ(hero->heading, 0x4000);
    EXPECT_EQ(hero->heroState, HeroReady);
    (void)far;
}

TEST_F(CutPlayback, SewerClaimsOnlyTheRowsClass) {
    std::strcpy(currentLevelName, "sewer1");
    switchable(Vec3{201, 200, 0}, "Crate");
    Switchable* lever = switchable(Vec3{206, 200, 0}, "Lever");
    start(CutBuilder().flags(0x02).actor("Lever", 200, 200, 0, 0, 0).command(0.5f, 1).build());
    frame();
    EXPECT_EQ(cutActorObject(0), lever);
    runUntilEnd();
}

TEST_F(CutPlayback, DeletedActorDoesNothingLater) {
    Switchable* s = switchable(Vec3{40, 40, 0});
    start(CutBuilder()
              .flags(0x02)
              .actor("Switchable", 40, 40, 0, 0, 0)
              .event(0.0f, 0, kActorTriggerOn)
              .event(1.0f, 0, kActorTriggerOff)
              .build());
    frame();
    EXPECT_EQ(s->ons, 1);
    delete s;
    EXPECT_EQ(cutActorObject(0), nullptr);
    EXPECT_LT(runUntilEnd(), 100);
    EXPECT_EQ(cutScenePlaying, 0);
}

TEST_F(CutPlayback, HiddenCreaturesReturnAtTheEnd) {
    Creature* other = createPooledObject<Creature>(&kHeroAt, int16_t(0), nullptr, int16_t(5), nullptr);
    scheduleEveryFrame(other);
    start(CutBuilder().flags(0x0A).command(0.5f, 1).build());
    frame();
    EXPECT_EQ(other->mode, kCreatureModeHeld);
    EXPECT_TRUE(other->flags & CutSceneHeld);
    runUntilEnd();
    EXPECT_EQ(other->mode, 0);
    EXPECT_FALSE(other->flags & CutSceneHeld);
    const std::vector<GameObject*> cell = listObjects(actorGrid[gridCellOf(other->position)]);
    EXPECT_NE(std::find(cell.begin(), cell.end(), other), cell.end()) << "back in its grid cell";
}

TEST_F(CutPlayback, EndRunsTheDeferredActionAndGivesTheViewBack) {
    start(CutBuilder().flags(0x02).lightScale(5).camera(0.0f, kTrackFarClip, 10).command(0.5f, 1).build());
    runActionString(nullptr, "#nothing:#later");
    frame();
    EXPECT_EQ(worldBrightness, 0.5f);
    EXPECT_TRUE(cutCameraActive);
    EXPECT_TRUE(storyOwnsCamera());
    runUntilEnd();
    EXPECT_EQ(deferredAction[0], 0) << "the deferred action ran";
    EXPECT_EQ(worldBrightness, 1.0f);
    EXPECT_EQ(farClipDistance, 3000.0f);
    EXPECT_FALSE(storyOwnsCamera());
    EXPECT_EQ(cutSceneUiActive, 0);
    EXPECT_EQ(cutSceneInput, 0);
    EXPECT_EQ(settleFrames, 20) << "no end camera events: the view settles";
    EXPECT_EQ(blackFrames, 3);
}

TEST_F(CutPlayback, LetterboxBarsAreQueued) {
    start(CutBuilder().flags(0x02).command(1.0f, 1).build());
    frame();
    int bars = 0;
    for (const DrawNode* node = drawBucketHead(7)->next; node; node = node->next)
        if (node->type == kNodeFilledRect) {
            ++bars;
            EXPECT_EQ(node->colour, 0x80000000u);
        }
    EXPECT_EQ(bars, 2);
    resetDrawList();
}

TEST_F(CutPlayback, LevelTeardownEndsAPlayingCut) {
    start(CutBuilder().flags(0x02).actor("Player", 50, 60, 0, 0, 1).command(5.0f, 1).build());
    frame();
    ASSERT_NE(cutActorObject(0), nullptr);
    resetLevelState(0); // a '+' from an actor event or a thread unloads the lump the cut reads
    EXPECT_EQ(cutScenePlaying, 0);
    EXPECT_EQ(cutSceneUiActive, 0);
    EXPECT_EQ(cutCameraActive, 0);
    EXPECT_TRUE(objectsOf<Player>().empty()) << "the level's objects went, the cut's too";
    hero = nullptr;
}

} // namespace

namespace {

// The one-at-a-time hash as the cut data stores it: signed 32-bit wrap, shifts arithmetic.
int32_t oneAtATime(const char* name) {
    int64_t h = 0;
    auto wrap = [](int64_t v) { return int64_t(int32_t(uint32_t(uint64_t(v)))); };
    for (const char* p = name; *p; ++p) {
        h = wrap(h + static_cast<signed char>(*p));
        h = wrap(h * 1025);
        h = wrap(h ^ (h >> 6));
    }
    h = wrap(h * 9);
    h = wrap(h ^ (h >> 11));
    h = wrap(h * 32769);
    return int32_t(h);
}

class ActorEvents : public Talking {
protected:
    void SetUp() override {
        Talking::SetUp();
        install = std::make_unique<testsupport::LumpInstall>();
        testsupport::AnmCueDesc desc;
        desc.length = 90;
        testsupport::LumpBuilder lump;
        lump.add("aaa_other.anm", testsupport::buildAnmCue(desc));
        lump.add("wave_hello.anm", testsupport::buildAnmCue(desc));
        install->writeLump("talker.lmp", lump);
    }
    void TearDown() override {
        abandonCutScene();
        freeLumpsDownTo(kLumpLevelPermanent);
        install.reset();
        Talking::TearDown();
    }
    std::unique_ptr<testsupport::LumpInstall> install;
};

TEST_F(ActorEvents, ClipByNameHashFromTheActorsLump) {
    start(CutBuilder()
              .flags(0x02)
              .actor("Creature", kTalkerAt.x, kTalkerAt.y, 0, 0, 0)
              .event(0.0f, 0, kActorAnimate, oneAtATime("wave_hello.anm"), 0, kCutClipByHash)
              .event(0.0f, 0, kActorAnimate, oneAtATime("nonesuch.anm"), 0, kCutClipByHash)
              .command(1.0f, 1)
              .build());
    frame();
    ASSERT_EQ(talker->anim.count, 2) << "the idle clip and the clip found by its hash";
    const LumpEntry entry = findLumpEntry(requireLump("talker.lmp"), "wave_hello.anm");
    EXPECT_EQ(talker->anim.channels[1].clip, entry.data());
}

TEST_F(ActorEvents, ClipByAnimationRowAndBlendForms) {
    start(CutBuilder()
              .flags(0x02)
              .actor("Creature", kTalkerAt.x, kTalkerAt.y, 0, 0, 0)
              .event(0.0f, 0, kActorAnimate, 1, 2, 0)  // the second ".anm" row, looping
              .event(0.0f, 0, kActorAnimate, 2, 0, 0)  // no third row: nothing
              .event(0.0f, 0, kActorAnimate, -1, 0, 0) // negative: nothing
              .command(1.0f, 1)
              .build());
    frame();
    ASSERT_EQ(talker->anim.count, 2);
    EXPECT_EQ(talker->anim.channels[1].clip, idleClip.data());
    EXPECT_TRUE(talker->anim.channels[1].flags & kAnimLoop);
}

TEST_F(ActorEvents, WalkTargetAndHide) {
    Creature* other = createPooledObject<Creature>(&kHeroAt, int16_t(0), nullptr, int16_t(5), nullptr);
    start(CutBuilder()
              .flags(0x02)
              .actor("Creature", kTalkerAt.x, kTalkerAt.y, 0, 0, 0, 42)
              .actor("Creature", kHeroAt.x, kHeroAt.y, 0, 0, 0)
              .event(0.0f, 0, kActorWalk, 10, 20, 30)
              .event(0.0f, 1, kActorTarget, 0)
              .event(0.5f, 0, kActorHide)
              .command(1.0f, 1)
              .build());
    frame();
    EXPECT_EQ(talker->aiSerial, 42);
    EXPECT_EQ(talker->mode, 1) << "played by the cut";
    EXPECT_EQ(talker->aiState, AiWander);
    EXPECT_FLOAT_EQ(talker->goalPoint.y, 20.0f);
    EXPECT_EQ(other->target.get(), talker);
    EXPECT_EQ(other->aiState, AiChase);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(talker->mode, kCreatureModeHidden);
    const std::vector<GameObject*> outside = listObjects(outsideList);
    EXPECT_NE(std::find(outside.begin(), outside.end(), talker), outside.end()) << "out of its cell";
}

TEST_F(ActorEvents, CutStartedByTheEndsDeferredActionPlays) {
    testsupport::LumpBuilder level;
    level.add("second.cut", CutBuilder().flags(0x02).command(0.5f, 1).build());
    install->writeLump("testlevel.lmp", level);
    start(CutBuilder().flags(0x02).command(0.5f, 1).build());
    runActionString(nullptr, "#none:=second");
    runUntilEnd(40);
    EXPECT_EQ(cutScenePlaying, 1) << "the flags were cleared before the deferred start";
    EXPECT_EQ(cutPlayer.itemData, requireLumpEntry("testlevel.lmp", "second.cut"));
    runUntilEnd();
    EXPECT_EQ(cutScenePlaying, 0);
}

} // namespace

namespace {

// The sample level's script starts its cut scene "intro", which plays its subtitle lines and
// ends with the hero standing where its actor stood.
TEST_F(CutPlayback, SampleLevelIntro) {
    auto install = std::make_unique<testsupport::LumpInstall>(16 << 20);
    testsupport::LumpBuilder level;
    level.add("script.scr", testsupport::sampleLevelScript());
    level.add(testsupport::kSampleIntroCut, testsupport::sampleIntroCut());
    level.add(testsupport::kSampleCutTexts, testsupport::sampleCutTexts());
    install->writeLump(testsupport::kSampleLevelLump, level);
    std::strcpy(currentLevelName, "tutor");
    subtitles = 1;
    uint8_t* lump = requireLump(testsupport::kSampleLevelLump);
    ASSERT_NE(lump, nullptr);
    bindLevelScriptFromLump(lump);
    EXPECT_EQ(runActionNow("playIntro"), 0);
    ASSERT_EQ(cutScenePlaying, 1);
    frame();
    EXPECT_EQ(lineKey(cutPlayer), "");
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(lineKey(cutPlayer), "intro1");
    runUntilEnd();
    EXPECT_EQ(cutScenePlaying, 0);
    EXPECT_EQ(letterboxExtra, 0);
    subtitles = 0;
    bindLevelScriptFromLump(nullptr);
    resetDrawList();
    freeLumpsDownTo(kLumpLevelPermanent);
}

} // namespace
