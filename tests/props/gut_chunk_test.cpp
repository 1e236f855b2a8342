// Gore pieces: the marks a falling drop and a bouncing piece leave on a builder floor, the
// drop that goes at its first bounce, the pool of a piece at rest, and the fall cue.
#include "effect_fixture.h"

#include "engine/lumps/lump_manager.h"
#include "props/gut_chunk.h"
#include "render/emitter_defs.h"

#include <map>

using namespace testsupport;

namespace {

// Each test draws its own floor and loads the world before spawning pieces. SetUp only requires
// the effects lump, because the piece's model and texture are checked against entries in it.
class GutChunkTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        requireLump("fx.lmp");
    }
    // Floor decals by kind.
    static std::map<int, int> marks() {
        // Counts the decals over every floor-sprite cell by kind. The loop condition skips a null
        // cell, and stray kinds show up as extra map keys.
        std::map<int, int> out;
        for (const FloorSpriteBlock* b : floorSprites.cells)
            for (int32_t i = 0; b && i < b->count; ++i) ++out[b->entries[i].kind];
        return out;
    }
    GutChunk* chunk(const Vec3& at, int32_t gore, const char* texture = "gutchunks.tex") {
        // The 2 is the part mask, which the first test expects back as partMask. The gore flags
        // pick the piece's colour and kind, and the texture defaults to the plain gore texture.
        return createPooledObject<GutChunk>(&at, texture, uint64_t(2), gore);
    }
    bool alive(GameObject* o) {
        // Finds the object by address among the live objects; nothing else about it is checked.
        for (GameObject* x : objectsOf())
            if (x == o) return true;
        return false;
    }
    // Runs until the object is gone or the frames run out; the frames run.
    int runUntilGone(GameObject* o, int limit) {
        int n = 0;
        // Returns the number of frames actually run. A result equal to `limit` means the object
        // was still present, which is why the fall-cue test expects less than 200.
        while (n < limit && alive(o)) {
            runFrames(1);
            ++n;
        }
        return n;
    }
    // The body held still but for a vertical speed per frame.
    static void setMotion(GutChunk* c, float verticalPerFrame) {
        // The spin is zeroed and `body.update()` is called so the body's state follows the new
        // momentum before the piece's next update.
        c->body.momentum = Vec3{0, 0, verticalPerFrame};
        c->body.angularMomentum = Vec3{0, 0, 0};
        c->body.update();
    }
};

TEST_F(GutChunkTest, AGorePieceIsATumblingPropOfTheGoreModel) {
    floor(-500, -500, 500, 500, 0);
    ASSERT_TRUE(loadWorld());
    GutChunk* c = chunk(v3(100, 100, 40), Gore::Yellow, "gutchunks_yellow.tex");
    EXPECT_EQ(c->model, requireLumpEntry("fx.lmp", "gutchunks.vif"));
    EXPECT_EQ(c->texture, requireLumpEntry("fx.lmp", "gutchunks_yellow.tex"));
    EXPECT_EQ(c->partMask, 2u);
    EXPECT_TRUE(c->flags & NotSaved);
    EXPECT_EQ(c->bounceMarksLeft, 2);
    EXPECT_EQ(c->settled, 0);
    drawLog->clear();
    c->draw();
    EXPECT_EQ(drawLog->skinnedDraws(), 1);
    GutChunk* drop = chunk(v3(100, 100, 40), Gore::Dripper);
    drop->draw();
    // The draw count is still 1 from the coloured piece, so the dripper's draw added no skinned
    // draw.
    EXPECT_EQ(drawLog->skinnedDraws(), 1) << "a dripper is not drawn";
}

TEST_F(GutChunkTest, ARedDripperMarksTheFloorTwiceFallingThenGoesAtItsFirstBounce) {
    floor(-500, -500, 500, 500, 0);
    ASSERT_TRUE(loadWorld());
    GutChunk* d = chunk(v3(100, 100, 30), Gore::Dripper);
    std::vector<int> markFrames;
    int frame = 0, total = 0;
    while (alive(d) && frame < 300) {
        runFrames(1);
        ++frame;
        // A frame is recorded only when the decal total changes, so two marks made in one frame
        // would count as one entry here.
        if (floorSprites.total != total) markFrames.push_back(frame);
        total = floorSprites.total;
    }
    EXPECT_FALSE(alive(d)) << "gone at its first bounce";
    ASSERT_EQ(markFrames.size(), 2u) << "passing -1 and -2 on different frames";
    EXPECT_NE(markFrames[0], markFrames[1]);
    // Only the two small falling-mark kinds (1 and 2) may appear, two marks in all.
    const std::map<int, int> m = marks();
    int small = 0;
    for (const auto& [kind, n] : m) {
        EXPECT_TRUE(kind == 1 || kind == 2) << kind;
        small += n;
    }
    EXPECT_EQ(small, 2);
}

TEST_F(GutChunkTest, BothSpeedsPassedInOneFrameLeaveOneMark) {
    floor(-500, -500, 500, 500, 0);
    ASSERT_TRUE(loadWorld());
    GutChunk* d = chunk(v3(100, 100, 200), Gore::Dripper | Gore::Green);
    // The previous and current vertical speeds are set so that one update crosses both marking
    // speeds at once. Only one mark should result, and green gore marks with kind 4 or 5.
    setMotion(d, -1.9f);
    d->previousVerticalSpeed = -0.95f;
    d->update();
    const std::map<int, int> m = marks();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m.begin()->first == 4 || m.begin()->first == 5) << "green marks";
    EXPECT_EQ(m.begin()->second, 1);
}

TEST_F(GutChunkTest, NoMarkingGoreLeavesNoMarks) {
    floor(-500, -500, 500, 500, 0);
    ASSERT_TRUE(loadWorld());
    GutChunk* d = chunk(v3(100, 100, 30), Gore::Dripper | Gore::NoMarks);
    GutChunk* p = chunk(v3(-100, -100, 30), Gore::NoMarks);
    runUntilGone(d, 300);
    runFrames(100);
    EXPECT_TRUE(marks().empty());
    (void)p;
}

TEST_F(GutChunkTest, ARedPieceLeavesTwoBounceMarksAndOnePool) {
    floor(-500, -500, 500, 500, 0);
    ASSERT_TRUE(loadWorld());
    // `initFloorSprites` clears the decals from the previous seed, and `destroyAllObjects` at the
    // bottom removes that seed's piece.
    for (uint32_t seed : {12345u, 999u, 4242u}) {
        SCOPED_TRACE(seed);
        initFloorSprites();
        gameSeed = seed;
        GutChunk* p = chunk(v3(0, 0, 30), 0);
        int settledAt = -1;
        for (int frame = 1; frame <= 170; ++frame) {
            runFrames(1);
            if (settledAt < 0 && p->settled) settledAt = frame;
        }
        ASSERT_TRUE(alive(p)) << "a piece stays";
        EXPECT_GE(settledAt, 1);
        const std::map<int, int> m = marks();
        EXPECT_EQ(m.count(1) ? m.at(1) : 0, 2) << "two bounce marks, the most a piece leaves";
        EXPECT_EQ(m.count(0) ? m.at(0) : 0, 1) << "one pool";
        // The piece's counter starts at 2 and counts down once per bounce mark. For example, a
        // counter of 1 should match exactly one kind-1 decal, and 0 or below should match two.
        EXPECT_EQ(p->bounceMarksLeft <= 0 ? 2 : 2 - p->bounceMarksLeft, m.count(1) ? m.at(1) : 0);
        for (const auto& [kind, n] : m) EXPECT_TRUE(kind == 0 || kind == 1) << kind;
        destroyAllObjects();
    }
}

TEST_F(GutChunkTest, APieceRestingBelowTheFloorFoundAtItsPositionLeavesNoMarks) {
    // The piece lands on the low floor; a step 40 high begins 4 units away, within the
    // 8 units the marks look at.
    floor(-500, -500, 104, 500, 0);
    floor(104, -500, 500, 500, 40);
    ASSERT_TRUE(loadWorld());
    // The spawn point x=100 is 4 units short of the step at x=104.
    GutChunk* p = chunk(v3(100, 0, 20), 0);
    setMotion(p, -1.0f);
    runFrames(60);
    ASSERT_TRUE(alive(p));
    EXPECT_LT(p->position.z, 10.0f) << "it rests on the low floor";
    // The piece counts as settled, yet neither a bounce mark nor a pool is left.
    EXPECT_EQ(p->settled, 1);
    EXPECT_TRUE(marks().empty());
}

TEST_F(GutChunkTest, TheFallCuePlaysOnlyAfterAFallFasterThanOneAFrame) {
    floor(-500, -500, 500, 500, 0);
    ASSERT_TRUE(loadWorld());
    struct Case {
        float z, speed;
        int cues;
    } cases[] = {{1.5f, -0.3f, 0}, {60.0f, -1.0f, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.z);
        // This clears the played-cue log, so each case counts only its own cue.
        endAllEffects();
        GutChunk* d = chunk(v3(0, 0, k.z), Gore::Dripper);
        setMotion(d, k.speed);
        EXPECT_LT(runUntilGone(d, 200), 200);
        EXPECT_EQ(playedCount("dism_flesh_drop"), k.cues);
    }
}

} // namespace
