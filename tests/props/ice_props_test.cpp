// Ice and fire props: the ice sheet (its row refused once broken, its burst into pieces by
// the chunks model's even parts), the pieces' trail and impact sprays, a frozen creature's
// shatter into chunks at points of its model, and the fire bomb's burning patches.
#include "effect_fixture.h"

#include "objects/object_factory.h"
#include "play/front_end_state.h"
#include "props/effect_objects.h"
#include "props/ice_props.h"
#include "props/world_part.h"
#include "render/emitter_defs.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "tests/render/drawn_model.h"
#include "tests/support/level_prop_lumps.h"

#include <algorithm>
#include <cmath>

using namespace testsupport;

namespace {

// A model with `points` body points, point i at (i, 0, 10) units.
std::vector<uint8_t> pointsModel(int points) {
    // The builder works in sixteenths of a unit, so x = 16*i and z = 160 place point i at (i, 0,
    // 10).
    VifBuilder b;
    b.cubePart(-8, 8);
    for (int i = 0; i < points; ++i) b.point({{int16_t(16 * i), 0, 160}, 0, 4});
    return b.build();
}

// Every test starts from new-game variables, tick 0 and difficulty 1. The loose-fire test sets
// difficulty itself per case.
class IceTest : public EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        resetGameVarsForNewGame();
        gameTick = 0;
        difficulty = 1;
    }
    void writeSheet(int chunkParts) {
        LumpBuilder sheet;
        // Writes an icesheet lump whose chunks model has `chunkParts` parts, which sets how many
        // pieces a burst can make.
        addIceSheetEntries(sheet, chunkParts);
        writeLump("icesheet.lmp", sheet);
    }
    GameObject* make(const char* name, const Vec3& at = Vec3{0, 0, 100}, int16_t heading = 0) {
        // Calls the level class's factory by name with no parameters. The factory can return null,
        // as the "Ice" row does once its variable is set.
        return levelObjectClasses().find(name)(at, heading, nullptr);
    }
    // The lambda captures nothing and gets the result vector through the context pointer.
    // `dynamic_cast` keeps only objects of type T.
    template <class T> std::vector<T*> objectsOf() {
        std::vector<T*> out;
        forEachScheduledObject(
            [](GameObject* o, void* c) {
                if (auto* t = dynamic_cast<T*>(o)) static_cast<std::vector<T*>*>(c)->push_back(t);
            },
            &out);
        return out;
    }
    // A model as the lump fix-up leaves it, kept by the log.
    const uint8_t* fixedModel(std::vector<uint8_t> entry) { return drawLog->model(std::move(entry)); }
};

TEST_F(IceTest, TheSheetStandsUntilBrokenAndItsRowMakesNoneAfterwards) {
    writeSheet(5);
    auto* sheet = dynamic_cast<Ice*>(make("Ice", Vec3{10, 20, 30}, 4000));
    ASSERT_NE(sheet, nullptr);
    // A standing sheet is neither solid nor alive, and its size (200 radius and height, 120 draw
    // radius) is fixed whatever the lump holds.
    EXPECT_EQ(sheet->flags, uint32_t(NotSolid | NotAlive));
    EXPECT_EQ(sheet->radius, 200.0f);
    EXPECT_EQ(sheet->height, 200.0f);
    EXPECT_EQ(sheet->drawRadius, 120);
    EXPECT_EQ(sheet->heading, 4000);
    EXPECT_NE(sheet->model, nullptr);
    EXPECT_TRUE(isScheduled(sheet));
    drawLog->clear();
    sheet->draw();
    EXPECT_EQ(drawLog->skinnedDraws(), 1);
    runFrames(10);
    // Without the broken variable, ten frames produce no pieces.
    EXPECT_TRUE(objectsOf<PhIce>().empty());
    setGameVar("iceSheetBroken", 1);
    EXPECT_EQ(make("Ice"), nullptr) << "the row checks the variable first";
}

TEST_F(IceTest, ABurstMakesAPieceOfEveryEvenPartFlyingToMinusY) {
    writeSheet(5);
    // The heading 16384 is a quarter turn, yet the pieces below must still fly toward -y.
    Ice* sheet = static_cast<Ice*>(make("Ice", Vec3{0, 0, 100}, 16384));
    setGameVar("iceSheetBroken", 1);
    runFrames(1);
    EXPECT_TRUE(objectsOf<Ice>().empty()) << "the sheet is gone";
    (void)sheet;
    const auto pieces = objectsOf<PhIce>();
    // Five parts have three even ones (0, 2 and 4), so three pieces with masks 1<<0, 1<<2 and
    // 1<<4, which are 1, 4 and 16.
    ASSERT_EQ(pieces.size(), 3u);
    std::vector<uint64_t> masks;
    for (PhIce* p : pieces) {
        masks.push_back(p->partMask);
        EXPECT_LE(p->contactSkip, 20);
        EXPECT_LT(p->body.momentum.y, 0.0f) << "toward -y whatever the heading";
        EXPECT_GT(p->body.momentum.z, 0.0f);
        EXPECT_NE(p->flags & NotSaved, 0u);
        EXPECT_STREQ(p->className(), "PhIce");
    }
    std::sort(masks.begin(), masks.end());
    EXPECT_EQ(masks, (std::vector<uint64_t>{1, 4, 16}));
    // One mist emitter goes live per piece.
    EXPECT_EQ(iceMistEmitter.liveCount, 3);
}

TEST_F(IceTest, WithoutAFreeBlockThatPieceIsSkipped) {
    writeSheet(5);
    make("Ice");
    setGameVar("iceSheetBroken", 1);
    // Fill every pool a piece fits.
    std::vector<void*> held;
    while (void* b = allocPooledObject(int(sizeof(PhIce)))) held.push_back(b);
    // One block back: one piece fits.
    freePooledObject(held.back());
    held.pop_back();
    // Only one pooled block is free, so one piece is made and the rest are skipped, while the
    // sheet is still removed.
    runFrames(1);
    EXPECT_EQ(objectsOf<PhIce>().size(), 1u);
    EXPECT_TRUE(objectsOf<Ice>().empty());
    for (void* b : held) freePooledObject(b);
}

// A 64-bit part mask has bits only for parts 0 to 63, so of 70 parts the even ones 0 to 62 make 32
// pieces and every mask is nonzero.
TEST_F(IceTest, ASheetOf70PartsStopsAtPart64) {
    writeSheet(70);
    make("Ice");
    setGameVar("iceSheetBroken", 1);
    runFrames(1);
    const auto pieces = objectsOf<PhIce>();
    EXPECT_EQ(pieces.size(), 32u) << "parts 0, 2, ..., 62";
    for (PhIce* p : pieces) EXPECT_NE(p->partMask, 0u);
}

TEST_F(IceTest, APieceTrailsFor90UpdatesAndSpraysAtItsFirstThreeImpacts) {
    writeSheet(1);
    make("Ice");
    setGameVar("iceSheetBroken", 1);
    runFrames(1);
    ASSERT_EQ(objectsOf<PhIce>().size(), 1u);
    PhIce* piece = objectsOf<PhIce>()[0];
    // Taken off the update list so `runFrames` does not also step it, and every update below is
    // counted exactly.
    leaveUpdateList(piece); // stepped by hand
    int trailsAt90 = 0;
    for (int i = 0; i < 150; ++i) {
        piece->update();
        // The update with i == 89 is the 90th, the last that may add trail mist.
        if (i == 89) trailsAt90 = iceShatterMistEmitter.liveCount;
    }
    EXPECT_GT(trailsAt90, 0);
    EXPECT_EQ(iceShatterMistEmitter.liveCount, trailsAt90) << "no trail after 90 updates";
    // `trailFrames` keeps counting past 90 even though trails stop, so it equals the 150 updates.
    EXPECT_EQ(piece->trailFrames, 150);
    EXPECT_EQ(iceShardEmitter.liveCount, 0);
    for (int impact = 1; impact <= 4; ++impact) {
        // Setting `touching` makes the next update act as an impact. The shard count grows 30, 60,
        // 90 and then stays at 90 on the fourth impact.
        piece->touching = 1; // the previous step struck the floor
        piece->update();
        EXPECT_EQ(iceShardEmitter.liveCount, 30 * std::min(impact, 3)) << "impact " << impact;
    }
    EXPECT_EQ(piece->impactBursts, 3);
    delete piece;
}

TEST_F(IceTest, AFrozenCreatureShattersIntoChunksAtEvenlySpacedPoints) {
    const uint8_t* model = fixedModel(pointsModel(400));
    const VifHeader view = modelView(model);
    ASSERT_EQ(modelPointCount(view), 400);
    const Vec3 at{50, 60, 70};
    // A count of 18.7 gives 18 chunks, and 400 points shared over 18 gives a stride of 22. The
    // chunks therefore sit at points 22, 44, and so on up to 396, each moved 12 along +x at
    // heading 0.
    shatterIntoIceChunks(model, nullptr, at, 0, 18.7f, 1.0f, 12.0f);
    EXPECT_EQ(playedCount("expl_ice"), 1);
    const auto chunks = objectsOf<LooseIceChunk>();
    ASSERT_EQ(chunks.size(), 18u);
    for (size_t i = 0; i < chunks.size(); ++i) {
        Vec3 q;
        float size;
        ASSERT_TRUE(modelPointPosition(view, nullptr, at, 0, int32_t(22 * (i + 1)), q, &size, 1.0f));
        bool found = false;
        for (LooseIceChunk* c : chunks)
            found |= std::fabs(c->body.centre.x - (q.x + 12.0f)) < 0.01f || std::fabs(c->position.x - (q.x + 12.0f)) < 0.01f;
        EXPECT_TRUE(found) << "a chunk at point " << 22 * (i + 1) << ", moved 12 forward";
    }
    for (LooseIceChunk* c : chunks) {
        EXPECT_TRUE(c->partMask == 2 || c->partMask == 3 || c->partMask == 4);
        EXPECT_NE(c->flags & NotSaved, 0u);
        EXPECT_EQ(c->contactSkip, 0);
        EXPECT_STREQ(c->className(), "LooseIceChunk");
    }
}

TEST_F(IceTest, TooFewPointsOrNoChunkCountPlayOnlyTheCue) {
    const uint8_t* small = fixedModel(pointsModel(10));
    const uint8_t* big = fixedModel(pointsModel(400));
    const struct {
        const uint8_t* model;
        float radius;
    } cases[] = {{small, 18.0f}, {big, 0.0f}, {big, 0.5f}, {big, -3.0f}, {big, std::nanf("")},
                 {big, 1e30f},   {nullptr, 18.0f}};
    for (const auto& c : cases) {
        endAllEffects();
        shatterIntoIceChunks(c.model, nullptr, Vec3{0, 0, 0}, 0, c.radius, 1.0f, 0.0f);
        EXPECT_EQ(playedCount("expl_ice"), 1) << c.radius;
        EXPECT_TRUE(objectsOf<LooseIceChunk>().empty()) << c.radius;
    }
}

TEST_F(IceTest, TheFireBombLeavesFiveBurningPatchesOnTheFloorUnderIt) {
    floor(-500, -500, 500, 500, 30);
    ASSERT_TRUE(loadWorld());
    const Vec3 at{0, 0, 80};
    // A logged object stands in as the bomb so the played cue can be tied to it.
    auto* bomb = createPooledObject<LoggedObject>(at, nullptr, "bomb");
    spawnFireBombFires(bomb);
    const auto played = this->played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].cue, "spel_fire_after_affct.anm");
    EXPECT_EQ(played[0].object, bomb);
    const auto fires = objectsOf<LooseFire>();
    ASSERT_EQ(fires.size(), 5u);
    for (LooseFire* f : fires) {
        // The floor is at 30, so each patch sits one unit above it, within 20 of the bomb's x and
        // y, with radius 10.
        EXPECT_EQ(f->position.z, 31.0f);
        EXPECT_LE(std::hypot(f->position.x, f->position.y), 20.0f);
        EXPECT_EQ(f->radius, 10.0f);
        EXPECT_EQ(f->flags & (NotAlive | PassThrough | NotSwept), uint32_t(NotAlive | PassThrough | NotSwept));
        EXPECT_EQ(f->endTick, gameTick + 120);
    }
    EXPECT_EQ(objectsOf<Fire>().empty(), false) << "the flames bursts";
    // The patches survive 121 frames and are all gone after one more.
    runFrames(121);
    EXPECT_EQ(objectsOf<LooseFire>().size(), 5u) << "alive through tick 120";
    runFrames(1);
    EXPECT_TRUE(objectsOf<LooseFire>().empty()) << "gone after 121 ticks";
}

// Records the damage a fire deals instead of applying it: the sum, the number of hits and the last
// damage kinds.
class Burnt : public GameObject {
  public:
    Burnt(const Vec3* p, uint32_t f) : GameObject(p, nullptr, nullptr) { flags |= f; }
    void takeDamage(int amount, GameObject*, uint32_t kinds) override {
        total += amount;
        ++hits;
        lastKinds = kinds;
    }
    int total = 0, hits = 0;
    uint32_t lastKinds = 0;
};

TEST_F(IceTest, ALooseFireBurnsEveryTwelveTicksByDifficultyForHeroes) {
    const struct {
        int difficulty;
        int hero, monster;
    } cases[] = {{0, 1, 1}, {1, 3, 1}, {2, 3, 1}, {3, 5, 1}};
    const Vec3 at{0, 0, 0};
    for (const auto& c : cases) {
        difficulty = c.difficulty;
        auto* fire = createPooledObject<LooseFire>(&at);
        auto* hero = createPooledObject<Burnt>(&at, uint32_t(IsHero));
        auto* monster = createPooledObject<Burnt>(&at, uint32_t(IsCreature));
        // Touching on each of 36 ticks should burn only every twelfth tick, so three hits.
        for (gameTick = 0; gameTick < 36; ++gameTick) {
            fire->touch(hero);
            fire->touch(monster);
        }
        EXPECT_EQ(hero->hits, 3) << c.difficulty;
        EXPECT_EQ(hero->total, 3 * c.hero) << c.difficulty;
        EXPECT_EQ(monster->total, 3 * c.monster) << c.difficulty;
        EXPECT_EQ(hero->lastKinds, 0x60u);
        delete fire;
        delete hero;
        delete monster;
    }
}

} // namespace
