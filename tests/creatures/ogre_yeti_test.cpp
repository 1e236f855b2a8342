// Ogre, Yeti and the thrown boulder: variants and traits, the throw's aim, the strike by
// level (sound, burst, seven pieces, hit kind), the class a boulder spares when its thrower is
// gone, deflection, the looped roar, and the boulder a dying yeti drops.
#include "class_test_fixture.h"

#include "render/model_draw.h"
#include "tests/render/drawn_model.h"

#include <climits>

#include "anim/anim_clip.h"
#include "creatures/ogre.h"
#include "creatures/yeti.h"
#include "creatures/yeti_projectile.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "props/effect_spawner.h"
#include "props/ph_prop.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Fixture for the ogre and yeti tests. It adds control over the current level name and a way to
// give a player a feat on top of the creature-class fixture.
class OgreYetiTest : public CreatureClassTest {
protected:
    void TearDown() override {
        // Empties the level name so a case that set one with inLevel doesn't carry it into the
        // next test.
        currentLevelName[0] = 0;
        CreatureClassTest::TearDown();
    }
    // snprintf cuts the name to the size of currentLevelName and always ends it with a terminator,
    // so an over-long name is shortened rather than overrunning the buffer.
    static void inLevel(const char* name) { std::snprintf(currentLevelName, sizeof currentLevelName, "%s", name); }
    // Tries each hero class in turn. It leaves heroClass at the first class whose feat table has a
    // row for the bit, and sets that row's level. If no class has the feat, the test fails and
    // heroClass stays at the last class tried. initFeatTable runs first so that featRowOf has
    // tables to search.
    void giveFeat(int player, uint64_t bit, int level) {
        initFeatTable();
        for (int c = 0; c < kHeroClasses; ++c) {
            playerRecords[player].heroClass = c;
            const int row = featRowOf(player, bit);
            if (row >= 0) {
                playerRecords[player].featLevels[row] = int8_t(level);
                return;
            }
        }
        FAIL() << "no class has the feat";
    }
    // Makes a pooled boulder from ogre.lmp with heading 0 and the given thrower and kind. The 3, 9
    // and 50 come back in AStrikeByLevel as the strike's minimum damage, maximum damage and
    // attack.
    YetiProjectile* boulder(const Vec3& at, const Vec3& v, GameObject* thrower, int kind) {
        return createPooledObject<YetiProjectile>(entry("ogre.lmp", "boulder.vif"), entry("ogre.lmp", "boulder.tex"),
                                                  &at, &v, int16_t(0), thrower, 3, 9, 50, kind);
    }
    // Runs the boulder until it is gone (at most n frames).
    void flyOut(YetiProjectile* b, int n = 200) {
        // The emptiness check comes before each update. Once the kill list has taken the boulder
        // away, b is not updated again, provided it is the only boulder alive.
        for (int i = 0; i < n && !objectsOf<YetiProjectile>().empty(); ++i) {
            b->update();
            flushKillList();
            ++gameTick;
        }
    }
};

// The same seed, with and without type=2, must give each ogre variant its own part bits, draw
// scale and walk speed.
TEST_F(OgreYetiTest, OgreVariantsByTypeFromTheDraw) {
    // A seed whose second draw (after the hit points) is 0x00C5.
    uint32_t seed = 1;
    // Searches seeds from 1 upward. For each seed it throws away the first draw and stops when the
    // second draw equals 0xC5. The assert caps the search at 2^24 seeds so it cannot loop forever.
    for (;; ++seed) {
        Draws d{seed};
        d.next();
        if (d.next() == 0xC5) break;
        ASSERT_LT(seed, 1u << 24);
    }
    // Parameter lists end with nullptr.
    static const char* t2[] = {"type=2", nullptr};
    struct Case {
        ObjectParams params;
        uint32_t bits;
        float scale, walk;
    } cases[] = {{nullptr, 0x3A5, 0.95f, 50}, {t2, 0x5465, 1.05f, 60}};
    for (const Case& k : cases) {
        // The seed is reset before each make so that both cases take exactly the same draws and
        // differ only by the type parameter.
        gameSeed = seed;
        Ogre* o = make<Ogre>("Ogre", v3(0, 0), k.params);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->variantBits, k.bits);
        EXPECT_FLOAT_EQ(o->drawScale, k.scale);
        EXPECT_FLOAT_EQ(o->moveSpeed, k.walk);
        // The shown parts must be exactly what the model draw derives from the variant bits over
        // the class's asset 1.
        EXPECT_EQ(o->partMask, modelDrawPartMask(modelView(classAsset(*o, 1)), k.bits));
        EXPECT_EQ(std::string(topClipName(o)), "idle_1.anm");
        EXPECT_EQ(o->anim.channels[0].time, 0.0f);
        // Clears the ogre before the next case so the next make starts from an empty world.
        destroyAllObjects();
    }
}

// Checks three things for each level: a yeti's resistance traits, whether it is brown, and which
// texture its draw binds. It also checks that whether a yeti throws follows the parity of its AI
// serial.
TEST_F(OgreYetiTest, YetiColdImmunityOutsideWindwalkAndThrowersByParity) {
    // A drawable model of its own, fixed up on a device whose commands the test reads.
    rendertest::ModelDrawLog log;
    // Gives yeti.vif a skinned box model so that the draw issues commands the log can record.
    // writeClassLumps then rewrites the lumps with it.
    desc.extra["yeti.vif"] = skinnedBoxModel().build();
    writeClassLumps();
    // An identity rotation with no translation, used for the direct reference draw.
    const Matrix43 at{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    struct Case {
        const char* level;
        uint32_t traits;
        int brown;
    } cases[] = {{"icecave1", 0x2100, 0}, {"windwalk", 0, 1}, {"windwalk2", 0x2100, 0}};
    for (const Case& k : cases) {
        inLevel(k.level);
        Yeti* y = make<Yeti>("Yeti", v3(0, 0));
        EXPECT_EQ(y->resistanceFlags, k.traits) << k.level;
        EXPECT_EQ(y->brownYeti, k.brown) << k.level;
        // A yeti throws exactly when the low bit of its serial is set.
        EXPECT_EQ(y->thrower, y->aiSerial & 1);
        EXPECT_FLOAT_EQ(y->height, 96.0f);
        // The draw binds the texture a direct draw of the model with the expected one binds.
        log.clear();
        y->draw();
        const auto drawn = log.boundTextures();
        log.clear();
        drawModel(entry("yeti.lmp", "yeti.vif"), entry("yeti.lmp", k.brown ? "yetibrown.tex" : "yeti.tex"),
                  nullptr, &at, nullptr, ~uint64_t(0));
        const auto expected = log.boundTextures();
        ASSERT_FALSE(drawn.empty()) << k.level;
        ASSERT_FALSE(expected.empty()) << k.level;
        // Only the last binding of each draw is compared, because a draw can bind other textures
        // before the model's own.
        EXPECT_EQ(drawn.back(), expected.back()) << k.level;
        destroyAllObjects();
    }
    int throwers = 0;
    // Sixteen yetis at separate spots. Entering chase gives throwers a speed of 60 and the others
    // 130. The counts below require at least one of each kind.
    for (int i = 0; i < 16; ++i) {
        Yeti* y = make<Yeti>("Yeti", v3(float(i * 50), 0));
        throwers += y->thrower;
        y->setState(AiChase);
        EXPECT_FLOAT_EQ(y->moveSpeed, y->thrower ? 60.0f : 130.0f);
    }
    EXPECT_GT(throwers, 0);
    EXPECT_LT(throwers, 16);
    log.clear();
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    // Objects and lumps are released before the device runs what the log queued.
    log.device.run();
}

// An ogre chasing a still hero 300 away winds up a throw and releases a boulder toward the hero.
TEST_F(OgreYetiTest, AnOgreThrowsAtAStillHero) {
    Ogre* o = make<Ogre>("Ogre", v3(0, 0));
    Player* h = hero(0, v3(300, 0));
    o->target.set(h);
    o->setState(AiChase);
    // A single step from chase, with the hero at 300, is enough to pick the throw.
    step(o);
    ASSERT_EQ(o->aiState, kOgreThrow);
    bool held = false;
    // Steps the ogre until a boulder exists, at most 200 frames, and notes whether holdingBoulder
    // was set on any frame before then.
    ASSERT_TRUE(stepUntil(o, [&] {
        held = held || o->holdingBoulder;
        return !objectsOf<YetiProjectile>().empty();
    }, 200));
    EXPECT_TRUE(held) << "the boulder showed in the hand first";
    EXPECT_EQ(o->holdingBoulder, 0);
    YetiProjectile* b = objectsOf<YetiProjectile>()[0];
    // From the hand (attachment 0) toward the hero, within the one-unit spread of a still hero.
    const int16_t toHero = headingOfOffset(300.0f - b->position.x, 0.0f - b->position.y);
    const int16_t flown = headingOfOffset(b->velocity.x, b->velocity.y);
    // The difference is wrapped through int16_t, so headings just either side of zero count as a
    // small gap rather than one near 65536.
    EXPECT_LE(std::abs(int(int16_t(flown - toHero))), 2);
    EXPECT_NEAR(std::hypot(b->velocity.x, b->velocity.y), 350.0f, 0.01f);
    EXPECT_GT(b->position.z, 10.0f) << "thrown from the hand";
    EXPECT_FLOAT_EQ(b->velocity.z, 160.0f) << "(0 height difference) + (300 - 140)";
    EXPECT_EQ(b->throwerKind, ThrownByOgre);
    EXPECT_EQ(b->shooter.get(), o);
    // The boulder's heading sits a quarter of the 16-bit heading range behind the ogre's.
    EXPECT_EQ(b->heading, int16_t(o->heading - 0x4000));
    // An ogre's boulder always carries the brown texture, whatever the level.
    EXPECT_EQ(b->textures, entry("ogre.lmp", "boulderbrown.tex"));
    EXPECT_EQ(b->hitAttack, o->attack);
    // After the throw the ogre goes back to chase within 200 steps.
    EXPECT_TRUE(stepUntil(o, [&] { return o->aiState == AiChase; }, 200));
}

// The level decides how a yeti's boulder strikes: which sound family plays, which burst appears,
// the hit kind, and the texture of the seven pieces it breaks into.
TEST_F(OgreYetiTest, AStrikeByLevel) {
    struct Case {
        const char* level;
        const char* soundPrefix;
        int burst;
        uint32_t kind;
        const char* texture;
    } cases[] = {{"windwalk", "hit_rock", EffectDust, 4, "boulderbrown.tex"},
                 {"icecave1", "hit_iceball", EffectIceBurst, 0x400, "boulder.tex"}};
    for (const Case& k : cases) {
        inLevel(k.level);
        strikes.clear();
        particles.reset();
        // A fresh particle store for each case, so the burst count covers this strike only.
        particles = std::make_unique<testsupport::ParticleStore>();
        // The thrower stands 500 behind, out of the way. The boulder starts at the origin 40 up
        // and moves 350 along x, so it meets the hero at 40.
        Yeti* y = make<Yeti>("Yeti", v3(-500, 0));
        Player* h = hero(0, v3(40, 0));
        YetiProjectile* b = boulder(v3(0, 0, 40), v3(350, 0, 0), y, ThrownByYeti);
        ASSERT_NE(b, nullptr);
        flyOut(b);
        ASSERT_TRUE(objectsOf<YetiProjectile>().empty()) << "gone the frame it struck";
        ASSERT_EQ(strikes.size(), 1u) << k.level;
        EXPECT_EQ(strikes[0].target, h);
        EXPECT_EQ(strikes[0].kind, k.kind) << k.level;
        EXPECT_EQ(strikes[0].minDamage, 3);
        EXPECT_EQ(strikes[0].maxDamage, 9);
        EXPECT_EQ(strikes[0].attack, 50);
        EXPECT_EQ(bursts(k.burst), 1) << k.level;
        std::vector<std::string> names;
        // The sound is drawn from four numbered variants. Exactly one of them must be playing.
        for (int i = 1; i <= 4; ++i) names.push_back(k.soundPrefix + std::to_string(i) + ".anm");
        EXPECT_EQ(playing(names).size(), 1u) << k.level;
        std::set<uint64_t> masks;
        for (PhProp* p : objectsOf<PhProp>()) {
            masks.insert(p->partMask);
            EXPECT_STREQ(p->lumpName, "yeti.lmp");
            EXPECT_STREQ(p->textureName, k.texture);
        }
        // Each piece shows a single part, one bit each from 1 to 64, so together the seven pieces
        // make up the whole boulder. They name yeti.lmp even though the boulder was built from
        // ogre.lmp entries.
        EXPECT_EQ(masks, (std::set<uint64_t>{1, 2, 4, 8, 16, 32, 64})) << k.level;
        destroyAllObjects();
        // destroyAllObjects removed the hero, so the player record is emptied rather than left
        // pointing at it.
        playerRecords[0].player = nullptr;
    }
}

// A boulder whose thrower is gone still spares creatures of the class its kind names. A boulder
// thrown by nobody with the ogre kind still strikes a yeti, and the strike has no attacker.
TEST_F(OgreYetiTest, ABoulderWhoseThrowerIsGoneSparesItsClass) {
    Ogre* thrower = make<Ogre>("Ogre", v3(-500, 0));
    YetiProjectile* b = boulder(v3(0, 0, 40), v3(350, 0, 0), thrower, ThrownByOgre);
    // Deleting the thrower empties the boulder's shooter reference, as the assert shows.
    delete thrower;
    ASSERT_EQ(b->shooter.get(), nullptr);
    Ogre* other = make<Ogre>("Ogre", v3(100, 0));
    // An ogre-kind boulder touching an ogre records no strike, but still stops.
    b->touch(other);
    EXPECT_TRUE(strikes.empty());
    EXPECT_EQ(b->hitState, MissileStopped);

    // This one has no thrower from the start.
    YetiProjectile* second = boulder(v3(0, 100, 40), v3(350, 0, 0), nullptr, ThrownByOgre);
    Yeti* yeti = make<Yeti>("Yeti", v3(100, 100));
    second->touch(yeti);
    ASSERT_EQ(strikes.size(), 1u);
    EXPECT_EQ(strikes[0].target, yeti);
    EXPECT_EQ(strikes[0].attacker, nullptr) << "an ownerless hit has no attacker";
}

// Over 10000 touches, each from its own seed, level 3 of Deflect Missiles turns away close to 15
// percent of boulders, within one percentage point.
TEST_F(OgreYetiTest, DeflectMissilesThreeTurnsAwayFifteenPercent) {
    giveFeat(0, Feat::DeflectMissiles, 3);
    Player* h = hero(0, v3(0, 0));
    int deflected = 0;
    constexpr int kTouches = 10000;
    for (int i = 0; i < kTouches; ++i) {
        // Multiplying by 7919 and adding 1 spreads the seeds so that each touch starts from a
        // different one.
        gameSeed = uint32_t(i * 7919 + 1);
        YetiProjectile* b = boulder(v3(0, 0, 40), v3(350, 0, 0), nullptr, ThrownByYeti);
        const size_t before = strikes.size();
        b->touch(h);
        // A touch that adds no strike counts as a deflection.
        if (strikes.size() == before) ++deflected;
        // Each boulder is deleted straight away so the pool does not fill over the ten thousand
        // rounds.
        delete b;
    }
    EXPECT_NEAR(double(deflected) / kTouches, 0.15, 0.01);
}

// The looped roar, taunt kind 5, runs its idle clip twice and then returns to chase on the first
// frame of the third loop.
TEST_F(OgreYetiTest, ALoopedRoarEndsAtTheThirdLoopsStart) {
    Yeti* y = make<Yeti>("Yeti", v3(0, 0));
    Player* h = hero(0, v3(2000, 0));
    y->target.set(h);
    // Draws until the roar's kind draw gives the looped roar.
    for (int tries = 0; tries < 50; ++tries) {
        y->setState(kYetiRoar);
        if (y->tauntKind == 5) break;
    }
    ASSERT_EQ(y->tauntKind, 5);
    EXPECT_EQ(y->tauntLoops, 2);
    const float length = float(anmClipLength(entry("yeti.lmp", "yeti_idleb.anm")));
    int frames = 0;
    // The count includes the frame on which the yeti leaves the roar, which is why frames - 1 is
    // checked below.
    ASSERT_TRUE(stepUntil(y, [&] { ++frames; return y->aiState != kYetiRoar; }, 400));
    EXPECT_EQ(y->aiState, AiChase);
    // Two whole loops and the third's first frame.
    EXPECT_NEAR(float(frames - 1), 2 * length + 1, 2.0f);
}

// A yeti that dies while holding a boulder drops it as a whole prop, clears its holding flag and
// stays solid.
TEST_F(OgreYetiTest, AYetiDyingWithABoulderDropsIt) {
    Yeti* y = make<Yeti>("Yeti", v3(0, 0));
    y->yetiFlags |= kYetiHoldsBoulder;
    y->hitPoints = 0;
    y->setState(AiDying);
    std::vector<PhProp*> rock;
    for (PhProp* p : objectsOf<PhProp>())
        if (p->partMask == 127) rock.push_back(p);
    ASSERT_EQ(rock.size(), 1u);
    EXPECT_STREQ(rock[0]->modelName, "boulder.vif");
    EXPECT_STREQ(rock[0]->textureName, "boulder.tex");
    EXPECT_EQ(y->yetiFlags & kYetiHoldsBoulder, 0);
    EXPECT_FALSE(y->flags & NotSolid);
}

// For both the ogre and the yeti, the held boulder must land on attachment 1 of the body, the
// point the boulder model names.
TEST_F(OgreYetiTest, AHeldBoulderSitsAtTheAttachmentPointItNames) {
    // The bodies have their hand at attachment 0 and another point at 1, turned; the boulder
    // names attachment 1. The held boulder's draw is the attached draw of it on the body
    // drawn just before: same bone registers, same texture.
    rendertest::ModelDrawLog log;
    VifBuilder body = skinnedBoxModel();
    // Each attachment's twelve floats are a 3x3 rotation followed by a translation. Attachment 0
    // is unrotated at (10, 0, 50); attachment 1 is turned about z and placed at (0, 30, 70).
    body.attachment(VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 50}})
        .attachment(VifAttachment{1, {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 30, 70}});
    desc.extra["ogre.vif"] = desc.extra["yeti.vif"] = body.build();
    // The boulder model names attachment 1, not the hand at 0, so a draw at the wrong point would
    // show up in the registers.
    desc.extra["boulder.vif"] = skinnedBoxModel().attachIndex(1).build();
    writeClassLumps();
    // Fixes the view-projection so that both draws multiply by the same matrix.
    useIdentityViewProjection();
    struct Case {
        const char* name;
        const char* lump;
        const char* body;
        const char* texture;
    } cases[] = {{"Ogre", "ogre.lmp", "ogre.vif", "boulderbrown.tex"},
                 {"Yeti", "yeti.lmp", "yeti.vif", "boulder.tex"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Creature* c = make<Creature>(k.name, v3(40, -20), nullptr, 3000);
        ASSERT_NE(c, nullptr);
        // Ogre and yeti keep the held state in different places: the ogre in holdingBoulder, the
        // yeti in a flag bit. Only the cast that matches sets anything.
        auto hold = [&](bool held) {
            if (Ogre* o = dynamic_cast<Ogre*>(c)) o->holdingBoulder = held;
            if (Yeti* y = dynamic_cast<Yeti*>(c))
                y->yetiFlags =
                    held ? y->yetiFlags | kYetiHoldsBoulder : y->yetiFlags & ~kYetiHoldsBoulder;
        };
        hold(false);
        // The body is drawn without the boulder first, so the standalone attached draw below
        // attaches to the body's latest pose.
        c->draw();
        log.clear();
        drawAttachedModel(entry(k.lump, "boulder.vif"), entry(k.lump, k.texture),
                          entry(k.lump, k.body));
        const auto expected = log.registersAt();
        const auto expectedTextures = log.boundTextures();
        hold(true);
        log.clear();
        c->draw();
        const auto drawn = log.registersAt();
        ASSERT_FALSE(expectedTextures.empty());
        ASSERT_FALSE(log.boundTextures().empty());
        EXPECT_EQ(log.boundTextures().back(), expectedTextures.back());
        // Registers 10 to 13, four floats each, are compared between the held draw and the
        // standalone attached draw.
        for (uint32_t r = 10; r < 14; ++r)
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(drawn.at(r)[i], expected.at(r)[i]) << r << ", " << i;
        destroyAllObjects();
    }
    log.clear();
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

// A dying ogre clears its gear bits, recomputes its shown parts, drops exactly one gear piece
// whose part depends on its type, and plays death2.
TEST_F(OgreYetiTest, AnOgresGearFallsAtDeath) {
    static const char* t1[] = {"type=1", nullptr};
    struct Case {
        ObjectParams params;
        uint64_t piece;
    } cases[] = {{nullptr, uint64_t(1) << 10}, {t1, uint64_t(1) << 15}};
    for (const Case& k : cases) {
        Ogre* o = make<Ogre>("Ogre", v3(0, 0), k.params);
        o->hitPoints = 0;
        o->setState(AiDying);
        // Bits 0x4200 are clear in the variant bits after death, and the shown parts are derived
        // again from the bits that remain.
        EXPECT_EQ(o->variantBits & 0x4200u, 0u);
        EXPECT_EQ(o->partMask, modelDrawPartMask(modelView(classAsset(*o, 1)), o->variantBits));
        int pieces = 0;
        for (PhProp* p : objectsOf<PhProp>()) pieces += p->partMask == k.piece;
        EXPECT_EQ(pieces, 1);
        EXPECT_EQ(std::string(topClipName(o)), "death2.anm");
        destroyAllObjects();
    }
}

} // namespace
