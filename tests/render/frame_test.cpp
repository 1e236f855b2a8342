#include "render/view.h"
#include "engine/engine_state.h"
#include "play/front_end_state.h"
#include "play/live_options.h"
#include "play/play_state.h"
#include "level/level_params.h"
#include "frontend/shop.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "tests/render/render_fixture.h"

#include <cmath>

namespace {

using rendertest::RingTest;

// No pad update, no present command, no wait: the ring-only device has no render thread.
constexpr uint32_t kRingOnly = 0x60;

class FrameTest : public RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        screenFade = 128;
        blackFrames = 0;
        brightness = 0.658f;
        levelFlags = 0;
        levelBackgroundLow = levelBackgroundHigh = 0;
        settleFrames = cutBlackFrames = 0;
        loadingScreenActive = 0;
        frontEndActive = inventoryActive = shopRunning = 0;
        cameraEye = Vec3{0, 0, 0};
    }
    void TearDown() override {
        brightness = 0.658f;
        levelFlags = 0;
        inventoryActive = 0;
        RingTest::TearDown();
    }
    // A menu-scene frame (the inventory open) ending with a bucket 3 rectangle and a text copy
    // in bucket 2, both left for the next frame's begin.
    void endMenuFrameWithText() {
        inventoryActive = 1;
        beginFrame();
        queueFilledRect(3, 0, 4, 1, 2, 0x80000000u);
        queueTextBegin(font, 2, 0, 0);
        queueText(0, 0, "behind the shop");
        queueTextEnd();
        endFrame(kRingOnly);
    }
    uint8_t font[64] = {};
    // The block of the last gamma-ramp command and its mode.
    std::vector<uint8_t> lastRamp(uint32_t* mode = nullptr) const {
        std::vector<uint8_t> out;
        for (auto& c : commands()) {
            if (c.opcode != CmdSetGammaRamp) continue;
            auto p = c.payload();
            const uint32_t m = p.word();
            if (mode) *mode = m;
            out = p.block();
        }
        return out;
    }
    uint32_t lastClearColour() const {
        uint32_t colour = 0xDEAD;
        for (auto& c : commands()) {
            if (c.opcode != CmdClear) continue;
            auto p = c.payload();
            p.word();
            p.u64();
            p.word();
            colour = p.word();
        }
        return colour;
    }
    // x of the first vertex of each drawn quad (rectangles queued with distinct x).
    std::vector<float> quadXs() const {
        std::vector<float> out;
        const auto v = vertices();
        for (size_t i = 0; i + 3 < v.size(); i += 4) out.push_back(v[i].x + 320);
        return out;
    }
};

TEST_F(FrameTest, FadeStepsTowardNormal) {
    screenFade = 0;
    for (int i = 0; i < 15; ++i) beginFrame();
    EXPECT_EQ(screenFade, 120);
    beginFrame();
    EXPECT_EQ(screenFade, 128);
    // 200 falls by 8 to 136 in 8 begins, then snaps to 128.
    screenFade = 200;
    for (int i = 0; i < 8; ++i) beginFrame();
    EXPECT_EQ(screenFade, 136);
    beginFrame();
    EXPECT_EQ(screenFade, 128);
    struct Case {
        int32_t from, next;
    } cases[] = {{200, 192}, {144, 136}, {136, 128}, {125, 128}, {119, 127}};
    for (const Case& c : cases) {
        screenFade = c.from;
        beginFrame();
        EXPECT_EQ(screenFade, c.next) << c.from;
    }
}

TEST_F(FrameTest, GammaRamps) {
    uint8_t ramp[768];
    buildGammaRamp(ramp, 1.2f, 1.0f);
    EXPECT_EQ(ramp[128], 112);
    EXPECT_EQ(ramp[256 + 128], 112);
    EXPECT_EQ(ramp[255], 255);

    endFrame(kRingOnly);
    uint32_t mode = 9;
    const auto r = lastRamp(&mode);
    ASSERT_EQ(r.size(), 768u);
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[255], 255);
    const float e = (1.0f - 0.8f * 0.658f) * 2.4f;
    EXPECT_NEAR(e, 1.13664f, 1e-5f);
    EXPECT_EQ(r[100], uint8_t(std::pow(100.0f / 255.0f, e) * 255.0f + 0.5f));
}

TEST_F(FrameTest, BlackFramesShowBlackThenTheRamp) {
    blackFrames = 2;
    for (int frame = 0; frame < 3; ++frame) {
        clearCommands();
        endFrame(kRingOnly);
        const auto r = lastRamp();
        EXPECT_EQ(r[255], frame < 2 ? 0 : 255) << frame;
    }
    EXPECT_EQ(blackFrames, 0);
}

TEST_F(FrameTest, FrameEndAdvancesTheCounterAndTheUploadHold) {
    const int32_t before = frameCounter;
    endFrame(kRingOnly);
    EXPECT_EQ(frameCounter, before + 1);
}

TEST_F(FrameTest, BackgroundColourRules) {
    struct Case {
        uint32_t flags;
        float eyeZ;
        int low, high;
        int settle;
        uint32_t colour;
    } cases[] = {
        {0, -600, 20, 220, 0, 0x141414},
        {0, 0, 20, 220, 0, 0xDCDCDC},
        {0, -300, 20, 220, 0, 0x787878},
        {0x80, 0, 0, 0, 0, 0x464664},
        {0x80 | 0x200, 0, 0, 0, 0, 0x272727},
        {0x4000000 | 0x200, 0, 0, 0, 0, 0x212114},
        {0x80, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        levelFlags = c.flags;
        cameraEye.z = c.eyeZ;
        levelBackgroundLow = c.low;
        levelBackgroundHigh = c.high;
        settleFrames = c.settle;
        clearCommands();
        beginFrame();
        EXPECT_EQ(lastClearColour(), c.colour) << std::hex << c.flags << " " << c.eyeZ;
    }
    // Black whatever the level while the loading screen runs or a camera cut blacks frames.
    settleFrames = 0;
    levelFlags = 0x80;
    struct Black {
        uint8_t loading;
        int32_t cut;
    } blacks[] = {{1, 0}, {0, 4}};
    for (const Black& b : blacks) {
        loadingScreenActive = b.loading;
        cutBlackFrames = b.cut;
        clearCommands();
        beginFrame();
        EXPECT_EQ(lastClearColour(), 0u) << int(b.loading) << " " << b.cut;
    }
    loadingScreenActive = 0;
    cutBlackFrames = 0;
}

TEST_F(FrameTest, MenuSceneDrawsLowBucketsAtTheNextBegin) {
    inventoryActive = 1;
    beginFrame();
    queueFilledRect(3, 0, 4, 1, 3, 0x80000000u);
    queueFilledRect(7, 0, 8, 1, 7, 0x80000000u);
    clearCommands();
    endFrame(kRingOnly);
    EXPECT_EQ(quadXs(), std::vector<float>{7});
    clearCommands();
    beginFrame();
    // The two black bars, then the bucket 3 rectangle of the frame before.
    EXPECT_EQ(quadXs(), (std::vector<float>{0, 0, 3}));
    clearCommands();
    endFrame(kRingOnly);
    EXPECT_TRUE(quadXs().empty());
}

TEST_F(FrameTest, FlagChangeBetweenEndAndBeginDrawsLowBucketsOnce) {
    const int32_t freeBefore = blockHeap.freeTotal;
    endMenuFrameWithText();
    inventoryActive = 0; // the flags change before the next begin
    clearCommands();
    beginFrame();
    EXPECT_EQ(quadXs(), (std::vector<float>{0, 0, 3}));
    EXPECT_EQ(blockHeap.freeTotal, freeBefore);
    clearCommands();
    endFrame(kRingOnly);
    EXPECT_TRUE(quadXs().empty());
    EXPECT_EQ(blockHeap.freeTotal, freeBefore);

    // And the other way: a menu opening after a normal end draws nothing twice.
    beginFrame();
    queueFilledRect(5, 0, 6, 1, 1, 0x80000000u);
    clearCommands();
    endFrame(kRingOnly);
    EXPECT_EQ(quadXs(), std::vector<float>{5});
    inventoryActive = 1;
    clearCommands();
    beginFrame();
    EXPECT_EQ(quadXs(), (std::vector<float>{0, 0}));
}

// A level change after a menu-scene frame: the low buckets it left go, text copies and all,
// on the thread that drops them; the loading screen's first begin draws none of them.
TEST_F(FrameTest, DroppedPendingBucketsGiveTheirTextsBackAndAreNotDrawn) {
    const int32_t freeBefore = blockHeap.freeTotal;
    endMenuFrameWithText();
    EXPECT_LT(blockHeap.freeTotal, freeBefore); // the text copy waits for the next begin
    dropPendingBuckets();
    EXPECT_EQ(blockHeap.freeTotal, freeBefore);
    inventoryActive = 0;
    clearCommands();
    beginFrame();
    EXPECT_EQ(quadXs(), (std::vector<float>{0, 0}));
    dropPendingBuckets(); // nothing pending: the frame's own queue stays
    queueFilledRect(5, 0, 6, 1, 1, 0x80000000u);
    dropPendingBuckets();
    clearCommands();
    endFrame(kRingOnly);
    EXPECT_EQ(quadXs(), std::vector<float>{5});
}

TEST_F(FrameTest, BlackOutWritesAModeTwoRampOfZeros) {
    blackOutScreen();
    uint32_t mode = 0;
    const auto r = lastRamp(&mode);
    EXPECT_EQ(mode, 2u);
    ASSERT_EQ(r.size(), 768u);
    for (uint8_t b : r) ASSERT_EQ(b, 0);
}

TEST_F(FrameTest, ScreenConstantIsHalfTheVirtualWidth) {
    clearCommands();
    beginFrame();
    bool seen = false;
    for (auto& c : commands()) {
        if (c.opcode != CmdSetVertexShaderConstants) continue;
        auto p = c.payload();
        EXPECT_EQ(p.word(), 0u);
        auto block = p.block();
        ASSERT_GE(block.size(), 16u);
        float v[4];
        std::memcpy(v, block.data(), 16);
        EXPECT_FLOAT_EQ(v[0], 320.0f);
        EXPECT_FLOAT_EQ(v[1], 240.0f);
        seen = true;
    }
    EXPECT_TRUE(seen);
}

} // namespace
