// Light props: their factory rows and flags, the noise-table flicker of their lights in the
// light grid, the flames, smoke and sparks by kind, the candles' radius steps, the lantern's
// flame point and mine rule, visibility scheduling, the torch's burn and its saved kind.
#include "prop_fixture.h"

#include "engine/math/noise.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "objects/object_factory.h"
#include "props/light_props.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/light_grid.h"
#include "render/scene_light.h"
#include "tests/support/testing/particle_store.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

// A hero standing in the flames: counts the damage it takes.
class Victim : public GameObject {
  public:
    // Sets the given flag on top of the base object's, so one class can stand in for a hero or a
    // creature.
    Victim(const Vec3* p, uint32_t f) : GameObject(p, nullptr, nullptr) { flags |= f; }
    // Records the tick and amount of every hit and keeps the last attacker and damage kinds, with
    // no other effect.
    void takeDamage(int amount, GameObject* attacker, uint32_t kinds) override {
        hits.push_back({gameTick, amount});
        lastAttacker = attacker;
        lastKinds = kinds;
    }
    std::vector<std::pair<int32_t, int>> hits;
    GameObject* lastAttacker = nullptr;
    uint32_t lastKinds = 0;
};

// Light props made from their factory rows in level "town", with a known noise table, flicker
// serial and clock so each flicker sequence repeats.
class LightPropTest : public PropTest {
  protected:
    void SetUp() override {
        PropTest::SetUp();
        // A builder noise table: a full swing from the lowest to the highest value and back,
        // so every flicker range is reached within 256 phases.
        for (int i = 0; i < kNoiseTableSize; ++i) {
            // tri rises 0 to 127 then falls back: index 0 gives -32768 and index 127 gives -32768
            // + 127 * 516 = 32764, so the clamp never bites.
            const int tri = i < 128 ? i : 255 - i;
            noiseTable[i] = int16_t(std::clamp(-32768 + tri * 516, -32768, 32767));
        }
        // The peak is raised from 32764 to 32767 so the table's top value is reached.
        noiseTable[127] = 32767;
        flickerSerial = 0;
        gameTick = 0;
        sceneLight.lightSet = 0;
        std::strcpy(currentLevelName, "town");
        clearGlowSpritesAndLines();
    }
    void TearDown() override {
        clearGlowSpritesAndLines();
        currentLevelName[0] = 0;
        PropTest::TearDown();
    }
    // Looks up the row's constructor and calls it at the point with 1234 and no parameters; an
    // unknown row gives nullptr.
    GameObject* make(const char* name, const Vec3& at = Vec3{100, 100, 50}) {
        ObjectConstructor c = levelObjectClasses().find(name);
        return c ? c(at, 1234, nullptr) : nullptr;
    }
    // The lights of the grid at a point.
    static std::vector<PointLight*> lightsAt(const Vec3& p) {
        PointLight* out[kMaxGatheredLights + 1];
        gatherLightsAt(p, out);
        std::vector<PointLight*> v;
        for (int i = 0; out[i]; ++i) v.push_back(out[i]);
        return v;
    }
    // Runs the object's update as its list would, advancing the clock after it.
    static void step(GameObject* o) {
        o->update();
        ++gameTick;
    }
};

TEST_F(LightPropTest, RowsBuildEachClassWithItsFlagsAndName) {
    // Each row's expected flags and whether it starts on the update list: the torch family starts
    // off it, candles, lanterns, lamps and the signal fire on it.
    const struct {
        const char* row;
        uint32_t flags;
        bool scheduled;
    } rows[] = {
        {"Torch", NotSolid | NotAlive, false},      {"Campfire", PassThrough | NotAlive, false},
        {"Firepot", PassThrough | NotAlive, false}, {"Firepot2", PassThrough | NotAlive, false},
        {"OilLamp", PassThrough | NotAlive, false}, {"Candle", NotSolid, true},
        {"Candle2", NotSolid, true},                {"Candle3", NotSolid, true},
        {"Lantern", NotSolid, true},                {"Lamp", NotSolid, true},
        {"SignalFire", NotSolid, true},
    };
    for (const auto& r : rows) {
        GameObject* o = make(r.row);
        ASSERT_NE(o, nullptr) << r.row;
        EXPECT_EQ(o->flags, r.flags) << r.row;
        EXPECT_STREQ(o->className(), r.row) << r.row << ": written under the row it was made from";
        EXPECT_EQ(isScheduled(o), r.scheduled) << r.row;
        // Every row has a draw radius of 240 except the signal fire's 44.
        EXPECT_EQ(o->drawRadius, std::strcmp(r.row, "SignalFire") == 0 ? 44 : 240) << r.row;
        delete o;
    }
    // Every torch kind's row name makes a Torch of that kind.
    for (int kind = 0; kind < kTorchKinds; ++kind) {
        auto* t = dynamic_cast<Torch*>(make(torchRowName(kind)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind, kind);
        delete t;
    }
    // All the deletes above must leave the grid empty.
    EXPECT_EQ(lightsInGrid, 0) << "each light leaves the grid with its object";
}

TEST_F(LightPropTest, ATorchFlickersWithin138To182InBothPairsAndWandersWithin8Units) {
    auto* t = static_cast<Torch*>(make("Torch"));
    const Vec3 home = t->position;
    ASSERT_EQ(lightsAt(home).size(), 1u);
    // The flicker range only applies from the first update; until then the radius is 240.
    EXPECT_EQ(t->light.radius, 240.0f) << "before its first update";
    EXPECT_EQ(t->light.colour[0], 200);
    EXPECT_EQ(t->light.baseColour[0], 51) << "the second colour after placing";
    EXPECT_EQ(t->light.strong, 1);
    std::set<int> radii;
    for (int i = 0; i < 600; ++i) {
        // Drawn each step so the torch stays scheduled; each draw adds a glow sprite, cleared at
        // the loop's end.
        t->draw();
        step(t);
        const float r = t->light.radius;
        ASSERT_GE(r, 138.0f);
        ASSERT_LE(r, 182.0f);
        EXPECT_EQ(t->light.boxRadius, r);
        EXPECT_FLOAT_EQ(t->light.inverseRadius2, 1.0f / (r * r));
        // Both inverse squares follow the flickered radius, so a radius of 150 gives 1 / 22500.
        EXPECT_FLOAT_EQ(t->light.boxInverseRadius2, 1.0f / (r * r));
        EXPECT_LE(std::fabs(t->light.position.x - home.x), 8.0f);
        EXPECT_LE(std::fabs(t->light.position.y - home.y), 8.0f);
        EXPECT_LE(std::fabs(t->light.position.z - home.z), 8.0f);
        radii.insert(int(r));
        clearGlowSpritesAndLines();
    }
    // The table's top is 32767, one short of 22 / 32768 steps: 181 is the widest reached.
    EXPECT_TRUE(radii.count(138) && radii.count(181)) << "the whole swing is reached";
    // The grid finds it by its radius.
    EXPECT_EQ(lightsAt(Vec3{home.x + 130, home.y, home.z}).size(), 1u);
    // 200 units out is beyond the largest radius 182 even after an 8-unit wander, while 130 above
    // is inside the smallest 138.
    EXPECT_TRUE(lightsAt(Vec3{home.x + 200, home.y, home.z}).empty());
}

TEST_F(LightPropTest, TwoTorchesFlickerApartAndASeededRunRepeats) {
    // Each run resets the flicker serial and makes two torches, recording both radii for 50 ticks;
    // with the clock also reset the second run must match the first.
    auto run = [this] {
        flickerSerial = 0;
        auto* a = static_cast<Torch*>(make("Torch"));
        auto* b = static_cast<Torch*>(make("Torch", Vec3{300, 300, 0}));
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            a->update();
            b->update();
            out.push_back(a->light.radius);
            out.push_back(b->light.radius);
            ++gameTick;
        }
        delete a;
        delete b;
        return out;
    };
    gameTick = 0;
    const auto first = run();
    gameTick = 0;
    EXPECT_EQ(run(), first);
    int differing = 0;
    // Compares a and b at the same tick; one difference is enough.
    for (size_t i = 0; i < first.size(); i += 2) differing += first[i] != first[i + 1];
    EXPECT_GT(differing, 0) << "each has its own seed";
}

TEST_F(LightPropTest, FlamesSmokeAndSparksFollowTheKind) {
    const struct {
        const char* row;
        int flames;
        bool smoke;
        bool sparks;
    } kinds[] = {{"Torch", 1, true, false},   {"Campfire", 1, true, true}, {"Firepot", 3, true, true},
                 {"Firepot2", 1, true, true}, {"OilLamp", 4, false, false}};
    for (const auto& k : kinds) {
        clearParticles();
        auto* t = static_cast<Torch*>(make(k.row));
        // 8 is a multiple of eight, so this update smokes; 9 is not, so the glow count stays 1
        // rather than 2.
        gameTick = 8; // a smoke tick
        t->update();
        EXPECT_EQ(torchFlameEmitter.liveCount, k.flames) << k.row;
        EXPECT_EQ(torchGlowEmitter.liveCount, k.smoke ? 1 : 0) << k.row;
        gameTick = 9;
        t->update();
        EXPECT_EQ(torchGlowEmitter.liveCount, k.smoke ? 1 : 0) << k.row << ": smoke on every eighth tick only";
        int sparked = torchSparkEmitter.liveCount;
        // 990 more updates give the spark kinds their chance to spark; the others must stay at
        // zero.
        for (gameTick = 10; gameTick < 1000; ++gameTick) t->update();
        sparked = torchSparkEmitter.liveCount;
        if (k.sparks)
            EXPECT_GT(sparked, 0) << k.row;
        else
            EXPECT_EQ(sparked, 0) << k.row;
        delete t;
    }
}

TEST_F(LightPropTest, AFirepot2sFlamesStartAQuarterSecondOld) {
    auto* t = static_cast<Torch*>(make("Firepot2"));
    // Twenty particle updates move the particle clock on, so a flame born 15 ticks back can be
    // told apart from one born at the current clock.
    for (int i = 0; i < 20; ++i) updateParticles();
    t->update();
    const auto records = testsupport::liveRecordsOf(torchFlameEmitter);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(int(particleClock) - records[0].birth, 15);
    auto* plain = static_cast<Torch*>(make("Campfire"));
    plain->update();
    const auto both = testsupport::liveRecordsOf(torchFlameEmitter);
    ASSERT_EQ(both.size(), 2u);
    // The Campfire's flame, made after, is born at the current clock.
    EXPECT_EQ(both[1].birth, particleClock);
}

TEST_F(LightPropTest, TheTorchGlowFollowsTheHaloTweaks) {
    auto* t = static_cast<Torch*>(make("Torch"));
    auto* pot = static_cast<Torch*>(make("Firepot2"));
    t->draw();
    pot->draw();
    ASSERT_EQ(glowSpriteCount, 2);
    const GlowSprite& g = glowSprites[0];
    // The torch's glow sits 6 below its position, the Firepot2's 6 above.
    EXPECT_EQ(g.z, t->position.z - 6.0f);
    EXPECT_EQ(glowSprites[1].z, pot->position.z + 6.0f);
    EXPECT_EQ(g.red, uint8_t(tweak::torch_halo_red));
    EXPECT_EQ(g.alpha, uint8_t(tweak::torch_halo_alpha));
    EXPECT_EQ(g.flags, 2);
    EXPECT_EQ(g.depthBias, 5.0f);
    const int32_t step = flickerStep(t->seed, gameTick);
    // Size is the flicker step shifted left by the flicker-rate tweak plus the halo size tweak,
    // scaled by 1.2.
    EXPECT_FLOAT_EQ(g.size, float((step * (1 << int(tweak::torch_halo_flickerRate)) + tweak::torch_halo_size) * 1.2));
    // A tweak naming an absurd shift still gives a finite size.
    const float rate = tweak::torch_halo_flickerRate;
    tweak::torch_halo_flickerRate = 1e9f;
    clearGlowSpritesAndLines();
    t->draw();
    EXPECT_TRUE(std::isfinite(glowSprites[0].size));
    tweak::torch_halo_flickerRate = rate;
}

TEST_F(LightPropTest, ACandleKeeps240ForFourUpdatesThenStepsEveryFifth) {
    for (int kind = 0; kind < 2; ++kind) {
        auto* c = static_cast<Candle*>(make(kind ? "Candle2" : "Candle"));
        // Candle runs 48 to 63 and Candle2 84 to 99 after the first four updates.
        const int low = kind ? 84 : 48;
        float last = 0;
        for (int i = 1; i <= 40; ++i) {
            const float before = c->light.radius;
            step(c);
            const float r = c->light.radius;
            // Updates 1 to 4 keep the starting 240.
            if (i < 5) {
                EXPECT_EQ(r, 240.0f) << "update " << i;
                continue;
            }
            EXPECT_GE(r, float(low)) << "update " << i;
            EXPECT_LE(r, float(low + 15)) << "update " << i;
            EXPECT_EQ(r, c->light.boxRadius);
            // The radius may change only on updates 5, 10, 15 and so on.
            if (i % 5 != 0) {
                EXPECT_EQ(r, before) << "update " << i << ": only every fifth changes it";
            }
            last = r;
        }
        EXPECT_NE(last, 0.0f);
        EXPECT_EQ(candleFlameEmitter.liveCount > 0, true);
        delete c;
    }
    // Candle3 emits one flame from its own emitter but lights nothing.
    auto* small = make("Candle3");
    small->update();
    EXPECT_EQ(candle2FlameEmitter.liveCount, 1);
    EXPECT_EQ(lightsInGrid, 0) << "the small candle has no light";
}

TEST_F(LightPropTest, ALampFlickersWithin194To238WithTwoFlamesAndItsGlow) {
    auto* l = static_cast<Lamp*>(make("Lamp"));
    std::set<int> radii;
    for (int i = 0; i < 600; ++i) {
        step(l);
        ASSERT_GE(l->light.radius, 194.0f);
        ASSERT_LE(l->light.radius, 238.0f);
        EXPECT_EQ(l->light.boxRadius, l->light.radius);
        radii.insert(int(l->light.radius));
    }
    // As with the torch, the noise top one short of full leaves 237 as the widest radius reached
    // within 194 to 238.
    EXPECT_TRUE(radii.count(194) && radii.count(237));
    clearParticles();
    l->update();
    EXPECT_EQ(lampFlameEmitter.liveCount, 2);
    for (const ParticleRecord& r : testsupport::liveRecordsOf(lampFlameEmitter)) {
        // Particle velocities are stored in 256ths, so the length is divided by 256; both flames
        // leave at about 2.846.
        const float speed = std::sqrt(float(r.vx * r.vx + r.vy * r.vy + r.vz * r.vz)) / 256.0f;
        EXPECT_NEAR(speed, 2.846f, 0.02f);
    }
    l->draw();
    ASSERT_EQ(glowSpriteCount, 1);
    // The lamp's glow has a fixed size, a bias of 13, red 128 and alpha 115.
    EXPECT_FLOAT_EQ(glowSprites[0].size, 9555.6006f);
    EXPECT_EQ(glowSprites[0].depthBias, 13.0f);
    EXPECT_EQ(glowSprites[0].red, 128);
    EXPECT_EQ(glowSprites[0].alpha, 115);
}

TEST_F(LightPropTest, ALanternsFlamePointFollowsTheLevelName) {
    // crypt1 and cryptthieves give +4, thieves2 -1, town and mine2 -5: a name holding both crypt
    // and thieves takes the crypt offset.
    const struct {
        const char* level;
        float dz;
    } cases[] = {{"crypt1", 4}, {"thieves2", -1}, {"town", -5}, {"cryptthieves", 4}, {"mine2", -5}};
    for (const auto& c : cases) {
        std::strcpy(currentLevelName, c.level);
        auto* l = static_cast<Lantern*>(make("Lantern"));
        EXPECT_EQ(l->flamePoint.z, l->position.z + c.dz) << c.level;
        EXPECT_EQ(l->flamePoint.x, l->position.x);
        clearGlowSpritesAndLines();
        l->draw();
        ASSERT_EQ(glowSpriteCount, 1);
        // The glow is drawn at the flame point, not at the lantern's position.
        EXPECT_EQ(glowSprites[0].z, l->flamePoint.z) << c.level;
        EXPECT_EQ(glowSprites[0].depthBias, 10.0f);
        EXPECT_EQ(glowSprites[0].alpha, uint8_t(tweak::lantern_halo_alpha)) << "the live tweak";
        delete l;
    }
}

TEST_F(LightPropTest, ALanternInAMineLightsModelsButNothingThroughItsSecondRadius) {
    std::strcpy(currentLevelName, "mine2");
    auto* l = static_cast<Lantern*>(make("Lantern"));
    for (int i = 0; i < 20; ++i) {
        step(l);
        EXPECT_GE(l->light.radius, 138.0f);
        EXPECT_LE(l->light.radius, 182.0f);
        // In a mine the lantern keeps the torch radius range but zeroes its box radius and box
        // inverse square together.
        EXPECT_EQ(l->light.boxRadius, 0.0f);
        EXPECT_EQ(l->light.boxInverseRadius2, 0.0f) << "never 1/0";
    }
    EXPECT_EQ(lightsAt(l->position).size(), 1u) << "models are lit";
    const float box[6] = {l->position.x - 10, l->position.y - 10, l->position.z - 10,
                          l->position.x + 10, l->position.y + 10, l->position.z + 10};
    PointLight* out[kMaxGatheredLights + 1];
    // A 20-unit box round the lantern finds no light, while the point gather above does.
    gatherLightsInBox(box, out);
    EXPECT_EQ(out[0], nullptr) << "world objects are not";
    std::strcpy(currentLevelName, "town");
    auto* other = static_cast<Lantern*>(make("Lantern", Vec3{900, 900, 0}));
    step(other);
    // Outside a mine the box radius follows the radius again.
    EXPECT_EQ(other->light.boxRadius, other->light.radius);
}

TEST_F(LightPropTest, UndrawnFor31UpdatesTheyLeaveTheListAndADrawBringsThemBack) {
    // Each of these is drawn once, then updated undrawn until it leaves the update list, at most
    // 100 times.
    for (const char* row : {"Torch", "Candle", "Candle3", "Lantern", "Lamp", "SignalFire"}) {
        GameObject* o = make(row);
        o->draw();
        ASSERT_TRUE(isScheduled(o)) << row;
        int updates = 0;
        while (isScheduled(o) && updates < 100) {
            o->update();
            ++updates;
        }
        EXPECT_EQ(updates, 32) << row << ": the drawn frame's update and 31 undrawn ones run, the last of them leaves";
        o->draw();
        EXPECT_TRUE(isScheduled(o)) << row;
        // Drawn before every update, it never leaves.
        for (int i = 0; i < 200; ++i) {
            o->draw();
            o->update();
        }
        EXPECT_TRUE(isScheduled(o)) << row << ": drawn every frame it stays";
        delete o;
    }
}

TEST_F(LightPropTest, AHeroInATorchLosesOneEveryTwelveTicksExceptInAFirepot2) {
    const Vec3 at{100, 100, 50};
    // Each row is touched by a hero and a creature at the same point every tick from 0 to 47.
    for (const char* row : {"Torch", "Campfire", "Firepot", "Firepot2", "OilLamp"}) {
        GameObject* t = make(row, at);
        auto* hero = createPooledObject<Victim>(&at, uint32_t(IsHero));
        auto* monster = createPooledObject<Victim>(&at, uint32_t(IsCreature));
        for (gameTick = 0; gameTick < 48; ++gameTick) {
            t->touch(hero);
            t->touch(monster);
        }
        if (std::strcmp(row, "Firepot2") == 0) {
            EXPECT_TRUE(hero->hits.empty()) << row;
        } else {
            // Damage 1 at ticks 0, 12, 24 and 36: four hits in 48 ticks.
            EXPECT_EQ(hero->hits, (std::vector<std::pair<int32_t, int>>{{0, 1}, {12, 1}, {24, 1}, {36, 1}})) << row;
            EXPECT_EQ(hero->lastAttacker, t);
            // The damage kinds must be 0x60, and the torch is named as attacker.
            EXPECT_EQ(hero->lastKinds, 0x60u);
        }
        EXPECT_TRUE(monster->hits.empty()) << row << ": only heroes burn";
        delete hero;
        delete monster;
        delete t;
    }
}

TEST_F(LightPropTest, ATorchSavesItsKindAndRefusesAShortRecord) {
    for (int kind = 0; kind < kTorchKinds; ++kind) {
        GameObject* t = make(torchRowName(kind));
        // Eight bytes of room, though the torch writes only kTorchStateSize, read here as a 4-byte
        // int.
        uint8_t record[8] = {};
        ASSERT_EQ(t->saveState(record), kTorchStateSize);
        int32_t saved;
        std::memcpy(&saved, record, 4);
        EXPECT_EQ(saved, kind);
        // The row it is written under makes it again; the record gives its kind back.
        GameObject* back = make(t->className());
        EXPECT_EQ(back->restoreState(record, 4), kTorchStateSize);
        EXPECT_EQ(static_cast<Torch*>(back)->kind, kind);
        EXPECT_EQ(back->flags, t->flags);
        delete t;
        delete back;
    }
    auto* t = static_cast<Torch*>(make("Campfire"));
    const uint8_t shortRecord[3] = {0, 0, 0};
    // Three bytes are too short: restore returns 0 and the campfire keeps its kind.
    EXPECT_EQ(t->restoreState(shortRecord, 3), 0);
    EXPECT_EQ(t->kind, TorchCampfire);
    // Restoring kind 0 onto a campfire swaps its flags by the kind's rule.
    const uint8_t zero[4] = {0, 0, 0, 0};
    // Kind 0 restored onto a campfire gives it the Torch row's NotSolid | NotAlive.
    EXPECT_EQ(t->restoreState(zero, 4), 4);
    EXPECT_EQ(t->flags, NotSolid | NotAlive);
    // An unknown kind byte is kept as read and saved sign-extended.
    const uint8_t odd[4] = {0xFF, 1, 2, 3};
    // Only the first byte sets the kind to 0xFF; the bytes 1, 2, 3 after it leave it so.
    EXPECT_EQ(t->restoreState(odd, 4), 4);
    EXPECT_EQ(t->kind, 0xFF);
    uint8_t record[4];
    t->saveState(record);
    int32_t saved;
    std::memcpy(&saved, record, 4);
    EXPECT_EQ(saved, -1);
    // An unknown kind is saved under the Torch row.
    EXPECT_STREQ(t->className(), "Torch");
    t->update(); // runs as a plain torch
    // One flame, as a plain torch makes.
    EXPECT_EQ(torchFlameEmitter.liveCount, 1);
}

} // namespace
