// Window rules that need no display: display choice, refresh switch, splash viewport, title,
// clear-colour stack, frame pacing.
#include "port/startup/app_info.h"
#include "port/window/platform_window.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

TEST(DisplayUnderPoint, PicksTheDisplayWhoseBoundsHoldThePoint) {
    // Two monitors side by side, the second one taller and starting above the first.
    SDL_Rect displays[2] = {{0, 0, 1920, 1080}, {1920, -200, 2560, 1440}};
    struct { int x, y, current, want; } cases[] = {
        {100, 100, 0, 0},    {2000, 0, 0, 1},     {1919, 1079, 1, 0}, {1920, 1239, 0, 1},
        {1920, 1240, 0, 0},  {4479, -200, 0, 1},  {4480, 0, 1, 1},    {-1, 0, 1, 1},
        {100, 1080, 0, 0},   {5000, 5000, 1, 1},
    };
    for (auto c : cases)
        EXPECT_EQ(pickDisplayUnderPoint(displays, 2, c.x, c.y, c.current), c.want)
            << c.x << "," << c.y;
}

TEST(DisplayUnderPoint, ALaterDisplayContainingThePointWins) {
    SDL_Rect mirrored[2] = {{0, 0, 800, 600}, {0, 0, 1024, 768}};
    EXPECT_EQ(pickDisplayUnderPoint(mirrored, 2, 10, 10, 0), 1);
    EXPECT_EQ(pickDisplayUnderPoint(mirrored, 2, 900, 700, 0), 1);
    EXPECT_EQ(pickDisplayUnderPoint(mirrored, 0, 10, 10, 7), 7);
}

TEST(RefreshSwitch, OnlyADesktopAtAnotherRateIsSwitched) {
    EXPECT_TRUE(needsRefreshSwitch(60, 144));
    EXPECT_TRUE(needsRefreshSwitch(60, 0)); // unknown rate (Xvfb): ask for 60 all the same
    EXPECT_FALSE(needsRefreshSwitch(60, 60));
    EXPECT_FALSE(needsRefreshSwitch(0, 144));
}

TEST(SplashViewport, ScalesToFillOneDirectionAndCentres) {
    struct { int iw, ih, ww, wh; Viewport want; } cases[] = {
        {1024, 512, 1920, 1080, {0, 60, 1920, 960}},
        {512, 512, 1920, 1080, {420, 0, 1080, 1080}},
        {1024, 512, 1280, 1024, {0, 192, 1280, 640}},
        {1280, 720, 1280, 720, {0, 0, 1280, 720}},
        {640, 480, 1280, 1024, {0, 32, 1280, 960}},
        {100, 300, 1280, 1024, {469, 0, 341, 1024}},
    };
    for (auto c : cases) {
        Viewport v = splashViewport(c.iw, c.ih, c.ww, c.wh, c.ww, c.wh);
        EXPECT_EQ(v.x, c.want.x) << c.iw << "x" << c.ih << " on " << c.ww << "x" << c.wh;
        EXPECT_EQ(v.y, c.want.y) << c.iw << "x" << c.ih;
        EXPECT_EQ(v.width, c.want.width) << c.iw << "x" << c.ih;
        EXPECT_EQ(v.height, c.want.height) << c.iw << "x" << c.ih;
    }
}

std::string titleOf(const std::string& text) {
    AppInfoTitleReader reader;
    for (char c : text) reader.feed(uint8_t(c));
    return reader.title();
}

TEST(AppInfoTitle, SkipsTheFirstLineAndDropsLineEnds) {
    struct { const char* name; std::string text; std::string title; } cases[] = {
        {"crlf", "any first line\r\nMy Title\r\n", "My Title"},
        {"lf", "first\nMy Title\n", "My Title"},
        {"cr", "first\rMy Title\r", "My Title"},
        {"twoLines", "first\r\nA\r\nB\r\n", "AB"},
        {"noLineEnd", "only a first line", ""},
        {"emptyFile", "", ""},
        {"emptyFirstLine", "\nTitle", "Title"},
        {"spacesKept", "x\n  spaced  title ", "  spaced  title "},
    };
    for (auto& c : cases) EXPECT_EQ(titleOf(c.text), c.title) << c.name;
}

TEST(AppInfoTitle, KeepsAtMost127Characters) {
    std::string line(200, 'T');
    line[126] = 'E';
    line[127] = 'X';
    std::string title = titleOf("first\r\n" + line + "\r\n");
    EXPECT_EQ(title.size(), 127u);
    EXPECT_EQ(title.back(), 'E');
}

TEST(AppInfoTitle, StoredTitleIsCutToTheBuffer) {
    std::string longTitle(300, 'q');
    setAppTitle(longTitle.c_str());
    EXPECT_EQ(std::string(appTitle()).size(), 127u);
    setAppTitle(nullptr);
    EXPECT_STREQ(appTitle(), "");
}

TEST(ClearColourStack, HoldsThreeEntriesAndRefusesMore) {
    testsupport::AssertRecorder recorder;
    ClearColourStack stack;
    EXPECT_TRUE(pushClearColour(stack, 1, 2, 3, 4));
    EXPECT_TRUE(pushClearColour(stack, 5, 6, 7, 8));
    EXPECT_TRUE(pushClearColour(stack, 9, 10, 11, 12));
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_FALSE(pushClearColour(stack, 99, 99, 99, 99));
    EXPECT_EQ(stack.depth, 3);
    EXPECT_EQ(stack.entries[2][0], 9);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.expressions()[0], "depth < kClearColourStackSize");
    EXPECT_TRUE(popClearColour(stack));
    EXPECT_TRUE(popClearColour(stack));
    EXPECT_TRUE(popClearColour(stack));
    EXPECT_FALSE(popClearColour(stack));
    EXPECT_EQ(stack.depth, 0);
    ASSERT_EQ(recorder.count(), 2u);
    EXPECT_EQ(recorder.expressions()[1], "depth > 0");
    // Usable again after the refused pop.
    EXPECT_TRUE(pushClearColour(stack, 7, 7, 7, 7));
    EXPECT_EQ(stack.entries[0][0], 7);
}

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

TEST(FramePacing, ThePeriodOfARefreshRateIsItsNearestMicrosecond) {
    struct { int32_t rate; int64_t period; } cases[] = {
        {60, 16667}, {144, 6944}, {120, 8333}, {30, 33333}, {1, 1000000}, {0, 0}, {-60, 0},
    };
    for (auto c : cases) EXPECT_EQ(framePeriodFor(c.rate), c.period) << c.rate;
}

// Hand-over times in microseconds from a start, and where each one is held until (-1: not
// held). The first frame is never held: there is no frame before it to count from.
struct PacingCase {
    const char* name;
    int64_t period;
    std::vector<int64_t> handOvers;
    std::vector<int64_t> wakes;
};

const PacingCase kPacingCases[] = {
    // A 144 Hz desktop or a display without vertical sync: every frame waits for the next
    // slot, one period after the last, however early it comes.
    {"fastDisplay", 16667, {0, 6944, 16700, 33400, 50100}, {-1, 16667, 33334, 50001, 66668}},
    // A slower machine: each frame comes after its slot and is never held.
    {"slowMachine", 16667, {0, 20000, 40000, 61000}, {-1, -1, -1, -1}},
    // A late frame starts the count again from itself: the frames after it are not hurried.
    {"lateFrame", 16667, {0, 5000, 60000, 61000, 80000}, {-1, 16667, -1, 76667, 93334}},
    // A frame exactly on its slot goes at once.
    {"onTheSlot", 16667, {0, 16667, 20000}, {-1, -1, 33334}},
    // No period: nothing is ever held.
    {"noPeriod", 0, {0, 1, 2}, {-1, -1, -1}},
};

TEST(FramePacing, FramesHandedOverEarlyWaitForTheirSlot) {
    const Clock::time_point start = Clock::now();
    for (const PacingCase& c : kPacingCases) {
        SCOPED_TRACE(c.name);
        Clock::time_point deadline{};
        for (size_t i = 0; i < c.handOvers.size(); ++i) {
            // A frame that waits does its work after the wake: the next hand-over is later.
            const auto wake = nextFrameWake(c.period, deadline, start + microseconds(c.handOvers[i]));
            if (c.wakes[i] < 0) {
                EXPECT_FALSE(wake.has_value()) << "frame " << i;
            } else {
                ASSERT_TRUE(wake.has_value()) << "frame " << i;
                EXPECT_EQ(*wake - start, microseconds(c.wakes[i])) << "frame " << i;
            }
        }
    }
}

} // namespace
