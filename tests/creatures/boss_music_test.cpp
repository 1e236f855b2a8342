// The bosses' music on the real stream service (the loopback device, a level clip index and
// its bank): the battle clips their releases queue as music, the battle music they start again
// while free when the channel falls idle, Lroderora's talk and self-destruction clips, the end
// entries Eldrith's and Sessth's deaths queue after their battle clips, nothing with the music
// option below 0.05; and Eldrith's end starting its cut scene "eldrithend".
#include "class_test_fixture.h"

#include "boss_music.h"
#include "creatures/eldrith.h"
#include "creatures/lroderora.h"
#include "creatures/sessth.h"
#include "game/script_game_hooks.h"
#include "play/story_flags.h"
#include "script/action_string.h"

#include <functional>

namespace {

const std::vector<std::string> kClips = {"mx_ba_mines3_l.vag",     "mx_cs_mine3_l.vag",  "mx_objcomp_mines3_l.vag",
                                         "mx_ba_eldrith_l.vag",    "mx_ba_grankeep_l.vag"};

class BossMusicTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("lilvarra.lmp", creatureLump(Lroderora::classAssets(), lilvarraLumpDesc()));
        writeLump("eldrith.lmp", creatureLump(Eldrith::classAssets(), eldrithLumpDesc()));
        writeLump("mtlcrate.lmp", mtlcrateLump());
        writeLump("sessth.lmp", creatureLump(Sessth::classAssets(), sessthLumpDesc()));
        clearZapPoints();
        scriptOwnsCamera = 0;
        cutScenePlaying = 0;
    }
    void TearDown() override {
        destroyAllObjects();
        music.reset();
        resetConversation();
        CreatureClassTest::TearDown();
    }
    void listen(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& moreEntries = {}) {
        music = std::make_unique<BossMusic>(*install, kClips, moreEntries);
    }
    Creature* boss(const char* name) {
        static const char* params[] = {"wait=1", "dialogScript=bossTalk", "callName=boss", nullptr};
        auto* c = static_cast<Creature*>(createObjectByClass(name, v3(0, 0), 0, params));
        c->active = 1;
        return c;
    }
    std::unique_ptr<BossMusic> music;
};

using Queue = std::vector<std::string>;

TEST_F(BossMusicTest, TheReleasesQueueTheBattleClipsAsMusic) {
    listen();
    ASSERT_TRUE(music->open());
    struct Case {
        const char* boss;
        Queue released;
    } cases[] = {{"Lroderora", {"mx_ba_mines3_l.vag 35"}},
                 {"Eldrith", {"mx_ba_eldrith_l.vag 35"}},
                 {"Sessth", {"mx_ba_grankeep_l.vag 35"}}};
    for (const Case& k : cases) {
        music->clear();
        Creature* c = boss(k.boss);
        c->trigger(0);
        EXPECT_EQ(c->mode, 0) << k.boss;
        EXPECT_EQ(music->queue(), k.released) << k.boss;
        // With the music option below 0.05 a release queues nothing.
        music->clear();
        musicVolume = 0.04f;
        Creature* quiet = boss(k.boss);
        quiet->trigger(0);
        EXPECT_EQ(quiet->mode, 0) << k.boss;
        EXPECT_EQ(music->queue(), Queue{}) << k.boss;
        musicVolume = 1.0f;
        delete c;
        delete quiet;
    }
}

TEST_F(BossMusicTest, WhileFreeTheyStartTheBattleMusicAgainWhenTheChannelFallsIdle) {
    listen();
    ASSERT_TRUE(music->open());
    // Lroderora once her fight is on, Sessth once he is no longer held.
    auto* lili = static_cast<Lroderora*>(boss("Lroderora"));
    lili->mode = 0;
    step(lili, 3);
    EXPECT_EQ(music->queue(), Queue{}) << "before the talk";
    setGameVar("talkedToRoderora", 1);
    step(lili, 3);
    EXPECT_EQ(music->queue(), Queue{"mx_ba_mines3_l.vag 35"}) << "once while the channel plays";
    delete lili;

    music->clear();
    auto* king = static_cast<Sessth*>(boss("Sessth"));
    step(king, 3);
    EXPECT_EQ(music->queue(), Queue{}) << "held";
    king->mode = 0;
    step(king, 3);
    EXPECT_EQ(music->queue(), Queue{"mx_ba_grankeep_l.vag 35"});
    // A dead king starts nothing.
    music->clear();
    king->hitPoints = 0;
    king->aiState = AiDying;
    step(king, 3);
    EXPECT_EQ(music->queue(), Queue{});
}

TEST_F(BossMusicTest, LroderorasTalkAndSelfDestructionHaveTheirOwnClips) {
    listen();
    ASSERT_TRUE(music->open());
    auto* lili = static_cast<Lroderora*>(boss("Lroderora"));
    lili->trigger(1);
    EXPECT_EQ(music->queue(), Queue{"mx_cs_mine3_l.vag 34"}) << "the talk's clip, not looping";
    music->clear();
    lili->hitPoints = 0;
    lili->setState(AiDying);
    EXPECT_EQ(music->queue(), Queue{"mx_objcomp_mines3_l.vag 34"});
}

TEST_F(BossMusicTest, EldrithsAndSessthsDeathsEndTheMusicAfterTheBattleClip) {
    for (const char* name : {"Eldrith", "Sessth"}) {
        const Queue battle = {std::string(name) == "Eldrith" ? "mx_ba_eldrith_l.vag 35" : "mx_ba_grankeep_l.vag 35"};
        listen();
        ASSERT_TRUE(music->open());
        Creature* c = boss(name);
        c->trigger(0);
        ASSERT_EQ(music->queue(), battle) << name;
        c->hitPoints = 0;
        c->setState(AiDying);
        Queue ended = battle;
        ended.push_back("end");
        EXPECT_EQ(music->queue(), ended) << name;
        delete c;
        music.reset();
    }
}

std::vector<size_t> cutScenesStarted;
void recordCutScene(const void*, size_t size) { cutScenesStarted.push_back(size); }

TEST_F(BossMusicTest, EldrithsEndStartsTheCutSceneOfHerLevel) {
    listen({{"eldrithend.cut", std::vector<uint8_t>(40, 7)}});
    ASSERT_TRUE(music->open());
    cutScenesStarted.clear();
    const CutSceneStartHook previous = setCutSceneStartHook(recordCutScene);
    installScriptGameHooks(); // as the game's start-up: a cut starts while a hero lives
    Player* h = hero(0, v3(600, 0));
    Creature* e = boss("Eldrith");
    e->hitPoints = 0;
    e->setState(AiDying);
    EXPECT_TRUE(cutScenesStarted.empty()) << "not before the shrink ends";
    ASSERT_TRUE(stepUntil(e, [&] { return getGameVar("SLEY_EldrithDead") != 0; }, 400));
    EXPECT_EQ(cutScenesStarted, std::vector<size_t>{40}) << "her level's \"eldrithend.cut\"";
    step(e, 30);
    EXPECT_EQ(cutScenesStarted.size(), 1u) << "once";
    setCutSceneStartHook(previous);
    scriptGameHooks = ScriptGameHooks{};
    (void)h;
}

} // namespace
