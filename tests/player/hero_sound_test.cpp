// The hero's sounds on OpenAL Soft's loopback device: the swing swooshes start voices on
// their frames; the burning hands' loop sounds while the spell is held and no voice of it
// remains once it is released.
#include "hero_combat_fixture.h"

#include "audio/direct_sound.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "player/hero_reactions.h"
#include "render/view.h"
#include "game/pad_hooks.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/sound_frame.h"

#include <memory>

namespace {

class HeroSoundTest : public HeroCombatTest {
protected:
    void SetUp() override {
        HeroCombatTest::SetUp();
        audio = std::make_unique<testsupport::LoopbackAudio>();
        cameraEye = {480, 480, 100};
        cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
        testsupport::LumpBuilder globals;
        testsupport::addGlobalSounds(globals);
        writeLump("globsnd.lmp", globals);
        installHeroSpellHooks();
    }
    void TearDown() override {
        destroyAllObjects();
        shutdownSoundSystem();
        audio.reset();
        HeroCombatTest::TearDown();
    }
    // One hero frame, the sound update and a frame of mix; the frame's loudness.
    double mixFrame(Player* h, uint32_t held, uint32_t pressed = 0) {
        frame(h, held, pressed);
        return testsupport::mixGameFrame(*audio);
    }

    // Voices whose sources play now.
    static int playingVoices() {
        int n = 0;
        for (const SoundVoice& v : soundVoices)
            if (DirectSoundBuffer* b = soundBufferOf(v.buffer); b && b->sourceState() == AL_PLAYING) ++n;
        return n;
    }

    std::unique_ptr<testsupport::LoopbackAudio> audio;
};

TEST_F(HeroSoundTest, SwooshesStartVoicesFourFramesBeforeEachBlow) {
    ASSERT_TRUE(audio->open());
    Player* h = armedHero(0);
    wield(0, "longsword", 0); // metal: a second swoosh with each
    named("Dummy", v3(520, 480), 1000);
    const uint32_t attack = mask(ActAttack);
    mixFrame(h, attack, attack);
    const int start = h->stateStartTick;
    std::vector<int> starts;
    int before = playingVoices();
    for (int t = 1; t <= 41; ++t) {
        const bool press = t == 5;
        mixFrame(h, press ? attack : 0, press ? attack : 0);
        const int now = playingVoices();
        if (now > before) starts.push_back(gameTick - 1 - start);
        if (now > before) {
            EXPECT_EQ(now - before, 2) << "the medium and the metal swoosh";
        }
        before = now;
    }
    EXPECT_EQ(starts, (std::vector<int>{12, 30}));
}

TEST_F(HeroSoundTest, TheBurningHandsLoopEndsWithTheCast) {
    ASSERT_TRUE(audio->open());
    Player* h = armedHero(1);
    PlayerRecord& r = playerRecords[0];
    learnFeat(Feat::BurningHands, 0);
    for (int i = 0; i < kSpellSlots; ++i)
        if (r.spells[i].featBit == Feat::BurningHands) r.selectedSpell = int8_t(i);
    r.mana = 100;
    r.maxMana = 0;
    const uint32_t magic = mask(ActMagic);
    mixFrame(h, magic, magic);
    ASSERT_EQ(h->heroState, HeroCast);
    std::vector<double> held;
    for (int i = 0; i < 40; ++i) held.push_back(mixFrame(h, magic));
    ASSERT_GE(h->loopSound, 0) << "the loop started once the cast clip blended in";
    // The loop sounds long after one pass of its sample would have ended.
    for (size_t i = 12; i < held.size(); ++i) EXPECT_GT(held[i], 100.0) << "frame " << i;
    mixFrame(h, 0);
    EXPECT_EQ(h->heroState, HeroReady);
    EXPECT_EQ(h->loopSound, -1);
    std::vector<double> after;
    for (int i = 0; i < 6; ++i) after.push_back(mixFrame(h, 0));
    for (size_t i = 2; i < after.size(); ++i) EXPECT_LT(after[i], 50.0) << "frame " << i;
}

TEST_F(HeroSoundTest, ShoutsWaitForTheVoiceChannelWhileOtherReactionsPlay) {
    ASSERT_TRUE(audio->open());
    Player* h = armedHero(0);
    ASSERT_NE(h, nullptr);
    StreamChannel& voice = streamChannels[1];
    ASSERT_NE(voice.stream, nullptr) << "the loopback device gives the channel its stream";
    // A clip waiting on the voice channel (not held) keeps it busy.
    voice.queue[0] = StreamClip{};
    voice.queueCount = 1;
    ASSERT_NE(getStreamStatus(1), 0);
    for (const int event : {0, 2, 8, 9, 10}) {
        SCOPED_TRACE(event);
        const int32_t before = heroReactionLog.count;
        playHeroReaction(0, event);
        EXPECT_EQ(heroReactionLog.count - before, event <= 8 ? 0 : 1)
            << (event <= 8 ? "a shout is dropped" : "other reactions play");
    }
    voice.queueCount = 0;
    const int32_t before = heroReactionLog.count;
    playHeroReaction(0, 2);
    EXPECT_EQ(heroReactionLog.count - before, 1) << "with the channel free the shout plays";
}

} // namespace
