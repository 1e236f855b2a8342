// Kobold: its kind from "type" (bad values read as 0) with texture and outfit; the alerts (a
// hurt creature's call, the lit keg's run); fetching and lighting a powder keg (never in
// "cellar1", a claim kept by one killed on its way); spear throws by kind; loose parts
// knocked off by hits and in death; a corpse placed by "dead".
#include "class_test_fixture.h"

#include "creatures/kobold.h"
#include "creatures/missile_weapon.h"
#include "objects/area_queries.h"
#include "props/container.h"
#include "props/ph_prop.h"
#include "render/model_draw.h"
#include "tests/render/drawn_model.h"
#include "tests/support/level_prop_lumps.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace {

class KoboldTest : public CreatureClassTest {
protected:
    // The level is set to "mine1" because "cellar1" is the one level where kobolds claim no kegs.
    void SetUp() override {
        CreatureClassTest::SetUp();
        desc = koboldLumpDesc(desc);
        writeLump("kobold.lmp", creatureLump(Kobold::classAssets(), desc));
        LumpBuilder kegs;
        addContainerEntries(kegs, "powderkeg.vif", "powderkeg.tex", "powderkeg_explode.vif", "powderkeg_explode.tex", 11);
        writeLump("powderk.lmp", kegs);
        inLevel("mine1");
    }
    // The level name is cleared after each test, so a later test does not start inside "mine1" or
    // "cellar1".
    void TearDown() override {
        inLevel("");
        CreatureClassTest::TearDown();
    }
    // snprintf cuts the name to fit currentLevelName and keeps it null-terminated.
    static void inLevel(const char* name) { std::snprintf(currentLevelName, sizeof currentLevelName, "%s", name); }
    // When no params are given, the helper builds a one-entry list, "type=N", followed by a null
    // terminator. Both the strings and the pointer arrays are kept in static vectors so they
    // outlive this call.
    Kobold* kobold(const Vec3& at, int type = 0, ObjectParams params = nullptr) {
        static std::vector<std::vector<std::string>> texts;
        if (!params) {
            texts.push_back({"type=" + std::to_string(type)});
            static std::vector<std::vector<const char*>> lists;
            lists.push_back({texts.back()[0].c_str(), nullptr});
            params = lists.back().data();
        }
        Kobold* k = make<Kobold>("Kobold", at, params);
        k->active = 1;
        return k;
    }
    // For each floor-sprite cell, the inner loop runs only once, on the cell's first block. It
    // collects the position of every entry in that block.
    static std::vector<Vec3> decalPoints() {
        std::vector<Vec3> out;
        for (const FloorSpriteBlock* b : floorSprites.cells)
            for (; b; b = nullptr)
                for (int32_t i = 0; i < b->count; ++i)
                    out.push_back(Vec3{float(b->entries[i].x), float(b->entries[i].y), float(b->entries[i].z)});
        return out;
    }
    // The keg is created by class name, as a level would create it, and is used through its
    // Container base.
    Container* keg(const Vec3& at) { return static_cast<Container*>(createObjectByClass("PowderKeg", at, 0, nullptr)); }
    // Pieces are PhProp objects that use the kobold model: the parts a kobold has thrown off.
    std::vector<PhProp*> pieces() {
        std::vector<PhProp*> out;
        for (PhProp* p : objectsOf<PhProp>())
            if (p->modelName && std::strcmp(p->modelName, "kobold.vif") == 0) out.push_back(p);
        return out;
    }
};

// Type values 3, -1 and 258 fall outside 0 to 2 and must read as kind 0 with the green texture.
// Each case runs under five seeds, because the outfit bits and death clip are random.
TEST_F(KoboldTest, TheKindComesFromTypeWithItsTextureAndOutfit) {
    rendertest::ModelDrawLog log;
    // A skinned box model makes draw() bind real textures, so they can be compared.
    desc.extra["kobold.vif"] = skinnedBoxModel().build();
    writeLump("kobold.lmp", creatureLump(Kobold::classAssets(), desc));
    const Matrix43 at{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    const struct {
        const char* type;
        int kind;
        const char* texture;
    } cases[] = {{"type=0", 0, "kobold_green.tex"}, {"type=1", 1, "kobold.tex"}, {"type=2", 2, "kobold_black.tex"},
                 {"type=3", 0, "kobold_green.tex"}, {"type=-1", 0, "kobold_green.tex"}, {"type=258", 0, "kobold_green.tex"}};
    for (const auto& c : cases) {
        const char* params[] = {c.type, nullptr};
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            gameSeed = seed * 31337;
            Kobold* k = kobold(v3(0, 0), 0, params);
            EXPECT_EQ(k->koboldType, c.kind) << c.type;
            if (c.kind == 0) {
                // A kind-0 kobold has exactly one of bits 0 to 2 set.
                EXPECT_EQ(__builtin_popcount(k->variantBits & 7), 1) << c.type;
                EXPECT_FALSE(k->variantBits & kKoboldSpearInHand);
            } else if (c.kind == 1) {
                EXPECT_EQ(k->variantBits & 0x18, 0x18u);
                EXPECT_EQ(k->moveSpeed, 60.0f);
            } else {
                EXPECT_EQ(k->variantBits & 0x28, 0x28u);
                EXPECT_EQ(k->moveSpeed, 0.0f);
            }
            EXPECT_GE(k->deathClip, 14);
            EXPECT_LE(k->deathClip, 16);
            // On the first seed only, the last texture bound by k->draw() must equal the last
            // texture bound when the model is drawn straight from the lump with the case's
            // expected texture.
            if (seed == 1) {
                log.clear();
                k->draw();
                const auto drawn = log.boundTextures();
                log.clear();
                drawModel(entry("kobold.lmp", "kobold.vif"), entry("kobold.lmp", c.texture), nullptr, &at, nullptr,
                          ~uint64_t(0));
                const auto expected = log.boundTextures();
                ASSERT_FALSE(drawn.empty());
                ASSERT_FALSE(expected.empty());
                EXPECT_EQ(drawn.back(), expected.back()) << c.type;
            }
            destroyAllObjects();
        }
    }
    // The log is cleared before the lumps are freed and the device's queued work is run, so the
    // log is empty when the test finishes.
    log.clear();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

TEST_F(KoboldTest, AHurtCreatureCallsIdleKoboldsAndALitKegMakesThemRun) {
    Kobold* idle = kobold(v3(100, 0));
    Kobold* wandering = kobold(v3(0, 100));
    wandering->setState(AiWander);
    Kobold* chasing = kobold(v3(-100, 0));
    Player* h = hero(0, v3(900, 900));
    chasing->target.set(h);
    chasing->setState(AiChase);
    Kobold* far = kobold(v3(700, 0));
    const Vec3 hurt{0, -50, 0};
    // The hurt point is (0, -50) and the radius is 600. The idle kobold is about 112 away and the
    // wandering one 150, so both are called. The far kobold is about 702 away, so it stays idle.
    // The chasing kobold keeps chasing.
    broadcastNotify(kNotifyHurt, 600.0f, &hurt);
    EXPECT_EQ(idle->aiState, kKoboldCalled);
    EXPECT_EQ(wandering->aiState, kKoboldCalled);
    EXPECT_EQ(idle->goalPoint.y, -50.0f);
    EXPECT_EQ(chasing->aiState, AiChase);
    EXPECT_EQ(far->aiState, AiIdle);

    // A lit keg: every kobold within 300, the sender included, runs for 180 frames from
    // itself; positions stay finite.
    Kobold* sender = kobold(v3(0, 0));
    Kobold* dying = kobold(v3(50, 50));
    dying->aiState = AiDying;
    // The lit-keg notice has a radius of 300 around the sender at the origin. Chasing is 100 away
    // and dying about 71, but a dying kobold ignores the notice. Far is 700 away, outside the
    // radius.
    broadcastNotify(kNotifyKegLit, 300.0f, &sender->position);
    for (Kobold* k : {sender, idle, wandering, chasing}) {
        EXPECT_EQ(k->aiState, AiFlee);
        EXPECT_EQ(k->target.get(), k) << "kept as specified: it flees itself";
        EXPECT_EQ(k->moveSpeed, 130.0f);
    }
    EXPECT_EQ(dying->aiState, AiDying);
    EXPECT_EQ(far->aiState, AiIdle);
    int frames = 0;
    while (sender->aiState == AiFlee && frames < 400) {
        step(sender);
        ++frames;
        ASSERT_TRUE(std::isfinite(sender->position.x) && std::isfinite(sender->position.y)) << frames;
    }
    // The flight lasts 180 frames. The loop counts one more step, the one in which the state
    // leaves AiFlee, so about 181.
    EXPECT_NEAR(frames, 181, 2);
    EXPECT_EQ(sender->aiState, AiIdle);
    EXPECT_EQ(sender->target.get(), nullptr);
}

TEST_F(KoboldTest, AMeleeKoboldFetchesAKegCarriesItToTheHeroAndLightsIt) {
    Kobold* k = kobold(v3(0, 0));
    // A keg that is already claimed and a keg 600 away must both be passed over. The one at (150,
    // 40), about 155 away, must be chosen.
    Container* claimedElsewhere = keg(v3(-100, 0));
    claimedElsewhere->kind |= kContainerClaimed;
    Container* far = keg(v3(600, 0));
    Container* k1 = keg(v3(150, 40));
    Player* h = hero(0, v3(0, 400));
    k->target.set(h);
    k->setState(AiChase);
    ASSERT_TRUE(stepUntil(k, [&] { return k->carried.get() != nullptr; }, 16));
    EXPECT_EQ(k->carried.get(), k1);
    EXPECT_TRUE(k1->kind & kContainerClaimed);
    EXPECT_FALSE(far->kind & kContainerClaimed);
    step(k);
    EXPECT_EQ(k->aiState, kKoboldFetch);
    // The NotSolid flag on the keg marks the moment it is picked up.
    ASSERT_TRUE(stepUntil(k, [&] { return (k1->flags & NotSolid) != 0; }, 600)) << "picked up";
    EXPECT_EQ(k->aiState, AiChase);
    // Carried in front of it toward the hero, then lit near him.
    bool held = false;
    ASSERT_TRUE(stepUntil(
        k,
        [&] {
            if (k->carried.get() && (k1->flags & NotSolid)) {
                const float d = std::hypot(k1->position.x - k->position.x, k1->position.y - k->position.y);
                // While carried, the keg sits exactly its own radius plus 5 from the kobold's
                // centre.
                held = held || std::fabs(d - (k1->radius + 5.0f)) < 0.01f;
            }
            return k1->state == 2;
        },
        900));
    EXPECT_TRUE(held);
    EXPECT_EQ(k->carried.get(), nullptr);
    EXPECT_FALSE(k1->flags & NotSolid) << "put down";
    EXPECT_EQ(k->aiState, AiFlee) << "its own notice";
    // The keg is lit within the two radii plus 20 of the hero, and the check allows 3 more.
    EXPECT_LE(std::hypot(h->position.x - k->position.x, h->position.y - k->position.y), k->radius + h->radius + 20.0f + 3.0f);
    const int fuse = k1->fuse;
    for (int i = 0; i < 10; ++i) k1->update();
    EXPECT_LT(k1->fuse, fuse) << "the keg's fuse runs";
}

TEST_F(KoboldTest, InCellar1NothingIsClaimedAndAKilledFetcherKeepsItsClaim) {
    inLevel("cellar1");
    Kobold* k = kobold(v3(0, 0));
    Container* c = keg(v3(150, 0));
    Player* h = hero(0, v3(0, 400));
    k->target.set(h);
    k->setState(AiChase);
    // In "cellar1" the kobold claims nothing within 32 steps.
    step(k, 32);
    EXPECT_EQ(k->carried.get(), nullptr);
    EXPECT_FALSE(c->kind & kContainerClaimed);

    inLevel("mine1");
    k->position = v3(0, 0);
    k->setState(AiChase);
    ASSERT_TRUE(stepUntil(k, [&] { return k->aiState == kKoboldFetch; }, 32));
    k->hitPoints = 0;
    k->setState(AiDying);
    EXPECT_EQ(k->carried.get(), nullptr);
    // Killing the fetcher drops its hold on the keg, but the keg keeps its claimed flag. That is
    // why the second kobold then finds no keg to fetch.
    EXPECT_TRUE(c->kind & kContainerClaimed) << "kept as specified: the claim stays";
    Kobold* other = kobold(v3(0, -20));
    other->target.set(h);
    other->setState(AiChase);
    step(other, 32);
    EXPECT_EQ(other->carried.get(), nullptr);
}

TEST_F(KoboldTest, SpearThrowersByKind) {
    // Kind 1: runs from a hero within 120, throws within 280.
    Kobold* k = kobold(v3(0, 0), 1);
    Player* h = hero(0, v3(100, 0));
    k->target.set(h);
    k->setState(AiChase);
    step(k);
    EXPECT_EQ(k->aiState, AiFlee);
    h->position = v3(250, 0);
    k->position = v3(0, 0);
    k->setState(AiChase);
    step(k);
    EXPECT_EQ(k->aiState, AiMelee);
    // The spear leaves the hand at the throw and is back once the attack is over.
    ASSERT_TRUE(stepUntil(k, [&] { return !objectsOf<MissileWeapon>().empty(); }, 120));
    EXPECT_FALSE(k->variantBits & kKoboldSpearInHand);
    const MissileWeapon* s = objectsOf<MissileWeapon>()[0];
    EXPECT_EQ(s->minDamage, 1);
    EXPECT_EQ(s->maxDamage, 3);
    EXPECT_EQ(s->hitAttack, k->attack - 1);
    EXPECT_EQ(s->hitFlags, 4);
    EXPECT_EQ(s->model, entry("kobold.lmp", "spear.vif"));
    EXPECT_NEAR(std::hypot(s->velocity.x, s->velocity.y), 350.0f, 0.01f);
    EXPECT_GE(s->velocity.z, -20.0f);
    EXPECT_LT(s->velocity.z, 20.0f);
    EXPECT_EQ(s->position.z, 36.0f);
    ASSERT_TRUE(stepUntil(k, [&] { return k->aiState != AiMelee; }, 200));
    EXPECT_TRUE(k->variantBits & kKoboldSpearInHand);
    destroyAllObjects();

    // Kind 2: throws from 600 and never moves; led by distance / 350 at a running hero.
    Kobold* post = kobold(v3(0, 0), 2);
    Player* runner = hero(0, v3(560, 0));
    runner->carriedVelocity[0] = 0;
    runner->carriedVelocity[1] = 175;
    post->target.set(runner);
    post->setState(AiChase);
    step(post);
    EXPECT_EQ(post->aiState, AiMelee);
    ASSERT_TRUE(stepUntil(post, [&] { return !objectsOf<MissileWeapon>().empty(); }, 120));
    EXPECT_EQ(post->position.x, 0.0f);
    EXPECT_EQ(post->position.y, 0.0f);
    // Aimed 280 to the side (560 / 350 s at 175), then spread by up to 1300.
    const MissileWeapon* led = objectsOf<MissileWeapon>()[0];
    const int bearing = headingOfOffset(led->velocity.x, led->velocity.y);
    const int toAim = headingOfOffset(560.0f, 280.0f);
    // The expected heading is capped at 4000. The bearing may differ from it by the spread of
    // 1300, plus 1 of slack.
    EXPECT_LE(std::abs(bearing - std::min(toAim, 4000)), 1301);
    for (int i = 0; i < 300; ++i) {
        step(post);
        EXPECT_EQ(post->position.x, 0.0f);
    }
}

TEST_F(KoboldTest, HitsKnockOffTheHelmetFirstAndDeathThrowsTheLooseParts) {
    // The helmet (bit 10) falls on (r & 0xA) == 0; the second part (11) is tried only when the
    // first is absent or its roll failed: one part a hit at most.
    int helmets = 0, seconds = 0;
    // Draws replays the same random sequence from gameSeed as the kobold's hit code. First draw &
    // 0xA == 0 knocks off the helmet. The second part is tried only when the first roll failed.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        Kobold* k = kobold(v3(0, 0));
        k->variantBits |= 0xC00;
        gameSeed = seed * 7919;
        Draws d{gameSeed};
        const bool first = (d.next() & 0xA) == 0;
        const bool second = !first && (d.next() & 0xA) == 0;
        k->takeDamage(1, nullptr, 0);
        EXPECT_EQ((k->variantBits & 0x400) == 0, first) << seed;
        EXPECT_EQ((k->variantBits & 0x800) == 0, second) << seed;
        helmets += first, seconds += second;
        destroyAllObjects();
    }
    EXPECT_GT(helmets, 20);
    EXPECT_GT(seconds, 10);

    Kobold* k = kobold(v3(0, 0));
    k->variantBits = 0x2C47;
    // The part mask is updated before dying, so the death throws the parts set in 0x2C47. Six
    // pieces are thrown, and only 0x40 is left in the variant bits.
    k->updatePartMask();
    k->setState(AiDying);
    std::multiset<uint64_t> thrown;
    for (PhProp* p : pieces()) thrown.insert(p->partMask);
    EXPECT_EQ(thrown, (std::multiset<uint64_t>{16, 32, 64, 0x2000, 0x4000, 0x8000}));
    EXPECT_EQ(k->variantBits, 0x40u);
}

TEST_F(KoboldTest, ADeadKoboldIsPlacedAsACorpse) {
    static const char* dead[] = {"dead=1", nullptr};
    int ahead = 0, behind = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // The floor sprites are reset every round, so each corpse's decal is the only one present.
        initFloorSprites();
        gameSeed = seed * 2654435761u;
        Kobold* k = kobold(v3(0, 0), 0, dead);
        EXPECT_EQ(k->flags & 0x805u, 0x805u);
        EXPECT_EQ(k->aiState, AiDying);
        EXPECT_EQ(k->hitPoints, 0);
        // A corpse placed with "dead=1" ends with no schedule and no params.
        EXPECT_FALSE(k->schedule);
        EXPECT_EQ(k->params, nullptr);
        EXPECT_TRUE(pieces().size() >= 1);
        const auto sizes = decalSizes();
        ASSERT_EQ(sizes.size(), 1u);
        // 15..18, its corners truncated.
        EXPECT_GE(sizes[0], 14.5f);
        EXPECT_LE(sizes[0], 18.1f);
        // The decal lies 12 ahead (heading 0: +x) for the third death clip, else 26 behind.
        const std::vector<Vec3> at = decalPoints();
        ASSERT_EQ(at.size(), 1u);
        // Only death clip 16 puts the decal 12 ahead on +x. Clips 14 and 15 put it 26 behind.
        if (k->deathClip == 16) {
            ++ahead;
            EXPECT_NEAR(at[0].x, 12.0f, 1.0f);
        } else {
            ++behind;
            EXPECT_NEAR(at[0].x, -26.0f, 1.0f);
        }
        EXPECT_NEAR(at[0].y, 0.0f, 1.0f);
        destroyAllObjects();
    }
    EXPECT_GT(ahead, 0);
    EXPECT_GT(behind, 0);
}

} // namespace
