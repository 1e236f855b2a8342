// The virtual controls driven by real SDL events: mouse queries on 4:3 and 16:9 windows, hot
// zone lists, the menu key repeat, double clicks, the two-player rules and the scroll arrows.
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/front_end_lumps.h"

#include "frontend/front_end_flags.h"
#include "frontend/key_prompts.h"
#include "frontend/virtual_controls.h"
#include "input/pad_state.h"
#include "render/draw_list.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

namespace {

using frontendtest::FrontEndTest;

// Tests the virtual controls by feeding SDL mouse and key events, running gameFrame for the pad
// build and then querying the shared VirtualControls instance: mouse coordinates, the hot zone
// list, the menu key repeat, double clicks, the two-player mouse rules, the scroll arrows and the
// pad count. Each query reads what the last gameFrame saw, so events are sent first, a frame is
// run, and only then are results checked. newDrawFrame clears the zone list, and drawArrowButtons
// registers the arrows' zones again for the next frame's search.
class VirtualControlsTest : public FrontEndTest {
protected:
    // Every test reaches the zones, the double-click and arrow flags and the pad counts through
    // this one static instance.
    VirtualControls& controls() { return *VirtualControls::s_pInstance; }
};

TEST_F(VirtualControlsTest, TheCentredMouseXStartsAtTheLeftEdgeOfThe640WideArea) {
    // The centred x subtracts half of the width beyond 640: at 854 wide, (854 - 640) / 2 = 107, so
    // virtual x 107 is centred 0 and virtual x 747 is centred 640.
    struct Case {
        int width, height;
        int mouseX;            // virtual screen, whole width
        int centred;
    } cases[] = {
        {640, 480, 0, 0},   {640, 480, 320, 320},
        {854, 480, 107, 0}, {854, 480, 0, -107}, {854, 480, 747, 640},
        {1280, 720, 107, 0}, // 854 wide virtual screen at 1.5 pixels a unit
    };
    // The window size changes inside the loop, so each case's mouse move and frame must come after
    // its own resize.
    for (const Case& c : cases) {
        setWindowSize(c.width, c.height);
        moveMouse(c.mouseX, 200);
        gameFrame();
        EXPECT_EQ(mouseVirtualX(1), c.centred) << c.width << " x " << c.height << " at " << c.mouseX;
        EXPECT_EQ(mouseVirtualX(0), c.mouseX);
        EXPECT_EQ(mouseVirtualY(), 200);
    }
}

TEST_F(VirtualControlsTest, ZoneEdgesAreInsideForTheZoneSearchAndOutsideForAClickInARectangle) {
    setWindowSize(854, 480); // centred x = virtual x - 107
    // The zone spans x 100 to 140 and y 50 to 70 in centred units, matching the rectangle given to
    // mouseClickedInRect below.
    addHotZone(controls().zones, 100, 50, 40, 20, -1, 0, 0);
    struct Case {
        int x, y;          // centred
        int zone;          // findHotZoneUnderMouse
        bool clicked;      // mouseClickedInRect(100, 140, 50, 70)
    } cases[] = {
        {100, 60, 0, false}, {140, 60, 0, false}, {120, 50, 0, false}, {120, 70, 0, false},
        {101, 51, 0, true},  {139, 69, 0, true},  {99, 60, -1, false},  {141, 60, -1, false},
        {120, 49, -1, false}, {120, 71, -1, false},
    };
    for (const Case& c : cases) {
        // moveMouse takes whole-width virtual x, so 107 is added to turn the centred case back
        // into the window's coordinates.
        moveMouse(c.x + 107, c.y);
        click(true);
        gameFrame();
        EXPECT_EQ(findHotZoneUnderMouse(controls().zones), c.zone) << c.x << ", " << c.y;
        EXPECT_EQ(mouseClickedInRect(100, 140, 50, 70), c.clicked) << c.x << ", " << c.y;
        // The release and its frame reset the press before the next case, which would otherwise
        // see a held button rather than a new click.
        click(false);
        gameFrame();
        EXPECT_FALSE(mouseClickedInRect(100, 140, 50, 70)) << "only the frame of the press";
    }
}

TEST_F(VirtualControlsTest, TheFirstZoneRegisteredWinsAndARepeatedCornerKeepsOneZone) {
    HotZoneList& list = controls().zones;
    EXPECT_EQ(addHotZone(list, 10, 10, 100, 100, 7, 1, 0), 0);
    // The mouse at 60, 60 falls inside both this zone and the first, so the search has to pick by
    // registration order.
    EXPECT_EQ(addHotZone(list, 50, 50, 100, 100, 8, 1, 1), 1);
    // A zone with an existing top-left corner returns the current count as its index and changes
    // nothing, even with a different size and id.
    EXPECT_EQ(addHotZone(list, 10, 10, 5, 5, 9, 0, 0), 2) << "same corner: nothing added";
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(hotZoneAt(list, 0).width, 100) << "the first registration stays";
    moveMouse(60, 60);
    gameFrame();
    EXPECT_EQ(findHotZoneUnderMouse(list), 0);
    moveMouse(140, 140);
    gameFrame();
    EXPECT_EQ(findHotZoneUnderMouse(list), 1);
}

TEST_F(VirtualControlsTest, A65thZoneIsRefusedWithAReportAndAnIndexOutsideGivesAnEmptyZone) {
    testsupport::AssertRecorder reports;
    HotZoneList& list = controls().zones;
    // Each zone gets its own corner at x = i, so none is refused as a repeat, and its id equals
    // its index.
    for (int i = 0; i < kHotZoneCapacity; ++i) addHotZone(list, i, 0, 1, 1, i, 0, 0);
    EXPECT_TRUE(reports.expressions().empty());
    EXPECT_EQ(addHotZone(list, 1000, 0, 1, 1, 99, 0, 0), kHotZoneCapacity);
    EXPECT_EQ(list.count, kHotZoneCapacity);
    EXPECT_EQ(reports.expressions(), std::vector<std::string>{"parent::GetSize() < SIZE"});
    reports.clear();
    // Both indices just outside 0 to capacity - 1 are checked, and each one adds a report besides
    // returning the empty zone.
    for (int index : {-1, kHotZoneCapacity}) {
        const HotZone& z = hotZoneAt(list, index);
        EXPECT_EQ(z.id, -1);
        EXPECT_EQ(z.width, 0);
    }
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_EQ(hotZoneAt(list, 63).id, 63);
}

TEST_F(VirtualControlsTest, AHeldMenuKeyIsPressedAtOnceThenRepeatsEvery12FramesAndReleaseRestarts) {
    // c_down is bound to "Down Arrow".
    std::vector<int> hits;
    key(SDL_SCANCODE_DOWN, true);
    // The key stays down across all 40 frames: presses come at frames 0, 12, 24 and 36, one every
    // 12 frames.
    for (int frame = 0; frame < 40; ++frame) {
        gameFrame();
        if (menuDownPressed()) hits.push_back(frame);
        EXPECT_FALSE(menuUpPressed());
    }
    EXPECT_EQ(hits, (std::vector<int>{0, 12, 24, 36}));
    key(SDL_SCANCODE_DOWN, false);
    gameFrame();
    EXPECT_FALSE(menuDownPressed());
    hits.clear();
    key(SDL_SCANCODE_DOWN, true);
    for (int frame = 0; frame < 14; ++frame) {
        gameFrame();
        if (menuDownPressed()) hits.push_back(frame);
    }
    EXPECT_EQ(hits, (std::vector<int>{0, 12})) << "the delay starts again";
    // The menu is not paused here, so the held down key shows in the menu query but sets nothing
    // in pad 0.
    EXPECT_EQ(padStates[0].pressed & 0x200u, 0u) << "in play the menu keys reach no pad";
}

TEST_F(VirtualControlsTest, MenuKeysAndArrowsReachPadZeroWhileAMenuPauses) {
    // Only while a menu pauses does the pad build copy the menu keys into pad 0's pressed bits.
    setMenuPaused(1);
    key(SDL_SCANCODE_UP, true);
    gameFrame();
    EXPECT_EQ(padStates[0].pressed & 0x100u, 0x100u);
    key(SDL_SCANCODE_UP, false);
    gameFrame();
    EXPECT_EQ(padStates[0].pressed & 0x100u, 0u);
    key(SDL_SCANCODE_RETURN, true);
    gameFrame();
    EXPECT_EQ(padStates[0].pressed & 0x1008u, 0x1008u) << "c_accept gives the accept buttons";
    key(SDL_SCANCODE_RETURN, false);
    // Return is released and Escape pressed before the same frame, so the back bits are checked
    // without the accept key held.
    key(SDL_SCANCODE_ESCAPE, true);
    gameFrame();
    EXPECT_EQ(padStates[0].pressed & 0x2002u, 0x2002u) << "c_back gives the back buttons";
}

TEST_F(VirtualControlsTest, ClicksUpTo14FramesApartAreADoubleClickButNotInATwoPlayerGame) {
    struct Case {
        int gap;
        bool twoPlayers;
        bool doubleClick;
    } cases[] = {{2, false, true}, {14, false, true}, {15, false, false}, {20, false, false},
                 {5, true, false}};
    for (const Case& c : cases) {
        twoPlayerGame = c.twoPlayers;
        // Thirty idle frames let the previous case's click time out, so it cannot pair with this
        // case's first click.
        for (int i = 0; i < 30; ++i) gameFrame(); // the timer runs out
        click(true);
        gameFrame();
        EXPECT_FALSE(controls().doubleClicked);
        click(false);
        bool seen = false;
        // With the first click's frame counted as frame 0, the second click lands exactly gap
        // frames later: 14 still counts as a double click, 15 does not.
        for (int frame = 1; frame < c.gap; ++frame) gameFrame();
        click(true);
        gameFrame();
        seen = controls().doubleClicked;
        click(false);
        gameFrame();
        EXPECT_FALSE(controls().doubleClicked) << "one frame only";
        EXPECT_EQ(seen, c.doubleClick) << "gap " << c.gap << (c.twoPlayers ? " two players" : "");
    }
}

TEST_F(VirtualControlsTest, InATwoPlayerGameTheMouseWorksOnlyAtThePauseMenusTopLevel) {
    twoPlayerGame = 1;
    // One zone covers the whole 640 by 480 area, so any refusal below comes from the two-player
    // rule and not from the mouse position.
    addHotZone(controls().zones, 0, 0, 640, 480, -1, 1, 0);
    moveMouse(300, 300);
    click(true);
    gameFrame();
    EXPECT_FALSE(mouseUsable());
    EXPECT_EQ(findHotZoneUnderMouse(controls().zones), -1);
    EXPECT_FALSE(mouseClickedInRect(0, 640, 0, 480));
    click(false);
    gameFrame();
    // The same click is accepted once the pause menu's top level shows, which is the one place a
    // two-player game allows the mouse.
    pauseTopMenuShowing = 1;
    click(true);
    gameFrame();
    EXPECT_TRUE(mouseUsable());
    EXPECT_EQ(findHotZoneUnderMouse(controls().zones), 0);
    EXPECT_TRUE(mouseClickedInRect(0, 640, 0, 480));
    // Neither arrows nor cursor.
    newDrawFrame();
    drawArrowButtons(0, 100, 100, 100, 200);
    EXPECT_FALSE(controls().arrowsShown);
    EXPECT_EQ(drawNodeCount(), kDrawBuckets);
}

TEST_F(VirtualControlsTest, AHeldArrowClicksAtOnceThenEvery13Frames) {
    const int upX = 500, upY = 100;
    // A screen's frame: the pad build, the arrow under the mouse in last frame's zones, then
    // the zones cleared and drawn again. Returns whether the pad build saw an up click.
    auto screenFrame = [&] {
        gameFrame();
        const bool clicked = scrollUpArrowClicked;
        EXPECT_FALSE(scrollDownArrowClicked);
        const int hover = findHotZoneUnderMouse(controls().zones);
        newDrawFrame();
        drawArrowButtons(hover, upX, upY, upX, 200);
        return clicked;
    };
    moveMouse(upX + 5, upY + 5);
    // This first frame only registers the arrows' zones; the button is not down yet.
    screenFrame();
    ASSERT_EQ(controls().zones.count, 2);
    EXPECT_EQ(controls().zones.zones[1].y, 200 + 16 + 8) << "below the up arrow's height";
    click(true);
    std::vector<int> clicks;
    for (int frame = 0; frame < 50; ++frame)
        if (screenFrame()) clicks.push_back(frame);
    ASSERT_GE(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], 1) << "the press itself, seen by the next pad build";
    // Only the gaps from the second click on are held to 13 frames; the wait between the press and
    // the first repeat is not checked.
    for (size_t i = 2; i < clicks.size(); ++i) EXPECT_EQ(clicks[i] - clicks[i - 1], 13);
    // In a paused menu the pad build turns the click into up.
    setMenuPaused(1);
    // A release and a fresh press start a new click under the paused menu; the extra gameFrame is
    // the pad build that turns it into pad 0's up bit.
    click(false);
    screenFrame();
    click(true);
    screenFrame();
    gameFrame();
    EXPECT_EQ(padStates[0].pressed & 0x100u, 0x100u);
}

TEST_F(VirtualControlsTest, TheArrowsDrawTheirPressedPictureAndTheDownArrowUpsideDown) {
    moveMouse(10, 10);
    click(true);
    gameFrame();
    newDrawFrame();
    drawArrowButtons(1, 300, 100, 300, 150);
    std::vector<const DrawNode*> nodes = bucketNodes(8);
    ASSERT_EQ(nodes.size(), 2u);
    // The two nodes are told apart by type rather than by order, since the up arrow is a plain
    // sprite and the down arrow a clipped one.
    const DrawNode* up = nodes[0]->type == kNodeSprite ? nodes[0] : nodes[1];
    const DrawNode* down = nodes[0]->type == kNodeSprite ? nodes[1] : nodes[0];
    EXPECT_EQ(up->x, 300);
    EXPECT_EQ(up->y, 100);
    EXPECT_EQ(up->colour, 0x80808080u);
    EXPECT_EQ(up->texture, requireLumpEntry("add_texture.lmp", "arrowA.tex"));
    EXPECT_EQ(down->type, kNodeClippedSprite);
    EXPECT_EQ(down->texture, requireLumpEntry("add_texture.lmp", "arrowB.tex"));
    constexpr int w = testsupport::kArrowWidth, h = testsupport::kArrowHeight;
    // The down arrow sits its own height plus 8 below the given y and is drawn with the up picture
    // flipped vertically.
    EXPECT_EQ(down->y, 150 + h + 8);
    EXPECT_EQ((std::array<int, 4>{down->x0, down->y0, down->x1, down->y1}),
              (std::array<int, 4>{300, 150 + h + 8, 300 + w, 150 + 2 * h + 8}));
    EXPECT_EQ(down->flipX, 0);
    EXPECT_EQ(down->flipY, 1);
}

TEST_F(VirtualControlsTest, ThePadCountFollowsThePresentPads) {
    // The count runs before the pads are read: it sees the presence of the frame before.
    gameFrame();
    gameFrame();
    EXPECT_EQ(controls().padCount, 1) << "the keyboard's pad";
    attachController();
    attachController();
    // Three frames let the two new devices be detected, counted and copied into the previous
    // count.
    for (int i = 0; i < 3; ++i) gameFrame();
    EXPECT_EQ(controls().padCount, 2); // device 0 opens in slot 0, device 1 in slot 1
    EXPECT_EQ(controls().previousPadCount, 2);
}

} // namespace
