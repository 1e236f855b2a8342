// Eldrith and her swords: her boss numbers, the wait and the three triggers, the growths at
// two thirds and one third and the stage a restored record gives, the shield block, the thrown
// and falling swords giving her sword back (from her hand, a wall, a landing or their end), the
// sword rain's aims, skips and landing cues, the beam, her
// death step with the arena's plain props put away, the dissolve; and the faults mended: held
// bolts as checked references, a model without points, the Zap ring of one level, a restored
// dead Eldrith.
#include "class_test_fixture.h"

#include "creatures/eldrith.h"
#include "creatures/eldrith_sword.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "port/input/input_script_seam.h"
#include "props/ph_prop.h"
#include "props/prop.h"
#include "render/emitter_defs.h"
#include "render/trails.h"
#include "audio/sound_system.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/saved_objects.h"
#include "tests/support/testing/sound_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <set>

namespace {

// Each test writes her creature lump and the crate lump, empties the Zap point ring and the trails
// and bolts, and turns off script camera ownership and the cut-scene flag. TearDown clears the
// cut-scene flag and eldrithGone, which the dissolve tests set.
class EldrithTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("eldrith.lmp", creatureLump(Eldrith::classAssets(), eldrithLumpDesc()));
        writeLump("mtlcrate.lmp", mtlcrateLump());
        clearZapPoints();
        resetTrailsAndBolts();
        scriptOwnsCamera = 0;
        cutScenePlaying = 0;
    }
    void TearDown() override {
        cutScenePlaying = 0;
        eldrithGone = false;
        CreatureClassTest::TearDown();
    }
    // Makes her by class name at the given position with the given parameters. Setting active lets
    // her update run her AI.
    Eldrith* eldrith(ObjectParams params = nullptr, const Vec3& at = v3(0, 0)) {
        Eldrith* e = make<Eldrith>("Eldrith", at, params);
        e->active = 1;
        return e;
    }
    // Steps her and every sword once a frame.
    void stepAll(Eldrith* e, int n = 1) {
        for (int i = 0; i < n; ++i) {
            if (e) e->update();
            for (EldrithSword* s : objectsOf<EldrithSword>()) s->update();
            ++gameTick;
        }
    }
};

TEST_F(EldrithTest, BossNumbersAndHerCounters) {
    struct Case {
        int difficulty, players, hp;
    } cases[] = {{1, 1, 1500}, {3, 2, 12750}};
    // Hit points depend on difficulty and player count: 1500 at difficulty 1 with one player, and
    // 12750 at difficulty 3 with two.
    for (const Case& k : cases) {
        difficulty = k.difficulty;
        playerCount = k.players;
        Eldrith* e = eldrith();
        EXPECT_EQ(e->hitPoints, k.hp);
        EXPECT_EQ(e->maxHitPoints, k.hp);
        delete e;
    }
    std::set<int> attacks;
    // Sixty seeds must between them give every starting attack count from 3 to 6. Every one must
    // give a first attack time from 300 to 599.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        gameSeed = seed;
        Eldrith* e = eldrith();
        attacks.insert(e->attacksLeft);
        EXPECT_GE(e->attackReadyTime, 300);
        EXPECT_LT(e->attackReadyTime, 600);
        EXPECT_EQ(e->resistanceFlags & 0x11001u, 0x11001u);
        EXPECT_EQ(eldrithDrawCount, 10000000);
        EXPECT_EQ(e->anim.channels[0].time, 0.0f);
        EXPECT_EQ(e->stage, 0);
        delete e;
    }
    EXPECT_EQ(attacks, (std::set<int>{3, 4, 5, 6}));
}

TEST_F(EldrithTest, SheWaitsThenTheTriggersTakeTheHelmetOffAndOnAndReleaseHer) {
    // "wait=1" makes her ignore damage and state changes until a trigger comes.
    static const char* params[] = {"wait=1", "dialogScript=eldTalk", "callName=eld", nullptr};
    Eldrith* e = eldrith(params);
    const int16_t hp = e->hitPoints;
    e->takeDamage(100, nullptr, 8);
    EXPECT_EQ(e->hitPoints, hp);
    e->setState(AiWander);
    EXPECT_NE(e->aiState, AiWander);

    // The first trigger takes the helmet off and starts her talk from her own lump.
    e->trigger(1);
    EXPECT_EQ(e->aiState, kEldrithHelmetOff);
    EXPECT_EQ(conversation.speaker.get(), e);
    EXPECT_STREQ(conversation.lumpName, "eldrith.lmp");
    // The helmet clip's markers: bits 8, then 1, then 4.
    std::vector<uint32_t> seen;
    for (int i = 0; i < 540; ++i) {
        const uint32_t before = e->variantBits;
        step(e);
        // Masking with ~before keeps only the bits newly set in this step.
        if (e->variantBits != before) seen.push_back(e->variantBits & ~before);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{8, 1, 4}));
    EXPECT_EQ(e->aiState, kEldrithHelmetOff) << "the talk does not end by itself";

    // A second trigger puts the helmet on and zeroes the draw count. She then goes to chase within
    // 400 steps with every variant bit cleared.
    e->trigger(1);
    EXPECT_EQ(eldrithDrawCount, 0);
    EXPECT_EQ(e->aiState, kEldrithHelmetOn);
    ASSERT_TRUE(stepUntil(e, [&] { return e->aiState != kEldrithHelmetOn; }, 400));
    EXPECT_EQ(e->aiState, AiChase);
    EXPECT_EQ(e->variantBits, 0u);

    // trigger(0) sets mode 0, after which damage reaches her: 100 damage takes 100 hit points.
    e->trigger(0);
    EXPECT_EQ(e->mode, 0);
    e->takeDamage(100, nullptr, 8);
    EXPECT_EQ(e->hitPoints, hp - 100);
}

TEST_F(EldrithTest, OneHitAcrossBothThresholdsGrowsHerOnce) {
    Eldrith* e = eldrith();
    Player* h = hero(0, v3(400, 0));
    e->target.set(h);
    e->setState(AiChase);
    // 1500 minus 1001 is 499, which is below both 1000 (two thirds) and 500 (one third). Yet the
    // growth that follows leaves her at stage 1, not 2.
    e->takeDamage(1001, nullptr, 8);
    EXPECT_EQ(e->hitPoints, 499);
    EXPECT_EQ(e->aiState, kEldrithGrowth);
    const float scale = e->drawScale;
    // Each growth step adds 1/600 to drawScale.
    step(e);
    EXPECT_NEAR(e->drawScale, scale + 1.0f / 600.0f, 1e-5f);
    ASSERT_TRUE(stepUntil(e, [&] { return e->aiState != kEldrithGrowth; }, 400));
    EXPECT_EQ(e->stage, 1);
    EXPECT_EQ(e->height, 96.0f);
    EXPECT_EQ(e->moveSpeed, 130.0f);
    // Stage 1 reaches 55 beyond both radii: a hero 54 beyond them is in reach.
    h->position = v3(e->position.x + e->radius + h->radius + 54.0f, e->position.y);
    e->heading = 0;
    e->setState(AiChase);
    // Heading 0 faces +x, toward the hero. The attack time is put far ahead, so one step must take
    // her into guard rather than an attack.
    e->attackReadyTime = e->clock + 10000;
    step(e);
    EXPECT_EQ(e->aiState, kEldrithGuard);
}

// A growth is a test's milestone while an input script plays, and says the stage reached.
TEST_F(EldrithTest, EachGrowthIsAMilestoneWhileAnInputScriptPlays) {
    // The script holds only a comment line, so it loads but plays nothing.
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "krux-growth-milestone.script";
    std::ofstream(script) << "# nothing to play\n";
    // The variable's earlier value is kept so it can be restored after both passes.
    const char* before = std::getenv("KRUX_INPUT_SCRIPT");
    const std::string saved = before ? before : "";
    for (const bool scripted : {false, true}) {
        SCOPED_TRACE(scripted ? "scripted" : "plain");
        if (scripted) {
            setenv("KRUX_INPUT_SCRIPT", script.c_str(), 1);
            ASSERT_TRUE(loadInputScriptFromEnvironment());
        }
        destroyAllObjects();
        Eldrith* e = eldrith();
        // Stderr is captured across both hits. 600 takes her from 1500 to 900, below 1000, and 500
        // takes her to 400, below 500, so each hit starts one growth.
        testing::internal::CaptureStderr();
        for (const int hit : {600, 500}) {
            e->takeDamage(hit, nullptr, 8);
            ASSERT_EQ(e->aiState, kEldrithGrowth);
            if (!stepUntil(e, [&] { return e->aiState != kEldrithGrowth; }, 400)) break;
        }
        const std::string grown = testing::internal::GetCapturedStderr();
        // Scripted mode is ended before the next pass or the next test.
        endInputScript();
        EXPECT_EQ(e->stage, 2);
        EXPECT_EQ(grown, scripted ? "krux: boss \"Eldrith\" stage 1\nkrux: boss \"Eldrith\" stage 2\n" : "");
    }
    // The environment is put back as it was, or the variable is removed if it was not set.
    if (before)
        setenv("KRUX_INPUT_SCRIPT", saved.c_str(), 1);
    else
        unsetenv("KRUX_INPUT_SCRIPT");
    std::filesystem::remove(script);
}

TEST_F(EldrithTest, ARestoredRecordSetsTheStageFromItsHitPoints) {
    struct Case {
        int16_t hp;
        int stage;
    } cases[] = {{1500, 0}, {1001, 0}, {1000, 1}, {800, 1}, {501, 1}, {500, 2}, {1, 2}};
    for (const Case& k : cases) {
        Eldrith* e = eldrith();
        // Hit points go in bytes 6 and 7, low byte first. For example, 1000 is stored as 0xE8,
        // 0x03.
        uint8_t record[8] = {0, 0, 0, 0, 0, 0, uint8_t(k.hp & 0xFF), uint8_t(uint16_t(k.hp) >> 8)};
        e->restoreState(record, sizeof record);
        // The stage follows the restored hit points: above 1000 gives 0, 501 to 1000 gives 1, and
        // 500 or less gives 2. drawScale and height keep their stage-0 values.
        EXPECT_EQ(e->stage, k.stage) << k.hp;
        EXPECT_EQ(e->drawScale, 1.0f);
        EXPECT_EQ(e->height, 72.0f);
        delete e;
    }
}

TEST_F(EldrithTest, InGuardHerShieldBlocksAFrontalHit) {
    Eldrith* e = eldrith();
    // The hero stands 60 ahead on +x, in front of her.
    Player* h = hero(0, v3(60, 0));
    e->target.set(h);
    e->setState(kEldrithGuard);
    // Guard sets kBlockBit, and leaving guard clears it again.
    EXPECT_TRUE(e->resistanceFlags & kBlockBit);
    const int16_t hp = e->hitPoints;
    e->receiveHit(h, 20, 20, 100000, 0, 0, 8);
    EXPECT_EQ(e->hitPoints, hp) << "blocked";
    e->receiveHit(h, 20, 20, 100000, 0, 0, 8 | 0x40);
    EXPECT_LT(e->hitPoints, hp) << "an unblockable hit goes through";
    e->setState(AiChase);
    EXPECT_FALSE(e->resistanceFlags & kBlockBit);
}

TEST_F(EldrithTest, InGuardSheChoosesHerAttackByStageCountersAndDistance) {
    enum Where { InReach, Ahead300, Side300 };
    // The reach beyond both radii for stages 0, 1 and 2. InReach puts the hero 5 inside it.
    // Ahead300 is 300 along +x, in front at heading 0. Side300 is 300 along +y, to her side.
    const float kStageReach[3] = {36, 55, 70};
    struct Case {
        const char* what;
        int stage, attacksLeft, comboCount;
        Where where;
        bool swordAway, readyNow;
        std::set<int> chosen;  // over the seeds
    } cases[] = {
        {"no attacks left: bash or kick", 0, 0, 0, InReach, false, false, {kEldrithBash}},
        {"stage 0, first swing", 0, 3, 0, InReach, false, false, {AiMelee}},
        {"stage 0 after one swing: 1 in 3 the lunge", 0, 3, 1, InReach, false, false, {AiMelee, kEldrithLunge}},
        {"stage 0 after two: 1 in 2 the lunge", 0, 3, 2, InReach, false, false, {AiMelee, kEldrithLunge}},
        {"stage 1 combo", 1, 3, 0, InReach, false, false, {kEldrithCombo}},
        {"stage 2 combo", 2, 3, 0, InReach, false, false, {kEldrithCombo}},
        {"stage 0 out of reach: throw", 0, 3, 0, Ahead300, false, false, {kEldrithThrow}},
        {"stage 1 ahead: beam", 1, 3, 0, Ahead300, false, false, {kEldrithBeam}},
        {"stage 1 aside: throw", 1, 3, 0, Side300, false, false, {kEldrithThrow}},
        {"stage 2 aside: rain", 2, 3, 0, Side300, false, false, {kEldrithRain}},
        {"sword away: she waits", 0, 3, 0, Ahead300, true, false, {kEldrithGuard}},
        {"ready to chase", 0, 3, 0, Ahead300, false, true, {AiChase}},
    };
    for (const Case& k : cases) {
        std::set<int> chosen;
        std::set<int> counts;
        // 24 seeds per case. The set of states she goes to is compared whole, so a case that
        // expects two states needs both of them to appear.
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            gameSeed = seed;
            Eldrith* e = eldrith();
            Player* h = hero(0, v3(0, 0));
            e->stage = int8_t(k.stage);
            const float reach = e->radius + h->radius + kStageReach[k.stage];
            h->position = k.where == InReach ? v3(reach - 5.0f, 0) : k.where == Ahead300 ? v3(300, 0) : v3(0, 300);
            e->heading = 0;
            e->target.set(h);
            e->setState(kEldrithGuard);
            e->attacksLeft = int8_t(k.attacksLeft);
            e->comboCount = int8_t(k.comboCount);
            // readyNow puts the attack time 100 in the past. Otherwise it is 1000 ahead.
            e->attackReadyTime = k.readyNow ? e->clock - 100 : e->clock + 1000;
            // Variant bit 2 is stage 0's sword-away bit, which is set while the sword is thrown.
            if (k.swordAway) e->variantBits = 2;
            step(e);
            chosen.insert(e->aiState);
            // A swing records how much comboCount grew, and a lunge records -100 minus comboCount,
            // so -100 means the lunge reset the count to 0.
            if (e->aiState == AiMelee) counts.insert(e->comboCount - k.comboCount);
            if (e->aiState == kEldrithLunge) counts.insert(-100 - e->comboCount);
            // All objects are destroyed and the record's player pointer is cleared, because it
            // would otherwise still point at the destroyed hero.
            destroyAllObjects();
            playerRecords[0].player = nullptr;
        }
        EXPECT_EQ(chosen, k.chosen) << k.what;
        // A swing counts on; the lunge starts the count again.
        for (int c : counts) EXPECT_TRUE(c == 1 || c == -100) << k.what << " " << c;
    }
}

TEST_F(EldrithTest, TheLungeCarriesHerForwardAndWithTwoHeroesSheTurnsFromOneToTheOther) {
    Eldrith* e = eldrith();
    e->heading = 0;
    e->setState(kEldrithLunge);
    // Heading 0, so the lunge moves her along +x only.
    step(e, 80);
    EXPECT_NEAR(e->position.x, 72.0f, 2.0f) << "60 a second for 72 frames";
    EXPECT_NEAR(e->position.y, 0.0f, 0.01f);
    delete e;

    playerCount = 2;
    e = eldrith();
    Player* a = hero(0, v3(400, 0));
    Player* b = hero(1, v3(-400, 0));
    e->target.set(a);
    e->setState(AiChase);
    // A swap time of 0 is already past, so the first chase step may turn her toward the other
    // hero.
    e->heroSwapTime = 0;
    step(e);
    EXPECT_EQ(e->target.get(), b);
    // The next swap is set 299 to 599 ticks ahead.
    EXPECT_GE(e->heroSwapTime - e->clock, 300 - 1);
    EXPECT_LT(e->heroSwapTime - e->clock, 600);
    step(e, 10);
    EXPECT_EQ(e->target.get(), b) << "not before the swap time";
}

TEST_F(EldrithTest, AThrownSwordFliesAtTwiceHerDamageAndComesBackToHerHand) {
    Eldrith* e = eldrith();
    Player* h = hero(0, v3(250, 0));
    e->target.set(h);
    e->setState(kEldrithThrow);
    // Up to 120 steps for the throw to release a sword.
    ASSERT_TRUE(stepUntil(e, [&] { return !objectsOf<EldrithSword>().empty(); }, 120));
    EldrithSword* s = objectsOf<EldrithSword>()[0];
    EXPECT_EQ(s->mode, kSwordThrown);
    EXPECT_EQ(s->minDamage, 2 * e->minDamage);
    EXPECT_EQ(s->maxDamage, 2 * e->maxDamage);
    EXPECT_EQ(e->variantBits, 2u) << "stage 0's sword-away bit";
    EXPECT_FALSE(e->swordInHand());
    // It flies, turns back and is taken again within 12 of her hand.
    int frames = 0;
    while (!objectsOf<EldrithSword>().empty() && frames < 400) stepAll(e), ++frames;
    EXPECT_TRUE(objectsOf<EldrithSword>().empty());
    EXPECT_LT(frames, 300) << "reached her hand before its end";
    EXPECT_EQ(e->variantBits, 0u);
    EXPECT_TRUE(e->swordInHand());
}

TEST_F(EldrithTest, ASwordWithoutItsTargetTurnsBackAndOneThatNeverArrivesStillGivesItBack) {
    Eldrith* e = eldrith();
    NamedCreature* t = named("Gnoll", v3(300, 0), 100);
    const Vec3 at{0, 0, 40}, v{400, 0, 0};
    // A thrown sword flying at 400 along +x toward a named creature 300 away, with her as owner.
    // She starts with the sword-away bit set.
    auto* s = createPooledObject<EldrithSword>(t, nullptr, nullptr, &at, &v, int16_t(0x4000), e, kSwordThrown, 2, 4);
    e->variantBits = 2;
    stepAll(nullptr, 5);
    EXPECT_FALSE(s->returning);
    // With its target deleted, the sword turns back on its next step.
    delete t;
    stepAll(nullptr, 1);
    EXPECT_TRUE(s->returning) << "at once";

    // One that never reaches her hand ends at 300 ticks and gives the sword back.
    e->position = v3(5000, 5000);  // far: it cannot come home
    e->variantBits = 2;
    const Vec3 far{-3000, 0, 40};
    auto* lost = createPooledObject<EldrithSword>(nullptr, nullptr, nullptr, &far, &v, int16_t(0x4000), e,
                                                  kSwordThrown, 2, 4);
    ASSERT_NE(lost, nullptr);
    // Every sword but the lost one is deleted, so the loop ends on the lost sword alone.
    for (EldrithSword* x : objectsOf<EldrithSword>())
        if (x != lost) delete x;
    e->variantBits = 2;
    const int32_t start = gameTick;
    while (!objectsOf<EldrithSword>().empty() && gameTick - start < 400) stepAll(nullptr);
    // The sword is deleted by its update at tick 300. The loop's last increment makes the count
    // 301.
    EXPECT_EQ(gameTick - start, 301) << "deleted by its update at 300 ticks";
    EXPECT_EQ(e->variantBits, 0u);
}

TEST_F(EldrithTest, AThrownSwordThatHitsAWallBurstsAndSheHasHerSwordAgain) {
    // The block runs from x 120 to 200 and y -100 to 100, and is 200 high.
    world->addFloor(FakeFloor{120, -100, 200, 100, 200});  // a block of the world, 200 high, from x = 120 on
    Eldrith* e = eldrith();
    NamedCreature* t = named("Gnoll", v3(300, 0), 100);
    e->variantBits = 2;
    const Vec3 at{0, 0, 40}, v{400, 0, 0};
    ASSERT_NE(createPooledObject<EldrithSword>(t, nullptr, nullptr, &at, &v, int16_t(0x4000), e, kSwordThrown, 2, 4),
              nullptr);
    const int bursts0 = bursts(EffectSmokeBurstFlash);
    int frames = 0;
    while (!objectsOf<EldrithSword>().empty() && frames < 60) stepAll(nullptr), ++frames;
    EXPECT_TRUE(objectsOf<EldrithSword>().empty());
    // At 400 a second the sword covers about 6.67 a frame, so it reaches x 120 in about 18 frames.
    EXPECT_LE(frames, 20) << "gone at the wall, 120 away at 400 a second, before it would turn back";
    EXPECT_EQ(bursts(EffectSmokeBurstFlash), bursts0 + 1);
    EXPECT_EQ(e->variantBits, 0u);
    EXPECT_TRUE(e->swordInHand());
}

TEST_F(EldrithTest, TheSwordRainAimsAtBothHeroesSkipsUnevenFloorAndTheFirstLandingGivesTheSwordBack) {
    // The rain's cues, long enough to be found in their effect slots once all have landed.
    CreatureLumpDesc d = eldrithLumpDesc();
    AnmCueDesc cue;
    // Cue length 600 keeps each cue in its effect slot until every sword has landed.
    cue.length = 600;
    for (const char* name : {"spel_cas_eld_swordfall.anm", "spel_end_eld_swordfall.anm", "spel_hit_eld_swordfall.anm"})
        d.extra[name] = buildAnmCue(cue);
    writeLump("eldrith.lmp", creatureLump(Eldrith::classAssets(), d));
    // Counts the effect slots that play the named cue and are linked to o.
    const auto cueOn = [](const char* name, GameObject* o) {
        int n = 0;
        for (const EffectSlot& slot : effectSlots)
            n += slot.stack.count > 0 && slot.stack.channels[0].clip == requireLumpEntry("eldrith.lmp", name) &&
                 slot.objectLink.get() == o;
        return n;
    };
    // Counts the effect slots that play the named cue, whatever object they are linked to.
    const auto cueAnywhere = [](const char* name) {
        int n = 0;
        for (const EffectSlot& slot : effectSlots)
            n += slot.stack.count > 0 && slot.stack.channels[0].clip == requireLumpEntry("eldrith.lmp", name);
        return n;
    };
    playerCount = 2;
    Eldrith* e = eldrith();
    e->stage = 2;
    Player* a = hero(0, v3(200, 0));
    Player* b = hero(1, v3(-200, 100));
    e->target.set(a);
    e->setState(kEldrithRain);
    ASSERT_TRUE(stepUntil(e, [&] { return !objectsOf<EldrithSword>().empty(); }, 120));
    const auto swords = objectsOf<EldrithSword>();
    EXPECT_EQ(swords.size(), 6u);
    EXPECT_EQ(e->variantBits, 4u) << "stage 2's sword-away bit";
    int atA = 0, atB = 0;
    for (EldrithSword* s : swords) {
        EXPECT_EQ(s->mode, kSwordFalling);
        // The sword's line from 500 above her passes through its aim on the floor.
        const float t = -(s->position.z - 0.0f) / s->velocity.z;
        const Vec3 land{s->position.x + s->velocity.x * t, s->position.y + s->velocity.y * t, 0};
        if (std::hypot(land.x - a->position.x, land.y - a->position.y) < 0.5f) ++atA;
        if (std::hypot(land.x - b->position.x, land.y - b->position.y) < 0.5f) ++atB;
    }
    EXPECT_EQ(atA, 1);
    EXPECT_EQ(atB, 1);
    for (EldrithSword* s : swords) EXPECT_EQ(cueOn("spel_cas_eld_swordfall.anm", s), 1);
    // They fall; the first to land gives the sword back with the end cue, each later one on
    // the floor plays the hit cue.
    // They fall; the heroes let them through, so that every sword lands on the floor. The
    // first to land gives the sword back with the end cue, each later one plays the hit cue.
    a->flags |= NotSolid;
    b->flags |= NotSolid;
    // A sword counts as landed when it first turns to returning. down keeps each sword from being
    // counted twice.
    std::vector<bool> down(swords.size(), false);
    int landings = 0;
    for (int i = 0; i < 200 && landings < int(swords.size()); ++i) {
        stepAll(nullptr);
        const int before = landings;
        for (size_t k = 0; k < swords.size(); ++k)
            if (!down[k] && swords[k]->returning) down[k] = true, ++landings;
        // These checks run on the frame of the first landing. If several swords land on that
        // frame, the hit-cue count must match the extra ones.
        if (before == 0 && landings > 0) {
            EXPECT_EQ(cueAnywhere("spel_end_eld_swordfall.anm"), 1) << "the first landing's";
            EXPECT_EQ(cueAnywhere("spel_hit_eld_swordfall.anm"), landings - 1);
            EXPECT_EQ(e->variantBits, 0u) << "and the sword back";
        }
    }
    ASSERT_EQ(landings, int(swords.size()));
    EXPECT_EQ(cueAnywhere("spel_end_eld_swordfall.anm"), 1) << "once";
    EXPECT_EQ(cueAnywhere("spel_hit_eld_swordfall.anm"), int(swords.size()) - 1) << "each later one";
    // The landed swords are removed so the second rain starts with none.
    for (EldrithSword* s : objectsOf<EldrithSword>()) delete s;

    // A floor 13 off her height takes no sword.
    world->addFloor(FakeFloor{150, -50, 250, 50, 13});
    world->addFloor(FakeFloor{-250, 50, -150, 150, 13});
    e->variantBits = 0;
    e->setState(kEldrithRain);
    gameSeed = 77;
    // The rain has fallen once the sword-away bit is set again.
    ASSERT_TRUE(stepUntil(e, [&] { return e->variantBits != 0; }, 120));
    EXPECT_LE(objectsOf<EldrithSword>().size(), 4u) << "the two heroes' swords are skipped";
}

TEST_F(EldrithTest, AFallingSwordWhoseOwnerIsGoneBurstsAtOnce) {
    Eldrith* e = eldrith();
    // A falling sword 300 up whose owner is deleted before its first update.
    const Vec3 at{0, 0, 300}, v{0, 0, -500};
    auto* s = createPooledObject<EldrithSword>(nullptr, nullptr, nullptr, &at, &v, int16_t(0x4000), e, kSwordFalling,
                                               2, 4);
    ASSERT_NE(s, nullptr);
    delete e;
    const int bursts0 = bursts(EffectSmokeBurstFlash);
    s->update();
    EXPECT_TRUE(objectsOf<EldrithSword>().empty());
    EXPECT_EQ(bursts(EffectSmokeBurstFlash), bursts0 + 1);
}

TEST_F(EldrithTest, TheBeamShocksAnActorAheadEveryTwelfthTick) {
    Eldrith* e = eldrith();
    e->stage = 1;
    // The actor stands 200 ahead on +x with 1000 hit points.
    NamedCreature* actor = named("Gnoll", v3(200, 0), 1000);
    e->setState(kEldrithBeam);
    int hits = 0;
    int16_t last = actor->hitPoints;
    for (int i = 0; i < 200 && e->aiState == kEldrithBeam; ++i) {
        step(e);
        if (actor->hitPoints != last) {
            EXPECT_EQ(last - actor->hitPoints, 6);
            // step advances gameTick, so the tick of the hit is one before the current one, and it
            // is a multiple of 12.
            EXPECT_EQ((gameTick - 1) % 12, 0);
            EXPECT_EQ(actor->damageKinds & 0xC0u, 0xC0u);
            ++hits;
            last = actor->hitPoints;
        }
        if (e->beamStarted && (e->anim.flags & kHitChannelRuns)) {
            EXPECT_EQ(actor->shockTime, 2.0f);
            // damageKinds is cleared so the next hit's bits are checked afresh.
            actor->damageKinds = 0;
        }
    }
    EXPECT_GT(hits, 3);
    EXPECT_EQ(e->aiState, kEldrithGuard);
}

TEST_F(EldrithTest, HerDeathStepRunsOnceAndPutsThePlainPropsAway) {
    Eldrith* e = eldrith();
    Player* h = hero(0, v3(600, 0));
    // A quest with this title is on hero 0's record. Entering the dying state removes it.
    std::strcpy(playerRecords[0].quests[0].titleKey, "OnyxQuestTitle");
    playerRecords[0].questCount = 1;
    const Vec3 p1 = v3(100, 100), p2 = v3(-100, 100);
    Prop* plain = createPooledObject<Prop>(&p1, int16_t(0));
    PhProp* derived = createPooledObject<PhProp>(&p2, "eldrith.lmp", "offsword.vif", "offsword.tex", 1, 0, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(derived, nullptr);
    const uint32_t derivedFlags = derived->flags;
    // A floor sprite that the death step must clear.
    addFloorSprite(v3(0, 0), Angle16(0), 30.0f, 0, 1);
    e->hitPoints = 0;
    e->setState(AiDying);
    EXPECT_EQ(playerRecords[0].questCount, 0);
    ASSERT_TRUE(stepUntil(e, [&] { return getGameVar("SLEY_EldrithDead") != 0; }, 400));
    EXPECT_TRUE(decalSizes().empty()) << "floor sprites cleared";
    EXPECT_EQ(plain->flags & (kMarkerFlags | NotSaved), kMarkerFlags | NotSaved);
    EXPECT_EQ(derived->flags, derivedFlags) << "a derived prop is left alone";
    EXPECT_STREQ(topClipName(e), "idle3.anm");
    // Not again: a second run would clear the variable's effects again.
    setGameVar("SLEY_EldrithDead", 0);
    step(e, 60);
    EXPECT_EQ(getGameVar("SLEY_EldrithDead"), 0) << "the step ran once";
    // The hidden prop is freed with the level.
    const int32_t live = liveGameObjects;
    destroyAllObjects();
    EXPECT_LT(liveGameObjects, live);
    EXPECT_EQ(liveGameObjects, 0);
    (void)h;
}

TEST_F(EldrithTest, ATriggerDuringTheCutSceneDissolvesHerThenTheArenaRumbles) {
    Eldrith* e = eldrith();
    // With a cut scene playing, the trigger starts the dissolve instead of the helmet.
    cutScenePlaying = 1;
    e->trigger(1);
    EXPECT_TRUE(e->crateRising);
    EXPECT_EQ(e->riseHeight, -24.0f);
    const int mist = eldrithMistEmitter.liveCount, sparks = eldrithMistShortEmitter.liveCount;
    step(e);
    EXPECT_EQ(eldrithMistEmitter.liveCount - mist, 165);
    EXPECT_EQ(eldrithMistShortEmitter.liveCount - sparks, 250) << "her points in the band give the most sparks";
    int frames = 1;
    while (!e->gone && frames < 2000) step(e), ++frames;
    EXPECT_TRUE(e->gone);
    EXPECT_TRUE(eldrithGone);
    // 24 + 36 + 165 / 20 = 68.25 units at 0.0559 a frame.
    EXPECT_NEAR(frames, int((24.0f + 36.0f + 8.25f) / 0.0559f), 3);
    step(e, 5);
    // Five steps after she is gone she is hidden.
    EXPECT_TRUE(e->flags & Hidden);
}

// ---- The faults mended ----

TEST_F(EldrithTest, AHeldBoltThatExpiredIsNotTakenFromItsNextOwner) {
    // One Zap point at (300, 0, 50). Growth with slot 0 and a repick time far ahead makes her bolt
    // strike from that point.
    addZapPoint(v3(300, 0, 50));
    Eldrith* e = eldrith();
    e->setState(kEldrithGrowth);
    e->zapRepickTime = e->clock + 100000;
    e->zapSlot = 0;
    step(e);
    LightningBolt* mine = resolveBoltRef(e->boltHandle);
    ASSERT_NE(mine, nullptr);
    // Not refreshed for three ticks: the renderer releases it and another owner gets it.
    gameTick += 3;
    // The bolt was not refreshed for three ticks, so its expiry tick is behind gameTick.
    ASSERT_LT(mine->expiryTick, gameTick);
    mine->active = 0;  // as the renderer's bolt pass does with an expired bolt
    // With her record inactive, the next bolt made takes the same record.
    LightningBolt* other = createLightningBolt(v3(-500, -500), v3(-400, -400), 360, 5, 15.9f, 8.5f);
    ASSERT_EQ(other, mine) << "the same record dealt again";
    EXPECT_EQ(resolveBoltRef(e->boltHandle), nullptr) << "her reference is none now";
    step(e);
    EXPECT_EQ(other->from.x, -500.0f) << "the other owner's bolt is left alone";
    EXPECT_NE(resolveBoltRef(e->boltHandle), nullptr) << "she made one of her own";
    EXPECT_NE(resolveBoltRef(e->boltHandle), other);
}

// With no points in the model, the dissolve has nowhere to emit sparks.
TEST_F(EldrithTest, ADissolveOverAModelWithoutPointsMakesNoSparks) {
    CreatureLumpDesc d = eldrithLumpDesc();
    d.points.clear();
    writeLump("eldrith.lmp", creatureLump(Eldrith::classAssets(), d));
    Eldrith* e = eldrith();
    cutScenePlaying = 1;
    e->trigger(1);
    // A rise height of 0 skips the crate's rise.
    e->riseHeight = 0;
    const int sparks = eldrithMistShortEmitter.liveCount;
    step(e, 10);
    EXPECT_EQ(eldrithMistShortEmitter.liveCount, sparks);
}

TEST_F(EldrithTest, TheZapStrikeComesOnlyFromPointsOfThisLevel) {
    // Three Zap points: five slots are never written.
    for (int i = 0; i < 3; ++i) createObjectByClass("Zap", v3(100.0f * float(i + 1), 0, 0), 0, nullptr);
    EXPECT_EQ(zapPointTotal, 3);
    Eldrith* e = eldrith();
    std::set<int> struckFrom;
    // Every slot is tried. Each bolt that resolves must start at one of the three points.
    for (int slot = 0; slot < kZapPointCount; ++slot) {
        resetTrailsAndBolts();
        e->setState(kEldrithGrowth);
        e->zapRepickTime = e->clock + 100000;
        e->zapSlot = int8_t(slot);
        // Her handle is cleared so each slot's strike is judged by a fresh bolt.
        e->boltHandle = BoltRef::None;
        step(e);
        if (LightningBolt* b = resolveBoltRef(e->boltHandle)) struckFrom.insert(int(b->from.x));
    }
    EXPECT_EQ(struckFrom, (std::set<int>{100, 200, 300})) << "never from the origin";
    // A level load empties the ring: an earlier level's points are no targets.
    clearZapPoints();
    resetTrailsAndBolts();
    e->setState(kEldrithGrowth);
    e->zapRepickTime = e->clock + 100000;
    e->zapSlot = 0;
    e->boltHandle = BoltRef::None;
    step(e);
    EXPECT_EQ(resolveBoltRef(e->boltHandle), nullptr);
}

TEST_F(EldrithTest, SavedAfterHerDissolveSheComesBackGone) {
    Eldrith* e = eldrith();
    // Zero hit points at save time is what brings her back gone.
    e->hitPoints = 0;
    std::vector<uint8_t> block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    // After the reload exactly one Eldrith must exist, gone and with the marker flags set.
    loadObjectBlock(levelObjectClasses(), block.data(), block.size());
    const auto all = objectsOf<Eldrith>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0]->gone);
    EXPECT_EQ(all[0]->flags & kMarkerFlags, kMarkerFlags);
}

// ---- Her growth on the sound device ----

class EldrithSoundTest : public EldrithTest {
protected:
    // The sound system starts after the loopback device, with all groups at full volume.
    void SetUp() override {
        EldrithTest::SetUp();
        audio = std::make_unique<LoopbackAudio>();
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
        // Again, so that the sound layer registers the cues' samples.
        writeLump("eldrith.lmp", creatureLump(Eldrith::classAssets(), eldrithLumpDesc()));
    }
    void TearDown() override {
        // Objects and the sound system go before the base teardown. The audio device is released
        // last.
        destroyAllObjects();
        shutdownSoundSystem();
        EldrithTest::TearDown();
        audio.reset();
    }
    // One frame of her and the sound; the frame's samples.
    size_t frame(Eldrith* e) {
        step(e);
        mixGameFrame(*audio);
        return audio->frames() - audio->gameFrameLength();
    }
    std::unique_ptr<LoopbackAudio> audio;
};

TEST_F(EldrithSoundTest, TheGrowthLoopSoundsUntilItsEndCue) {
    ASSERT_TRUE(audio->open());
    Eldrith* e = eldrith();
    // n is the number of samples in a 60th of a second.
    const size_t n = size_t(audio->rate() / 60);
    e->setState(kEldrithGrowth);
    // The loop repeats through the growth (300 frames): every later 30-frame stretch sounds.
    std::vector<size_t> starts;
    while (e->aiState == kEldrithGrowth && starts.size() < 400) starts.push_back(frame(e));
    ASSERT_GE(starts.size(), 290u);
    // Its pitch tells the loop from the end cue (read on frames within a tone, not at its
    // edges).
    const auto loud = [&](size_t first) { return channelRms(audio->samples(), first, n, 0) > 300.0; };
    const auto pitch = [&](size_t first) { return channelFrequency(audio->samples(), first, n, 0, audio->rate()); };
    // Three 30-frame windows through the growth. Each needs at least 10 loud frames, and at least
    // 8 loud frames whose neighbours are also loud, each pitched within 15 Hz of the loop's tone.
    for (size_t from : {40u, 150u, 260u}) {
        int sounding = 0, pitched = 0;
        for (size_t i = from; i < from + 30; ++i) {
            if (!loud(starts[i])) continue;
            ++sounding;
            // A loud frame with a quiet neighbour lies at a tone's edge, so its pitch is not read.
            if (!loud(starts[i - 1]) || !loud(starts[i + 1])) continue;
            ++pitched;
            EXPECT_NEAR(pitch(starts[i]), kSampleEldrithGrowHertz, 15.0) << "frame " << i;
        }
        EXPECT_GE(sounding, 10) << "frames " << from << " on";
        EXPECT_GE(pitched, 8) << "frames " << from << " on";
    }
    // Then the end cue alone (the loop stopped with it), and silence once it has played.
    std::vector<double> after;
    std::vector<size_t> afterStarts;
    for (int i = 0; i < 40; ++i) {
        afterStarts.push_back(frame(e));
        after.push_back(channelRms(audio->samples(), afterStarts.back(), n, 0));
    }
    // One of the first 8 frames after the growth must be loud. Those with loud neighbours must
    // carry the end cue's pitch. From frame 20 on, every frame must be quiet.
    EXPECT_GT(*std::max_element(after.begin(), after.begin() + 8), 300.0) << "the end cue";
    int endPitched = 0;
    for (size_t i = 1; i < 8; ++i) {
        if (after[i - 1] <= 300.0 || after[i] <= 300.0 || after[i + 1] <= 300.0) continue;
        ++endPitched;
        EXPECT_NEAR(pitch(afterStarts[i]), kSampleEldrithGrowEndHertz, 15.0) << "frame " << i;
    }
    EXPECT_GE(endPitched, 4) << "the end cue's tone, no loop under it";
    for (size_t i = 20; i < after.size(); ++i) EXPECT_LT(after[i], 50.0) << "frame " << i;
}

} // namespace
