// Parameter-described props: scheduling by "anim", variants by "animMask", prompt and use.
#include "prop_fixture.h"

#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "props/user_param_prop.h"
#include "script/game_vars.h"
#include "tests/support/anm_cue_builder.h"

#include <string>

using namespace testsupport;

namespace {

class UserParamPropTest : public PropTest {
protected:
    // statue.vif starts with parts 1 and 2 hidden (mask 0x6). Variant 0 shows part 1 and hides
    // part 0, and variant 1 shows part 2. lit.vif hides only part 1 and has strips to draw.
    void SetUp() override {
        PropTest::SetUp();
        LumpBuilder b;
        b.add("statue.vif", VifBuilder()
                                .flags(0x2)
                                .hiddenMask(0x6)
                                .cubePart(-8, 8)
                                .cubePart(0, 20)
                                .cubePart(-20, -4)
                                .variant(0x2, 0x1)  // variant 0: shows part 1, hides part 0
                                .variant(0x4, 0x0)  // variant 1: shows part 2
                                .hull(false)        // nothing after the variants
                                .build());
        // A statue that draws: three parts with strips of 3, 4 and 2 indices.
        b.add("lit.vif", VifBuilder()
                             .hiddenMask(0x2)
                             .cubePart(-8, 8)
                             .cubePart(0, 20)
                             .cubePart(-20, -4)
                             .vertex({}).vertex({}).vertex({}).vertex({})
                             .strip(0, 0, {0, 1, 2})
                             .strip(1, 0, {0, 1, 2, 3})
                             .strip(2, 0, {0, 1})
                             .build());
        // A 90-frame clip: an animated prop starts its loop at some time in [0, 90).
        AnmCueDesc clip;
        clip.length = 90;
        b.add("sway.anm", buildAnmCue(clip));
        writeLump("scenery.lmp", b);
    }
    // Every prop is built at spot with heading 0x2000, the value
    // WithoutAnAnimationItIsNeverUpdated reads back.
    UserParamProp* make(ObjectParams params) {
        return createPooledObject<UserParamProp>(&spot, int16_t(0x2000), params);
    }
    Vec3 spot = v3(100, 100, 0);
};

const char* const kStill[] = {"lump=scenery.lmp", "model=statue.vif", "texture=statue.tex", nullptr};
const char* const kLit[] = {"lump=scenery.lmp", "model=lit.vif", "texture=statue.tex", nullptr};
const char* const kSwaying[] = {"lump=scenery.lmp", "model=statue.vif", "texture=statue.tex",
                                "anim=sway.anm", nullptr};

// A prop without "anim" is never scheduled and is marked NotAlive. It is neither usable nor
// non-solid.
TEST_F(UserParamPropTest, WithoutAnAnimationItIsNeverUpdated) {
    UserParamProp* p = make(kStill);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(isScheduled(p));
    EXPECT_NE(p->model, nullptr);
    EXPECT_EQ(p->flags & NotAlive, NotAlive);
    EXPECT_EQ(p->flags & (Usable | NotSolid), 0u);
    EXPECT_EQ(p->heading, 0x2000);
    EXPECT_EQ(p->animation.count, 0);
}

// Without names, or with a lump that cannot be found, the prop has no model and no animation. Its
// partMask is all ones, and draw() and update() still return.
TEST_F(UserParamPropTest, MissingNamesGiveAPropWithoutModel) {
    static const char* const none[] = {nullptr};
    static const char* const badLump[] = {"lump=absent.lmp", "model=statue.vif", "anim=sway.anm", nullptr};
    UserParamProp* p = make(none);
    EXPECT_EQ(p->model, nullptr);
    EXPECT_EQ(p->partMask, ~uint64_t(0));
    p->draw();
    UserParamProp* q = make(badLump);
    EXPECT_EQ(q->model, nullptr);
    EXPECT_EQ(q->animation.count, 0);
    q->update();
}

TEST_F(UserParamPropTest, AnAnimatedPropStartsItsLoopAtARandomPointAndWakesNearTheView) {
    UserParamProp* p = make(kSwaying);
    EXPECT_TRUE(isScheduled(p));
    ASSERT_EQ(p->animation.count, 1);
    const float t = p->animation.channels[0].time;
    EXPECT_GE(t, 0.0f);
    EXPECT_LT(t, 90.0f);
    EXPECT_EQ(p->animation.channels[0].flags & kAnimLoop, kAnimLoop);
    // In its SlowBucket, far from the view: it stays there.
    viewFocusPoint = v3(2000, 2000, 0);
    for (int i = 0; i < 60; ++i) runFrames(1);
    EXPECT_EQ(p->active, 0);
    // The focus point is 400 units from the prop, inside the 480 reach, so within 60 frames the
    // prop becomes active and joins alwaysList.
    viewFocusPoint = v3(100, 500, 0); // 400 away: within 480
    runFrames(60);
    EXPECT_EQ(p->active, 1);
    const std::vector<GameObject*> always = listObjects(alwaysList);
    ASSERT_EQ(always.size(), 1u);
    EXPECT_EQ(always[0], p);
}

TEST_F(UserParamPropTest, AnimMaskAppliesTheModelsVariants) {
    // Each bit of animMask selects one variant. Starting from ~0x6, "1" applies variant 0: it
    // shows 0x2 and hides 0x1. "3" applies variant 1 as well, which shows 0x4. For "-1", only bits
    // 0 and 1 have records. "4" picks variant 2, which has none, so the mask is unchanged.
    struct Case {
        const char* animMask;
        uint64_t mask;
    } cases[] = {
        {nullptr, ~uint64_t(0x6)},
        {"animMask=0", ~uint64_t(0x6)},
        {"animMask=1", (~uint64_t(0x6) | 0x2) & ~uint64_t(0x1)},
        {"animMask=3", ((~uint64_t(0x6) | 0x2) & ~uint64_t(0x1)) | 0x4},
        {"animMask=-1", ((~uint64_t(0x6) | 0x2) & ~uint64_t(0x1)) | 0x4}, // 30 records missing
        {"animMask=4", ~uint64_t(0x6)},  // variant 2 has no record
    };
    for (const Case& c : cases) {
        const char* params[] = {"lump=scenery.lmp", "model=statue.vif", "texture=statue.tex", c.animMask,
                                nullptr};
        UserParamProp* p = make(params);
        EXPECT_EQ(p->partMask, c.mask) << (c.animMask ? c.animMask : "none");
        delete p;
    }
}

// Without the variant flag, the mask is just the hidden mask, ~1. Setting byte 16 to 0x2, the
// value flags(0x2) gives statue.vif, applies the variant: part 0 is shown, part 1 hidden, giving
// ~2.
TEST_F(UserParamPropTest, VariantsNeedTheModelsVariantFlag) {
    VifHeader model;
    std::vector<uint8_t> bytes = VifBuilder().hiddenMask(1).cubePart(0, 1).variant(0x1, 0x2).build();
    model.data = bytes.data();
    model.size = int32_t(bytes.size());
    EXPECT_EQ(modelDrawPartMask(model, 1), ~uint64_t(1));
    bytes[16] = 0x2;
    EXPECT_EQ(modelDrawPartMask(model, 1), ~uint64_t(2));
    // A table offset of 0 is no table.
    bytes[164] = 0;
    EXPECT_EQ(modelDrawPartMask(model, 1), ~uint64_t(1));
}

// An action alone makes the prop usable, but the prompt returns 0. The prompt still records the
// tick (50) used for the highlight.
TEST_F(UserParamPropTest, APromptNeedsAMessage) {
    static const char* const noMessage[] = {"lump=scenery.lmp", "model=statue.vif", "texture=statue.tex",
                                     "action=#alythToggle", nullptr};
    UserParamProp* p = make(noMessage);
    EXPECT_NE(p->flags & Usable, 0u);
    uint16_t text[kInteractPromptUnits] = {7};
    gameTick = 50;
    EXPECT_EQ(p->interactPrompt(text, 0), 0);
    EXPECT_EQ(p->lastPromptTick, 50);

    static const char* const withMessage[] = {"lump=scenery.lmp", "model=statue.vif", "texture=statue.tex",
                                       "message=PullLever", "noCollide=1", nullptr};
    // With a message, the prompt returns 1. "noCollide=1" makes the prop non-solid.
    UserParamProp* q = make(withMessage);
    EXPECT_NE(q->flags & NotSolid, 0u);
    EXPECT_EQ(q->interactPrompt(text, 0), 1);
    std::u16string shown(reinterpret_cast<const char16_t*>(text));
    EXPECT_EQ(shown, u"NF:PullLever"); // no text table loaded: the fallback
}

// Creating the prop takes one pool block. Using it runs the action, which sets alythToggle from 0
// to 1, and returns the block.
TEST_F(UserParamPropTest, UseRunsTheActionsAndRemovesTheProp) {
    setGameVar("alythToggle", 0);
    static const char* const params[] = {"lump=scenery.lmp", "model=statue.vif", "texture=statue.tex",
                                  "action=#alythToggle", nullptr};
    const int before = freeBlockCount(0);
    UserParamProp* p = make(params);
    EXPECT_EQ(freeBlockCount(0), before - 1);
    p->interact(0);
    EXPECT_EQ(getGameVar("alythToggle"), 1);
    EXPECT_EQ(freeBlockCount(0), before);
    setGameVar("alythToggle", 0);
}

TEST_F(UserParamPropTest, TheFrozenDwarfMarksItsModel) {
    LumpBuilder b;
    b.add("dwarf.vif", VifBuilder().cubePart(-8, 8).build());
    b.add("frozen.anm", buildAnmCue(AnmCueDesc{}));
    writeLump("dwarf_f.lmp", b);
    static const char* const params[] = {"lump=dwarf_f.lmp", "model=dwarf.vif", "texture=dwarf.tex",
                                  "anim=frozen.anm", nullptr};
    UserParamProp* p = make(params);
    // Byte 16 of the loaded dwarf model has bit 0x80 set.
    EXPECT_EQ(p->model[16] & 0x80, 0x80);
}

// Drawn two ticks after the prompt (32 → 34), the tint is white (1, 1, 1, 1). At tick 35 it is
// back to the ambient 51 / 255 = 0.2.
TEST_F(UserParamPropTest, TheHighlightPulsesForTwoTicksAfterAPrompt) {
    UserParamProp* p = make(kLit);
    uint16_t text[kInteractPromptUnits];
    gameTick = 32;
    p->interactPrompt(text, 0);
    gameTick = 34;
    Vec3 up{0, 0, 1};
    setSceneLight(&up, 64, 70, 80, 51, 51, 51);
    drawLog->clear();
    p->draw();
    // The tint is a white ambient colour for the draw; only the prop's parts are drawn.
    EXPECT_EQ(drawLog->registersAt(0).at(8), (rendertest::Register{1, 1, 1, 1}));
    EXPECT_EQ(sceneLight.ambient[0], 51); // put back after the draw
    // lit.vif hides only part 1, so parts 0 and 2 draw 3 + 2 = 5 indices.
    uint32_t indices = 0;
    for (auto& s : drawLog->strips()) indices += s.first;
    const uint32_t partIndices[3] = {3, 4, 2};
    uint32_t expected = 0;
    for (int i = 0; i < 3; ++i)
        if (p->partMask >> i & 1) expected += partIndices[i];
    EXPECT_EQ(indices, expected);
    gameTick = 35;
    drawLog->clear();
    p->draw();
    EXPECT_FLOAT_EQ(drawLog->registersAt(0).at(8)[0], 0.2f);
}

} // namespace
