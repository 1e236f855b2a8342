// The damage reaction of creatures (alarm, flash, blood and gore, knock-back, hurt state,
// manners of death, experience) and the affliction timers.
#include "toolkit_fixture.h"

#include "creatures/hit.h"
#include "creatures/projectile.h"
#include "player/player_record.h"
#include "props/ph_prop.h"
#include "render/emitter_defs.h"
#include "render/floor_sprites.h"
#include "render/trails.h"
#include "render/vif_model.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/vif_builder.h"
#include "port/input/input_script_seam.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace testsupport;

namespace {

// Any address stands for a posed model where only its presence matters (the model queries
// treat an address they have not fixed up as no model).
const uint8_t kSomeModel[256] = {};

class DamageTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        initFloorSprites();
        // Both class fields of every player record are set to the same hero class, so no test
        // inherits a class left behind by an earlier one.
        for (PlayerRecord& r : playerRecords) r.heroClass = r.progressionClass = HeroFighter;
        // A model with body points, as the fix-up leaves it (no device: no buffers).
        pointModel = VifBuilder()
                         .cubePart(-8, 8)
                         .point({{0, 0, 160}, 0, 40})
                         .point({{64, 0, 320}, 0, 30})
                         .point({{-64, 0, 480}, 0, 20})
                         .build();
        // The model must be fixed up before its address goes to updateAfflictions; the model
        // queries treat an address that was not fixed up as no model. TearDown releases it with
        // the same size.
        fixUpModel(pointModel.data(), int32_t(pointModel.size()));
    }
    void TearDown() override {
        releaseModel(pointModel.data(), int32_t(pointModel.size()));
        ToolkitTest::TearDown();
    }
    // Built with one cube part and three body points; only the burning and shock tests pass it in.
    std::vector<uint8_t> pointModel;
    // Books the hit and runs the reaction.
    void hurt(NamedCreature* c, int amount, uint32_t kinds, GameObject* by = nullptr,
              const uint8_t* model = nullptr) {
        // takeDamage only books the hit on the creature (hit points, damageTaken, damageKinds,
        // attacker, frame). processDamage then reacts to what was booked and empties damageTaken
        // and damageKinds, so the two calls must come in this order.
        c->takeDamage(amount, by, kinds);
        // A null model means the reaction runs as if the creature had no posed model.
        c->processDamage(model);
    }
    std::vector<GutChunk*> pieces() { return objectsOf<GutChunk>(); }
};

// Booked hits add up: 20 - 4 - 3 leaves 13 hit points, damageTaken 7, and the kinds are OR-ed
// together.
TEST_F(DamageTest, TakeDamageBooksTheHitForTheReaction) {
    NamedCreature* c = named("Kobold", v3(0, 0), 20);
    GameObject* shooter = named("Gnoll", v3(0, -300));
    const Vec3 at = v3(0, -100, 10);
    Projectile* arrow = createPooledObject<Projectile>(&at, shooter);
    gameTick = 321;
    c->takeDamage(4, arrow, HitPiercing);
    c->takeDamage(3, nullptr, HitFire);
    EXPECT_EQ(c->hitPoints, 13);
    EXPECT_EQ(c->damageTaken, 7);
    EXPECT_EQ(c->damageKinds, uint32_t(HitPiercing | HitFire));
    EXPECT_EQ(c->lastHitFrame, 321);
    EXPECT_EQ(c->attacker.get(), shooter) << "an owned missile's shooter is blamed";
    // The arrow sits at -y, so the push points to +y, a quarter turn (0x4000) from heading 0,
    // which points along +x.
    EXPECT_EQ(c->knockbackHeading, 0x4000) << "hit from -y: pushed toward +y";
    EXPECT_EQ(c->heading, 0) << "the hit does not turn the creature";
    // With the shooter gone, blame falls back to the missile itself.
    delete shooter; // a missile without shooter is blamed itself
    c->takeDamage(1, arrow, HitPiercing);
    EXPECT_EQ(c->attacker.get(), arrow);
    // After the extra 1 point above, hit points are 12. In mode 3 the 5-point hit is dropped and
    // they stay at 12.
    c->mode = 3;
    c->takeDamage(5, arrow, HitSlashing);
    EXPECT_EQ(c->hitPoints, 12) << "a hidden creature ignores hits";
}

TEST_F(DamageTest, NewDamageAlarmsFlashesAndBleeds) {
    NamedCreature* c = named("Kobold", v3(0, 0), 20);
    // The alarm reaches the Gnoll at 500 but not the one at 700, so its reach lies between those
    // two distances.
    NamedCreature* near = named("Gnoll", v3(500, 0));
    NamedCreature* far = named("Gnoll", v3(700, 0));
    // Heading 0x4000 means the hit came from -y, which fixes where the blood point lands.
    c->knockbackHeading = 0x4000;
    hurt(c, 5, HitSlashing, nullptr);
    EXPECT_EQ(near->notices, std::vector<int>{0});
    EXPECT_TRUE(far->notices.empty());
    EXPECT_EQ(c->notices, std::vector<int>{0}) << "the wounded hears its own alarm";
    EXPECT_TRUE(c->flags & HitFlash);
    // The reaction has consumed the booked damage.
    EXPECT_EQ(c->damageTaken, 0);
    EXPECT_EQ(c->damageKinds, 0u);
    EXPECT_EQ(allBursts(), 1);
    EXPECT_EQ(bursts(EffectBlood), 1);
    // Radius 24: straight above, 36 up.
    ASSERT_EQ(bloodPoints().size(), 1u);
    EXPECT_EQ(bloodPoints()[0].x, 0.0f);
    EXPECT_EQ(bloodPoints()[0].z, 36.0f);
    ASSERT_GE(pieces().size(), 1u);
    EXPECT_STREQ(pieces().back()->textureName, "gutchunks.tex");

    // A wide body bleeds half its radius toward the attacker.
    NamedCreature* big = named("Ogre", v3(0, 0), 50);
    // With radius 40 and a push toward +x, the attacker side is -x, so the blood point sits at 40
    // / 2 = 20 toward -x, that is x = -20.
    big->radius = 40;
    big->knockbackHeading = 0; // pushed toward +x: the attacker stood at -x
    // Ends the first creature's blood so that bloodPoints() holds only the Ogre's point.
    endAllEffects();
    hurt(big, 5, HitBlunt);
    ASSERT_EQ(bloodPoints().size(), 1u);
    const Vec3 p = bloodPoints()[0];
    EXPECT_NEAR(p.x, -20.0f, 0.01f);
    EXPECT_NEAR(p.y, 0.0f, 0.01f);

    // Fire and magic spill nothing; no new damage reacts not at all.
    const int calls = allBursts();
    hurt(c, 2, HitFire);
    EXPECT_EQ(allBursts(), calls);
    // The flash is cleared by hand so the check below can tell whether a hit of 0 sets it again.
    c->flags &= ~uint32_t(HitFlash);
    hurt(c, 0, HitSlashing);
    EXPECT_FALSE(c->flags & HitFlash) << "an immune hit of 0: no flash";
    EXPECT_EQ(allBursts(), calls);
}

TEST_F(DamageTest, GoreSuitsTheBody) {
    // Each row gives a body and the gore expected from one blunt hit: the burst effect (-1 for
    // none), the added hit sparks, whether the chunks use the yellow texture, and one goreFlags
    // value the chunks must contain (-1 for no chunks).
    struct Case {
        const char* name;
        int32_t type; // playerIndex of spiders
        float cold;
        int effect;   // -1 none
        int sparks;
        bool yellow;
        int32_t firstKind;
    } cases[] = {
        {"Kobold", 0, 0, 0, 0, false, 1},
        {"Kobold", 0, 5, 10, 0, false, -1},     // frozen: ice
        {"Spider", 1, 0, 10, 0, false, -1},
        {"SmallSpider", 2, 0, 11, 0, false, -1},
        {"Spider", 0, 0, 9, 0, true, 3},
        {"OnyxGolem", 0, 0, 11, 0, false, -1},
        {"Gargoyle", 0, 0, 11, 0, false, -1},
        {"Skeleton", 0, 0, 2, 0, false, -1},
        {"BrassGolem", 0, 0, -1, 30, false, -1},
        {"Slime", 0, 0, 3, 0, false, 5},
        {"GelCube", 0, 0, 4, 0, false, -1},
        {"Wisp", 0, 0, -1, 0, false, -1},
        {"Zombie", 0, 0, 9, 0, true, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts with no objects and no particles, so burst and piece counts belong to
        // this case alone.
        destroyAllObjects();
        clearParticles();
        // The spark emitter's count is read before the hit and compared as a difference.
        const int sparks = hitSparkEmitter.liveCount;
        NamedCreature* c = named(k.name, v3(0, 0), 100);
        c->playerIndex = k.type;
        c->coldTime = k.cold;
        hurt(c, 5, HitBlunt);
        EXPECT_EQ(allBursts(), k.effect < 0 ? 0 : 1);
        if (k.effect >= 0) {
            EXPECT_EQ(bursts(k.effect), 1);
        }
        EXPECT_EQ(hitSparkEmitter.liveCount - sparks, k.sparks);
        const auto gore = pieces();
        if (k.firstKind < 0) {
            EXPECT_TRUE(gore.empty());
        } else {
            ASSERT_FALSE(gore.empty());
            // Pieces come out in list order; the first one built is the first row's.
            GutChunk* first = gore.back();
            // Gore chunks are marked NotSaved, so they never go into a save.
            for (GutChunk* g : gore) EXPECT_EQ(g->flags & NotSaved, uint32_t(NotSaved));
            EXPECT_STREQ(first->textureName, k.yellow ? "gutchunks_yellow.tex" : "gutchunks.tex");
            bool found = false;
            for (GutChunk* g : gore) found = found || g->goreFlags == k.firstKind;
            EXPECT_TRUE(found);
            // Each chunk starts with two bounce marks.
            EXPECT_EQ(first->bounceMarksLeft, 2);
        }
    }
}

TEST_F(DamageTest, HurtReactionsPushAndSometimesStagger) {
    // The stagger draw: one in three (r mod 3 = 0).
    for (uint32_t seed = 0; seed < 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        destroyAllObjects();
        NamedCreature* c = named("Wisp", v3(0, 0), 100); // bleeds nothing: no other draws
        gameSeed = seed;
        hurt(c, 1, HitPushMedium);
        // A medium push gives speed 150; in this test light gives 100, heavy 225, and a miss with
        // a light push 50.
        EXPECT_EQ(c->knockbackSpeed, 150.0f);
        // The expected stagger replays the generator one step from the seed. State 8 is the
        // stagger pushed onto the creature.
        const bool stagger = GameRandom::value(GameRandom::step(seed)) % 3 == 0;
        EXPECT_EQ(c->states, stagger ? std::vector<int>{8} : std::vector<int>{});
        // A flincher staggers on two in three, else gets the ordinary chance.
        NamedCreature* f = named("Wisp", v3(0, 0), 100);
        f->resistanceFlags = Flinches;
        gameSeed = seed;
        hurt(f, 1, HitPushLight);
        EXPECT_EQ(f->knockbackSpeed, 100.0f);
        // Draws replays the same sequence. The flincher's first draw staggers unless r mod 3 is 0;
        // only then is a second, ordinary draw made.
        Draws d{seed};
        const bool flinch = d.next() % 3 != 0;
        const bool second = !flinch && d.next() % 3 == 0;
        EXPECT_EQ(f->states.size(), (flinch || second) ? 1u : 0u);
        // The game seed must end exactly where the counted draws end, which proves the reaction
        // made no extra draws.
        EXPECT_EQ(gameSeed, d.seed);
    }
    NamedCreature* c = named("Wisp", v3(0, 0), 100);
    c->aiState = AiHitReaction;
    // With seed 0 the first draw would stagger, so the empty states list below can only come from
    // the creature already being in AiHitReaction.
    gameSeed = 0; // first draw 0: would stagger
    hurt(c, 1, HitPushHeavy);
    EXPECT_EQ(c->knockbackSpeed, 225.0f);
    EXPECT_TRUE(c->states.empty()) << "already in the hit reaction";
    // No new damage: a gentle push from a miss.
    c->damageKinds = HitMissed | HitPushLight;
    c->processDamage(nullptr);
    EXPECT_EQ(c->knockbackSpeed, 50.0f);
    EXPECT_EQ(c->damageKinds, 0u);
}

TEST_F(DamageTest, MannersOfDeath) {
    // Each row gives a body, its cold, the kinds of the killing hit, whether a model is passed,
    // and the manner of death expected: charred, shattered in ice, dissolved, or blown to pieces.
    struct Case {
        const char* name;
        float cold;
        uint32_t kinds;
        bool model;
        bool charred, shattered, dissolved, inPieces;
    } cases[] = {
        {"Kobold", 5, HitFire | HitSlashing, true, true, false, false, false},
        {"Kobold", 5, HitSlashing, true, false, true, false, false},
        {"Kobold", 5, HitSlashing, false, false, false, false, false},
        {"Beholder", 5, HitSlashing, true, false, false, false, false},
        {"Eldrith", 5, HitSlashing, true, false, false, false, false},
        {"Zombie", 0, HitBlunt | HitDisrupted, true, false, false, true, false},
        {"Zombie", 0, HitBlunt | HitDisrupted, false, false, false, false, false},
        {"Kobold", 0, kAreaHitFlagsWithMinimum, true, false, false, false, true},
        {"Kobold", 0, kAreaHitFlags, true, false, false, false, false},
        {"Gnoll", 0, kAreaHitFlagsWithMinimum, true, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.name << " kinds " << std::hex << k.kinds);
        destroyAllObjects();
        endAllEffects();
        NamedCreature* c = named(k.name, v3(0, 0), 10);
        c->coldTime = k.cold;
        // burnTime starts at 3 so the check below can show the death lowering it to 1.
        c->burnTime = 3;
        // 12 damage against 10 hit points always kills.
        hurt(c, 12, k.kinds, nullptr, k.model ? kSomeModel : nullptr);
        EXPECT_EQ(c->states.back(), int(AiDying));
        EXPECT_EQ(c->flags & (NotSolid | NotAlive | Leftover), uint32_t(NotSolid | NotAlive | Leftover));
        EXPECT_EQ(bool(c->flags & Charred), k.charred);
        EXPECT_EQ(playing({"expl_ice1.anm", "expl_ice2.anm", "expl_ice3.anm"}).size(), k.shattered ? 1u : 0u);
        // The dissolve plays its cue and hides the body (this model has no points for motes).
        EXPECT_EQ(playing({"spel_dsrptn_afteraffct.anm"}).size(), k.dissolved ? 1u : 0u);
        // Shattered or blown-apart bodies are both hidden and left out of saves. A dissolved body
        // is only hidden.
        const bool gone = k.shattered || k.inPieces;
        EXPECT_EQ(c->flags & (Hidden | NotSaved), gone ? uint32_t(Hidden | NotSaved)
                                                       : (k.dissolved ? uint32_t(Hidden) : 0u));
        EXPECT_EQ(c->burnTime, 1.0f) << "timers lowered to 1";
        EXPECT_LE(c->coldTime, 1.0f);
        if (k.inPieces) {
            EXPECT_EQ(pieces().size(), 6u);
        }
    }
}

TEST_F(DamageTest, BlownToPiecesLeavesADecalBurstsAndSixKickedPieces) {
    NamedCreature* c = named("Kobold", v3(100, 100), 10);
    c->knockbackHeading = 0;
    c->takeDamage(12, nullptr, kAreaHitFlagsWithMinimum);
    // The seed is read between booking and reacting, so Draws below replays exactly the draws the
    // reaction makes.
    const uint32_t seed = gameSeed;
    c->processDamage(kSomeModel);
    // No blood (no bleeding kind): the decal's kind and turn are the first two draws.
    Draws d{seed};
    // The decal kind is 1 or 2, taken from the low bit of the first draw; the second draw is its
    // turn.
    const int32_t kind = 1 + int32_t(d.next() & 1);
    const int16_t turn = int16_t(d.next());
    EXPECT_EQ(bursts(EffectBloodLasting), 3) << "three lasting blood bursts";
    ASSERT_EQ(floorSprites.total, 1);
    // The decal is filed in the floor cell that holds the creature's position.
    const FloorSpriteBlock* block = floorSprites.cells[floorSpriteCell(c->position)];
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->entries[0].kind, kind);
    // The corner is cos(turn) × 44 × 4, truncated to 16 bits.
    EXPECT_EQ(block->entries[0].cornerA, int16_t(cosAngle16(turn) * 44.0f * 4.0f));
    const auto gore = pieces();
    ASSERT_EQ(gore.size(), 6u);
    // goreFlags 0 and 1 split the six pieces into two large and four small.
    int large = 0, small = 0;
    for (GutChunk* g : gore) {
        large += g->goreFlags == 0;
        small += g->goreFlags == 1;
    }
    EXPECT_EQ(large, 2);
    EXPECT_EQ(small, 4);
}

TEST_F(DamageTest, ExperienceIsSharedAmongTheLivingHeroes) {
    // Each row gives the player count, hero levels and hit points, the index of the killing hero,
    // and the experience each hero gains from a kill worth 100.
    struct Case {
        int players;
        int8_t levels[2];
        float hitPoints[2];
        int killer; // -1 none
        int32_t gained[2];
    } cases[] = {
        {2, {2, 3}, {10, 10}, 0, {39, 26}},
        {2, {2, 3}, {10, 10}, 1, {26, 39}},
        {2, {2, 3}, {10, 0}, 0, {66, 0}},
        {2, {2, 3}, {10, 10}, -1, {33, 33}},
        {1, {5, 0}, {10, 0}, 0, {66, 0}},
        {2, {0, 0}, {10, 10}, -1, {375, 375}}, // no levels to share by: counts as 1
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "killer " << k.killer);
        destroyAllObjects();
        playerCount = k.players;
        for (int p = 0; p < 2; ++p) {
            playerRecords[p].level = k.levels[p];
            playerRecords[p].hitPoints = k.hitPoints[p];
            playerRecords[p].experience = 0;
            playerRecords[p].player = nullptr;
        }
        // The second hero exists only in two-player cases; a killer index of -1 passes no
        // attacker.
        GameObject* heroes[2] = {hero(0, v3(-50, 0)), k.players == 2 ? hero(1, v3(50, 0)) : nullptr};
        NamedCreature* c = named("Wisp", v3(0, 0), 10);
        c->experience = 100;
        hurt(c, 12, HitBlunt, k.killer < 0 ? nullptr : heroes[k.killer]);
        for (int p = 0; p < 2; ++p) EXPECT_EQ(playerRecords[p].experience, k.gained[p]) << p;
    }
}

TEST_F(DamageTest, DeathHappensOnceAndLaterHitsOnlyAlarm) {
    NamedCreature* c = named("Kobold", v3(0, 0), 5);
    NamedCreature* friendly = named("Kobold", v3(50, 0), 5);
    // 6 damage against 5 hit points kills on the first hit.
    hurt(c, 6, HitSlashing);
    ASSERT_EQ(c->aiState, AiDying);
    const size_t states = c->states.size();
    const int calls = allBursts();
    c->flags &= ~uint32_t(HitFlash);
    hurt(c, 6, HitSlashing);
    EXPECT_EQ(c->states.size(), states);
    EXPECT_EQ(allBursts(), calls);
    EXPECT_FALSE(c->flags & HitFlash);
    // Both hits alarmed the neighbour, even though the second one hit a corpse.
    EXPECT_EQ(friendly->notices.size(), 2u);
    EXPECT_EQ(c->damageKinds, uint32_t(HitSlashing)) << "kept while dead";
    // The first reaction after death left the kinds in place; this further processDamage call
    // empties them.
    c->processDamage(nullptr);
    EXPECT_EQ(c->damageKinds, 0u);
}

TEST_F(DamageTest, PoisonTicksByHitPoints) {
    // Each pair is starting hit points and the bite poison takes on tick 0: 150 gives 5, 60 gives
    // 3, and 30 and 5 both give 1.
    for (auto [hp, bite] : {std::pair{150, 5}, std::pair{30, 1}, std::pair{60, 3}, std::pair{5, 1}}) {
        NamedCreature* c = named("Kobold", v3(0, 0), int16_t(hp));
        c->poisonTime = 5.0f;
        gameTick = 0;
        c->updateAfflictions(nullptr);
        EXPECT_EQ(c->hitPoints, hp - bite);
        EXPECT_EQ(c->damageKinds, uint32_t(HitPoison));
        EXPECT_EQ(c->attacker.get(), c) << "the poison strikes as the creature itself";
        // No further bite lands on ticks 1 to 31.
        for (gameTick = 1; gameTick < 32; ++gameTick) c->updateAfflictions(nullptr);
        EXPECT_EQ(c->hitPoints, hp - bite);
        // Only the one bite shows a floating number, and its text is the bite.
        ASSERT_EQ(texts().size(), 1u);
        EXPECT_STREQ(texts()[0]->text, std::to_string(bite).c_str());
        clearTexts();
        delete c;
    }
}

TEST_F(DamageTest, BurningTicksThreeOrFourTimesByPhase) {
    // Each pair is the tick the burn starts on and the damage ticks over the burn: phases 0 and 31
    // take 4 ticks, phase 1 takes 3.
    for (auto [phase, ticks] : {std::pair{0, 4}, std::pair{1, 3}, std::pair{31, 4}}) {
        NamedCreature* c = named("Kobold", v3(0, 0), 100);
        c->burnTime = 2.0f;
        int frames = 0;
        clearParticles();
        // The loop runs until burnTime reaches 0, about 120 frames for 2.0. Passing the fixed-up
        // model puts flames on it from the first frame.
        for (gameTick = phase; c->burnTime > 0; ++gameTick, ++frames) {
            c->updateAfflictions(pointModel.data());
            if (frames == 0) {
                EXPECT_EQ(burningBodyEmitter.liveCount, 113) << "flames on the model";
            }
        }
        EXPECT_EQ(100 - c->hitPoints, ticks) << "phase " << phase;
        EXPECT_GE(frames, 120);
        EXPECT_LE(frames, 121);
        clearTexts();
        delete c;
    }
}

TEST_F(DamageTest, ColdSlowsAndResistanceCapsTheFreeze) {
    NamedCreature* c = named("Kobold", v3(0, 0), 100);
    c->coldTime = 45.5f;
    c->updateAfflictions(nullptr);
    // A coldTime of 45.5 gives a freezeLevel of 45, and the creature's clock advances to 1.
    EXPECT_EQ(c->freezeLevel, 45);
    EXPECT_EQ(c->clock, 1);
    c->coldTime = 80.0f;
    c->updateAfflictions(nullptr);
    // A coldTime of 80 is capped to a freezeLevel of 59.
    EXPECT_EQ(c->freezeLevel, 59) << "above 60: 59";
    c->flags |= NotAlive;
    c->coldTime = 3.0f;
    c->updateAfflictions(nullptr);
    // For a NotAlive creature the lower cold leaves freezeLevel where it was.
    EXPECT_EQ(c->freezeLevel, 59) << "a frozen corpse stays stiff";
    c->coldTime = 0.05f;
    // A coldTime of 0.05 runs out within one update, clearing both the cold and the freeze.
    c->updateAfflictions(nullptr);
    EXPECT_EQ(c->freezeLevel, 0);
    EXPECT_EQ(c->coldTime, 0.0f);

    NamedCreature* r = named("Yeti", v3(0, 0), 100);
    // With ResistCold, cold starting at 60 never freezes the creature past 30 while it runs down.
    r->resistanceFlags = ResistCold;
    r->coldTime = 60.0f;
    int highest = 0;
    while (r->coldTime > 0) {
        r->updateAfflictions(nullptr);
        highest = std::max(highest, int(r->freezeLevel));
    }
    EXPECT_EQ(highest, 30);

    // A creature frozen solid keeps its clock.
    NamedCreature* s = named("Kobold", v3(0, 0), 100);
    // At freezeLevel 60 the update does not advance the clock.
    s->freezeLevel = 60;
    s->updateAfflictions(nullptr);
    EXPECT_EQ(s->clock, 0);
}

TEST_F(DamageTest, ShockArcsLetGoWhenTheShockEnds) {
    NamedCreature* c = named("Kobold", v3(0, 0), 100);
    // A shock of 0.02 lasts exactly two updates: the first makes arcs on the model's points, and
    // the second ends the shock and releases them.
    c->shockTime = 0.02f;
    c->updateAfflictions(pointModel.data());
    for (const ModelShockArc& arc : c->modelEffectState.shockArcs.arcs)
        EXPECT_NE(resolveBoltRef(arc.bolt), nullptr) << "three arcs crawl";
    c->updateAfflictions(pointModel.data()); // the last frame of the shock
    for (const ModelShockArc& arc : c->modelEffectState.shockArcs.arcs)
        EXPECT_EQ(arc.bolt, BoltRef::None);
}


// While an input script plays (a test run of the krux program), a death is reported as a
// milestone with the class name and the place; an ordinary play prints nothing.
TEST_F(DamageTest, ADeathIsAMilestoneWhileAnInputScriptPlays) {
    // The script holds only a comment line. Loading it is enough to count as an input script
    // playing.
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "krux-death-milestone.script";
    {
        std::ofstream out(script);
        out << "# nothing to play\n";
    }
    // The variable's previous value is kept so it can be restored after both passes.
    const char* before = std::getenv("KRUX_INPUT_SCRIPT");
    const std::string saved = before ? before : "";
    // The plain pass runs first, before the variable is set.
    for (const bool scripted : {false, true}) {
        SCOPED_TRACE(scripted ? "scripted" : "plain");
        destroyAllObjects();
        if (scripted) {
            setenv("KRUX_INPUT_SCRIPT", script.c_str(), 1);
            ASSERT_TRUE(loadInputScriptFromEnvironment());
        }
        // Fractional coordinates check that the milestone prints each coordinate with two
        // decimals.
        NamedCreature* c = named("Kobold", v3(120.5f, -40.25f, 8), 10);
        testing::internal::CaptureStderr();
        hurt(c, 4, HitSlashing);
        const std::string hurtOnly = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        hurt(c, 12, HitSlashing);
        const std::string died = testing::internal::GetCapturedStderr();
        // Ends the script after each pass so the next pass, and later tests, run without one.
        endInputScript();
        EXPECT_EQ(hurtOnly, "") << "a hit that leaves it alive is no milestone";
        EXPECT_EQ(died, scripted ? "krux: creature \"Kobold\" died at (120.50, -40.25, 8.00)\n" : "");
    }
    if (before)
        setenv("KRUX_INPUT_SCRIPT", saved.c_str(), 1);
    else
        unsetenv("KRUX_INPUT_SCRIPT");
    std::filesystem::remove(script);
}

} // namespace
