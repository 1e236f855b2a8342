// The small effect objects: FlyingText's fade, screen place, text and colour (and nothing
// behind the camera); Fire's glow and flames; GlowingCylinder's ribbons, draws and end; the
// recall holder.
#include "effect_fixture.h"

#include "anim/anim_pose.h"
#include "render/view.h"
#include "engine/font/text_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "props/effect_objects.h"
#include "render/draw_list.h"
#include "render/emitter_defs.h"
#include "render/scene_light.h"
#include "render/trails.h"
#include "tests/support/font_builder.h"

#include <cstdlib>
#include <string>

using namespace testsupport;

namespace {

const Vec3 kOrigin{0, 0, 0};

// Adds fonts, an empty draw list and trail pool, the text hooks and a camera looking straight
// along +z to the effect fixture.
class EffectObjectTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        LumpBuilder fonts;
        addSampleFonts(fonts);
        writeLump("font.lmp", fonts);
        // The fx lump written by the base fixture is loaded here, so entry pointers can be
        // compared later.
        requireLump("fx.lmp");
        resetDrawList();
        resetTrailsAndBolts();
        // Texts reach the draw list through the hooks the renderer installs at start-up.
        installTextItemHooks();
        // Looking along +z from 500 below the origin: camera x and y are world x and y.
        const Matrix33 straight{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        setCamera(Vec3{0, 0, -500}, 0, 0, &straight);
    }
    void TearDown() override {
        // Teardown undoes the hooks, draw list and trails before the base fixture ends the
        // effects.
        resetTextHooks();
        resetDrawList();
        resetTrailsAndBolts();
        EffectTest::TearDown();
    }
    static std::vector<const DrawNode*> bucket(int b) {
        std::vector<const DrawNode*> out;
        // The head node of a bucket holds no item, so the walk starts at its next.
        for (const DrawNode* n = drawBucketHead(b)->next; n; n = n->next) out.push_back(n);
        return out;
    }
    template <class T>
    bool alive(T* object) {
        // Only pointers are compared, so a deleted object is never dereferenced.
        for (T* o : objectsOf<T>())
            if (o == object) return true;
        return false;
    }
    FlyingText* text(const Vec3& at, const char* shown, int32_t select = 0, int32_t hidden = 0) {
        // The last argument is stored in extra; the first test expects 7.
        return createPooledObject<FlyingText>(&at, shown, select, hidden, 7);
    }
};

// Alpha starts at 128 and drops 3 per update while life counts down. The 30th update reaches 128 -
// 90 = 38 and deletes the text. The random screen offsets lie in -30..29.
TEST_F(EffectObjectTest, FlyingTextFadesForThirtyUpdatesThenGoes) {
    FlyingText* t = text(v3(0, 0, 0), "12");
    EXPECT_EQ(t->flags, 0x4000005u);
    EXPECT_EQ(t->drawRadius, 240);
    EXPECT_EQ(t->alpha, 128);
    EXPECT_GE(t->offsetX, -30);
    EXPECT_LT(t->offsetX, 30);
    EXPECT_GE(t->offsetY, -30);
    EXPECT_LT(t->offsetY, 30);
    EXPECT_EQ(t->extra, 7);
    runFrames(29);
    ASSERT_TRUE(alive(t));
    EXPECT_EQ(t->alpha, 128 - 29 * 3);
    EXPECT_EQ(t->life, 1);
    runFrames(1); // the 30th update takes alpha to 38 and deletes it
    EXPECT_FALSE(alive(t));

    FlyingText* faint = text(v3(0, 0, 0), "1");
    faint->alpha = 2;
    // An alpha of 2 minus 3 is clamped to 0.
    runFrames(1);
    EXPECT_EQ(faint->alpha, 0) << "never below zero";
}

TEST_F(EffectObjectTest, FlyingTextDrawsItsTextCentredBesideThePoint) {
    struct Case {
        Vec3 at;
        const char* shown;
        int32_t select;
        const char* drawn;
        int dx, dy;          // the projection's share of the screen point
        uint32_t rgb;        // red in the low byte
    } cases[] = {
        // Straight ahead: the middle of the screen plus the object's own offset.
        {{0, 0, -72}, "123", 0, "123", 0, 0, 0x464646},
        // 100 right and 50 along y at depth 500: 99.2 and 49.6 on the screen; x is halved.
        {{100, 50, -72}, "7", 1, "7", 49, 49, 0x008080},
        // Longer texts keep their first 11 characters.
        {{0, 0, -72}, "12345678901234567890", 1, "12345678901", 0, 0, 0x008080},
    };
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shown);
        resetDrawList();
        FlyingText* t = text(k.at, k.shown, k.select);
        t->alpha = 77;
        t->draw();
        // One text fills bucket 5 with a begin node, a text node and an end node.
        const auto nodes = bucket(5);
        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_EQ(nodes[0]->type, kNodeTextBegin);
        EXPECT_EQ(nodes[0]->font, font);
        EXPECT_EQ(nodes[0]->colour, k.rgb | (77u << 24));
        EXPECT_EQ(nodes[1]->type, kNodeText8);
        EXPECT_EQ(std::string(nodes[1]->text8), k.drawn);
        // The sample font's digits advance 10 units each.
        const int width = int(std::string(k.drawn).size()) * 10;
        // x is the screen middle 320, plus the offset and the projected shift, minus half the
        // width. For "7" in the second case that is 320 + offsetX + 49 - 5.
        EXPECT_EQ(nodes[1]->x, 320 + t->offsetX + k.dx - width / 2);
        EXPECT_EQ(nodes[1]->y, 240 + t->offsetY + k.dy);
        EXPECT_EQ(nodes[2]->type, kNodeTextEnd);
        delete t;
    }
}

// The drawn point sits 72 further along z than the given one. -72 lands at 0, 500 in front of the
// camera; -1072 lands 500 behind it; -572 lands on the camera plane.
TEST_F(EffectObjectTest, FlyingTextQueuesNothingWhenHiddenOrBehindTheCamera) {
    struct Case {
        const char* name;
        Vec3 at;
        int32_t hidden;
    } cases[] = {{"hidden", {0, 0, -72}, 1},
                 {"behind the camera", {30, 20, -1072}, 0},
                 {"on the camera plane", {30, 20, -572}, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        resetDrawList();
        FlyingText* t = text(k.at, "9", 0, k.hidden);
        t->draw();
        EXPECT_TRUE(bucket(5).empty());
        if (k.hidden) {
            runFrames(29);
            EXPECT_TRUE(alive(t)) << "a hidden text still lives its 30 frames";
            runFrames(1);
            EXPECT_FALSE(alive(t));
        } else {
            delete t;
        }
    }
}

// The glow alpha rises 3 per frame from 0 at life 100 to 60 at life 80, holds at 60 down to life
// 20, then is life x 3, as in 19 -> 57 and 1 -> 3.
TEST_F(EffectObjectTest, FireGlowFadesInAndOut) {
    const struct {
        int life, alpha;
    } cases[] = {{100, 0}, {81, 57}, {80, 60}, {50, 60}, {20, 60}, {19, 57}, {10, 30}, {1, 3}};
    for (const auto& c : cases) EXPECT_EQ(fireGlowAlpha(c.life), c.alpha) << c.life;

    gameTick = 16;
    Fire* f = createPooledObject<Fire>(&kOrigin);
    EXPECT_EQ(f->flags, uint32_t(NotSolid));
    EXPECT_EQ(f->drawRadius, 240);
    f->life = 81;
    // One update queues one glow at the current life's alpha and then lowers life by one.
    f->update();
    ASSERT_EQ(glowSpriteCount, 1);
    const GlowSprite& g = glowSprites[0];
    EXPECT_EQ(g.alpha, 57);
    // The size at tick 16 is (250 + 8000) x 1.2 = 9900.
    EXPECT_FLOAT_EQ(g.size, (250.0f + 8000.0f) * 1.2f) << "cos 0 at tick 16";
    EXPECT_EQ(g.depthBias, 5.0f);
    EXPECT_EQ(g.red, 255);
    EXPECT_EQ(g.green, 150);
    EXPECT_EQ(g.blue, 0);
    EXPECT_EQ(g.flags, 0);
    EXPECT_EQ(g.texture, requireLumpEntry("fx.lmp", "halo2.tex"));
    EXPECT_EQ(f->life, 80);
}

TEST_F(EffectObjectTest, FireBurnsAHundredFramesWithOneFlameEach) {
    Fire* f = createPooledObject<Fire>(&kOrigin);
    // Each frame adds one flame and one glow. The fire is deleted on its 100th update, so every
    // earlier frame must find it alive.
    for (int i = 1; i <= 100; ++i) {
        glowSpriteCount = 0;
        runFrames(1);
        EXPECT_EQ(fireFlameEmitter.liveCount, i) << "no particle update runs here";
        EXPECT_EQ(glowSpriteCount, 1);
        if (i < 100) {
            ASSERT_TRUE(alive(f)) << i;
        }
    }
    EXPECT_FALSE(alive(f));

    // Each flame starts within 2 of the fire in x and 0..2 above it in z.
    for (const ParticleRecord& r : liveRecordsOf(fireFlameEmitter)) {
        EXPECT_LE(std::abs(int(r.x)), 2);
        EXPECT_GE(r.z, 0) << "flames start at or above the fire";
        EXPECT_LE(r.z, 2);
    }
}

TEST_F(EffectObjectTest, AFullGlowQueueSkipsTheGlowQuietly) {
    Fire* f = createPooledObject<Fire>(&kOrigin);
    // With the glow queue full, the count stays at capacity and no slot past the end is written.
    glowSpriteCount = kGlowSpriteCapacity;
    f->update();
    EXPECT_EQ(glowSpriteCount, kGlowSpriteCapacity);
    EXPECT_EQ(fireFlameEmitter.liveCount, 1) << "the flame still rises";
}

TEST_F(EffectObjectTest, GlowingCylinderRisesSpiralsAndFades) {
    const Vec3 at = v3(10, 20, 30);
    GlowingCylinder* c = createPooledObject<GlowingCylinder>(&at);
    EXPECT_EQ(c->flags, 0x14000005u);
    EXPECT_EQ(c->drawRadius, 48);
    TrailRibbon* a = resolveTrailRef(c->ribbonA);
    TrailRibbon* b = resolveTrailRef(c->ribbonB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The ribbon width is 244 / 4 = 61.
    EXPECT_EQ(a->width, 244 / 4);
    EXPECT_EQ(a->lifetime, 24);
    EXPECT_EQ(a->textureRow, 1);
    EXPECT_EQ(a->red, 86);
    EXPECT_EQ(a->alpha, 200);
    gameTick = 0;
    runFrames(1);
    // Tick 0: angle 0, height z + 140 - 2 x 70.
    const TrailPoint& first = a->points[(a->head + kTrailRingSize - 1) % kTrailRingSize];
    EXPECT_FLOAT_EQ(first.x, 30);
    EXPECT_FLOAT_EQ(first.y, 20);
    EXPECT_FLOAT_EQ(first.z, 30);
    const TrailPoint& other = b->points[(b->head + kTrailRingSize - 1) % kTrailRingSize];
    // The two ribbons start on opposite sides, 20 either side of x 10, at 30 and -10.
    EXPECT_FLOAT_EQ(other.x, -10);
    runFrames(35); // the 36th update is the first with life under 35
    EXPECT_EQ(a->red, 86);
    runFrames(1);
    // Once fading starts, the colour and alpha are scaled by life over 35; the first fading update
    // uses 34/35.
    EXPECT_EQ(a->red, uint8_t(86.0f * (34.0f / 35.0f)));
    EXPECT_EQ(a->blue, uint8_t(250.0f * (34.0f / 35.0f)));
    EXPECT_EQ(a->alpha, uint8_t(200.0f * (34.0f / 35.0f)));
    runFrames(32);
    ASSERT_TRUE(alive(c));
    EXPECT_EQ(c->life, 1);
    runFrames(1);
    EXPECT_FALSE(alive(c)) << "gone after 70 updates";
    // The ribbons outlive the cylinder.
    EXPECT_TRUE(a->active) << "its ribbons expire by themselves";
}

TEST_F(EffectObjectTest, GlowingCylinderWithoutFreeTrailsRunsWithoutRibbons) {
    // Taking every trail first leaves none for the cylinder, which must still live, draw and end
    // after 70 updates.
    for (int i = 0; i < kTrailCount; ++i) ASSERT_NE(createTrail(kOrigin, 0, 8, 5.0f, 0, 1, 1, 1, 1), nullptr);
    GlowingCylinder* c = createPooledObject<GlowingCylinder>(&kOrigin);
    EXPECT_EQ(c->ribbonA, TrailRef::None);
    EXPECT_EQ(c->ribbonB, TrailRef::None);
    runFrames(69);
    ASSERT_TRUE(alive(c));
    c->draw();
    runFrames(1);
    EXPECT_FALSE(alive(c));
}

// The placement of the last model drawn, read back from its bone slot 0 (registers 10..13)
// under an identity view-projection and the identity pose.
Matrix43 drawnPlacement(const rendertest::ModelDrawLog& log) {
    const auto r = log.registersAt();
    Matrix43 m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = r.at(10 + i)[j] * (i < 3 ? 16.0f : 1.0f);
    return m;
}

// Translucent draws since the last clear: each sets the depth bias of 16.
int translucentDraws(const rendertest::ModelDrawLog& log) {
    int n = 0;
    // Only depth-bias states with the value 16 are counted.
    for (auto [state, value] : log.renderStates()) n += state == kRsDepthBias && value == 16;
    return n;
}

TEST_F(EffectObjectTest, GlowingCylinderDrawsThreeTranslucentLayersInItsOwnLight) {
    sceneLight.litAmbient[0] = 40, sceneLight.litAmbient[1] = 50, sceneLight.litAmbient[2] = 60;
    sceneLight.litAmbient[3] = 70;
    // The lit ambient is copied into the scene's colours, so the test can check that the draw puts
    // them back.
    restoreSceneLightColours();
    // The view-projection is kept and restored at the end, since other tests depend on it.
    const Matrix44 kept = viewProjection;
    viewProjection = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    initAnimationPools(); // the identity pose the unposed layers are drawn with
    const Vec3 at = v3(5, 6, 7);
    GlowingCylinder* c = createPooledObject<GlowingCylinder>(&at);
    ASSERT_NE(requireLumpEntry("fx.lmp", "cylinder.vif"), nullptr);
    const struct {
        int32_t life;
        float e;
    } cases[] = {{70, 0.0f}, {65, 0.5f}, {60, 1.0f}, {30, 1.0f}, {9, 0.9f}, {5, 0.5f}};
    gameTick = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.life);
        c->life = k.life;
        drawLog->clear();
        c->draw();
        EXPECT_EQ(translucentDraws(*drawLog), 3);
        // Lit by the cylinder's colour alone (register 8 is the ambient colour / 255).
        const auto r = drawLog->registersAt();
        EXPECT_NEAR(r.at(8)[0] * 255.0f, float(int16_t(86.0f * k.e)), 1e-3f);
        EXPECT_NEAR(r.at(8)[1] * 255.0f, float(int16_t(126.0f * k.e)), 1e-3f);
        EXPECT_NEAR(r.at(8)[2] * 255.0f, float(int16_t(250.0f * k.e)), 1e-3f);
        EXPECT_EQ(r.at(1), (rendertest::Register{0, 0, 0, 0})) << "no directional light";
        // The last layer at tick 0: no turn, 1.2 across, 1 + e up.
        const Matrix43 m = drawnPlacement(*drawLog);
        EXPECT_NEAR(m.m[0][0], 1.2f, 1e-5f);
        EXPECT_NEAR(m.m[1][1], 1.2f, 1e-5f);
        // The height scale is 1 + e, while the width stays at 1.2 on both axes.
        EXPECT_NEAR(m.m[2][2], 1.0f + k.e, 1e-5f);
        EXPECT_FLOAT_EQ(m.m[3][0], 5.0f);
        EXPECT_FLOAT_EQ(m.m[3][2], 7.0f);
        EXPECT_EQ(sceneLight.ambient[0], 40) << "the scene's colours come back after the draw";
        EXPECT_EQ(sceneLight.ambient[2], 60);
        EXPECT_EQ(sceneLight.ambient[3], 70);
    }
    // The layers turn with the clock: the last one by trunc(tick x 630 / 4).
    gameTick = 3;
    drawLog->clear();
    c->draw();
    // At tick 3 the turn is trunc(3 x 630 / 4) = 472 angle units; m[0][1] is its sine times 1.2.
    const float turn = sinAngle16(Angle16(3 * 630 / 4));
    EXPECT_NEAR(drawnPlacement(*drawLog).m[0][1], turn * 1.2f, 1e-5f);
    viewProjection = kept;
}

// The recall object is never scheduled. It starts one cylinder at its own point and is still alive
// after 200 frames, by which time the cylinder has ended.
TEST_F(EffectObjectTest, RecallEffectStartsACylinderAndStaysUnscheduled) {
    const Vec3 at = v3(50, 60, 0);
    RecallEffect* r = createPooledObject<RecallEffect>(&at);
    EXPECT_EQ(r->flags, 0x4000005u);
    EXPECT_EQ(r->schedule, nullptr);
    ASSERT_EQ(objectsOf<GlowingCylinder>().size(), 1u);
    EXPECT_EQ(objectsOf<GlowingCylinder>()[0]->position.x, 50);
    runFrames(200);
    EXPECT_TRUE(alive(r));
    EXPECT_TRUE(objectsOf<GlowingCylinder>().empty());
}

} // namespace
