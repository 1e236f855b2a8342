// The pad builder through real SDL: virtual game controllers and pushed key, mouse and wheel
// events reach the four pad records by way of the port's controller calls.
#include "input/pad_state.h"
#include "tests/support/testing/input_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Searches every scancode for the first whose key bit is the given one; -1 when none maps to it.
int scancodeOfKeyBit(int bit) {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (keyBitOfScancode(SDL_Scancode(sc)) == bit) return sc;
    return -1;
}

// Read by the hooks SetUp installs: any value other than PadModePlay also reports the game as
// paused.
int forcedMode = PadModePlay;

class PadStates : public testsupport::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        resetPadBuilder();
        resetPadBindings();
        // Each record starts on the port of its own index.
        for (int i = 0; i < kPadCount; ++i) {
            padStates[i] = PadState{};
            padStates[i].port = i;
        }
        forcedMode = PadModePlay;
        PadInputHooks h{};
        h.inputMode = [] { return forcedMode; };
        h.gamePaused = [] { return int(forcedMode != PadModePlay); };
        // Keeps the hooks that were installed before, so TearDown can put them back.
        previous = setPadInputHooks(h);
    }
    void TearDown() override {
        setPadInputHooks(previous);
        resetPadBuilder();
        InputTest::TearDown();
    }
    // One presented frame: the port's snapshot, then the pad build.
    void step() {
        frame();
        updatePadStates();
    }
    void keyAction(int action, bool down) {
        const int sc = scancodeOfKeyBit(padKeyBindings[action]);
        // In a void helper, ASSERT ends only this call, so the test goes on without the key.
        ASSERT_GE(sc, 0);
        pushKey(SDL_Scancode(sc), down);
    }
    PadInputHooks previous{};
};

TEST_F(PadStates, HeldButtonPressesOnceThenRepeatsFromFrame24EveryFourth) {
    attachController();
    step();
    setButton(slot(0), SDL_CONTROLLER_BUTTON_A, true);
    std::vector<int> repeats;
    for (int f = 1; f <= 33; ++f) {
        step();
        const PadState& p = padStates[0];
        ASSERT_TRUE(p.held & 0x8) << f;
        // A held button gives a pressed edge on the first frame only.
        if (f == 1) EXPECT_EQ(p.pressed & 0x8, 0x8u);
        else EXPECT_EQ(p.pressed & 0x8, 0u) << f;
        if (p.repeat & 0x8) repeats.push_back(f);
    }
    // The repeat bit is set on the first frame, then from frame 24 on every fourth frame.
    EXPECT_EQ(repeats, (std::vector<int>{1, 24, 28, 32}));
    EXPECT_FLOAT_EQ(padStates[0].analog[9], 255.0f / 700.0f);
    // A full press on A reads 255 / 700, both from analog[9] and through analogButtonValue for
    // mask 0x8.
    EXPECT_FLOAT_EQ(analogButtonValue(padStates[0], 0x8), 255.0f / 700.0f);
}

TEST_F(PadStates, UnpluggedControllerKeepsItsPortWhilePresenceFalls) {
    attachController();
    const int second = attachController();
    step();
    ASSERT_NE(slot(1).controller, nullptr);
    setButton(slot(1), SDL_CONTROLLER_BUTTON_X, true);
    step();
    EXPECT_EQ(padStates[1].presence, 15);
    EXPECT_TRUE(padStates[1].held & 0x1);
    detachController(second);
    for (int f = 1; f <= 16; ++f) {
        step();
        EXPECT_EQ(padStates[1].port, 1);
        // After the unplug the record keeps port 1, and presence falls from 15 by one per frame
        // down to 0.
        EXPECT_EQ(padStates[1].presence, std::max(15 - f, 0)) << f;
        EXPECT_EQ(padStates[1].held, 0u) << f;
        EXPECT_EQ(padStates[1].pressed, 0u) << f;
    }
}

TEST_F(PadStates, StickDeadZoneAndFullTilt) {
    attachController();
    step();
    struct { int16_t x; float want; } cases[] = {{9830, 0.0f}, {-9830, 0.0f}, {11469, 0.0f},
                                                 {32767, 1.0f}, {-32767, -1.0f}};
    for (auto c : cases) {
        setAxis(slot(0), SDL_CONTROLLER_AXIS_LEFTX, c.x);
        step();
        EXPECT_NEAR(padStates[0].leftStickX, c.want, 1e-3) << c.x;
        // The other axis stays exactly zero.
        EXPECT_EQ(padStates[0].leftStickY, 0.0f);
    }
    // Stick pushed up (SDL's y negative) reads negative, with the direction bit.
    setAxis(slot(0), SDL_CONTROLLER_AXIS_LEFTX, 0);
    setAxis(slot(0), SDL_CONTROLLER_AXIS_LEFTY, -32768);
    step();
    EXPECT_NEAR(padStates[0].leftStickY, -1.0f, 1e-3);
    EXPECT_TRUE(padStates[0].held & kPadStickUp);
}

TEST(PadDeadZone, RadialAndRescaled) {
    // 16384 is half tilt: (0.5 - 0.35) / 0.65 = 0.2308, the expected expression. 23170 on both
    // axes has a length of about 1, so each axis keeps 0.7071.
    struct { int16_t x, y; float wx, wy; } cases[] = {
        {0, 0, 0, 0},
        {11468, 0, 0, 0},                 // just inside 0.35
        {16384, 0, (1 - 0.35f / 0.5f) / 0.65f * 0.5f, 0},
        {8000, 8000, 0, 0},               // 0.345 diagonally
        {23170, 23170, 0.7071f, 0.7071f}, // full tilt on the diagonal
    };
    for (auto c : cases) {
        // Starting the outputs at 9 shows that zero results were actually written.
        float x = 9, y = 9;
        applyStickDeadZone(c.x, c.y, &x, &y);
        EXPECT_NEAR(x, c.wx, 2e-3) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.wy, 2e-3) << c.x << "," << c.y;
    }
}

TEST_F(PadStates, StartGateHidesHeldStartAndCountsOnlyWhileReleased) {
    attachController();
    step();
    suppressStartButton();
    // The gate starts at 8 and does not count down while Start stays held.
    EXPECT_EQ(pauseButtonHold, 8);
    setButton(slot(0), SDL_CONTROLLER_BUTTON_START, true);
    for (int f = 0; f < 5; ++f) {
        step();
        EXPECT_EQ(padStates[0].held & kPadButtonStart, 0u);
        // While gated, the held Start shows only as the kept bit, not as the Start button.
        EXPECT_TRUE(padStates[0].held & kPadStartKept);
        EXPECT_EQ(pauseButtonHold, 8);
    }
    setButton(slot(0), SDL_CONTROLLER_BUTTON_START, false);
    for (int f = 0; f < 8; ++f) step();
    // Eight released frames bring the gate from 8 to 0, and the next press of Start gets through.
    EXPECT_EQ(pauseButtonHold, 0);
    setButton(slot(0), SDL_CONTROLLER_BUTTON_START, true);
    step();
    EXPECT_TRUE(padStates[0].pressed & kPadButtonStart);
}

TEST_F(PadStates, MagicKeyWithLeftClickCastsOnlyWhileBothAreDown) {
    step();
    const uint32_t magic = padActionMasks[0][ActMagic], attack = padActionMasks[0][ActAttack];
    keyAction(ActMagic, true);
    step();
    // The magic key alone sets no bit.
    EXPECT_EQ(padStates[0].held & magic, 0u);
    pushMouseButton(SDL_BUTTON_LEFT, true);
    step();
    EXPECT_TRUE(padStates[0].held & magic);
    // With the left button also down, the magic bit is set, its analog value is 0.13 and no attack
    // is held.
    EXPECT_FLOAT_EQ(analogButtonValue(padStates[0], 0x2), 0.13f);
    EXPECT_EQ(padStates[0].held & attack, 0u);
    step();
    EXPECT_TRUE(padStates[0].held & magic);
    keyAction(ActMagic, false);
    step();
    EXPECT_EQ(padStates[0].held & magic, 0u);
    // Releasing the magic key while the left button is still down clears magic without turning the
    // click into an attack.
    EXPECT_EQ(padStates[0].held & attack, 0u); // the button was not pressed again
    pushMouseButton(SDL_BUTTON_LEFT, false);
    step();
    // A plain click attacks once per press.
    pushMouseButton(SDL_BUTTON_LEFT, true);
    step();
    EXPECT_TRUE(padStates[0].pressed & attack);
    step();
    EXPECT_EQ(padStates[0].pressed & attack, 0u);
}

TEST_F(PadStates, InteractionClickNeedsTheCursorAndStartsTheCooldown) {
    step();
    mouseOverUsable = 1;
    pushMouseButton(SDL_BUTTON_LEFT, true);
    step();
    // Hovering a usable object does nothing until the cursor hook reports the cursor shown.
    EXPECT_EQ(padStates[0].pressed, 0u); // no cursor shown: nothing
    pushMouseButton(SDL_BUTTON_LEFT, false);
    step();
    // setPadInputHooks returns the set it replaces. Swapping in an empty set reads the fixture's
    // hooks, and the copy keeps their mode hooks while adding cursorShown.
    PadInputHooks h = setPadInputHooks(PadInputHooks{});
    PadInputHooks withCursor = h;
    withCursor.cursorShown = [] { return 1; };
    setPadInputHooks(withCursor);
    pushMouseButton(SDL_BUTTON_LEFT, true);
    step();
    EXPECT_TRUE(padStates[0].pressed & padActionMasks[0][ActAction]);
    // The interaction click starts a 10-frame cooldown.
    EXPECT_EQ(actionClickCooldown, 10);
    setPadInputHooks(h);
    mouseOverUsable = 0;
}

TEST_F(PadStates, TwoWheelStepsWithinFifteenFramesMoveOnce) {
    forcedMode = PadModeOther;
    // Sixteen frames in the paused mode settle the builder before the wheel steps.
    for (int f = 0; f < 16; ++f) step();
    int moves = 0;
    for (int f = 0; f < 10; ++f) {
        // Steps at frames 0 and 6 fall within fifteen frames of each other, so they produce a
        // single 0x200 press.
        if (f == 0 || f == 6) pushWheel(0, -1);
        step();
        if (padStates[0].pressed & 0x200) ++moves;
    }
    EXPECT_EQ(moves, 1);
    for (int f = 0; f < 16; ++f) step();
    // After 16 quiet frames, a single step presses again.
    pushWheel(0, -1);
    int later = 0;
    for (int f = 0; f < 3; ++f) {
        step();
        if (padStates[0].pressed & 0x200) ++later;
    }
    EXPECT_EQ(later, 1);
}

TEST_F(PadStates, MouseSteeringOnTheExactCentreGivesAZeroStick) {
    step();
    // Steering is measured from (320, 240); at the exact centre the distance is zero, and the
    // result must be zero rather than NaN.
    pushMotion(320, 240, 0, 0);
    pushMouseButton(SDL_BUTTON_RIGHT, true);
    step();
    EXPECT_EQ(padStates[0].leftStickX, 0.0f);
    EXPECT_EQ(padStates[0].leftStickY, 0.0f);
    EXPECT_FALSE(std::isnan(padStates[0].leftStickX));
    // The offset (-60, -80) has a length of 100, beyond 48, so the stick is the unit direction
    // (-0.6, -0.8).
    struct { int x, y; float sx, sy; } cases[] = {
        {320 + 24, 240, 0, 0},         // within 24: nothing
        {320 + 36, 240, 0.75f, 0},     // |d| / 48
        {320, 240 + 100, 0, 1.0f},     // beyond 48: full
        {320 - 60, 240 - 80, -0.6f, -0.8f},
    };
    for (auto c : cases) {
        pushMotion(c.x, c.y, 0, 0);
        step();
        EXPECT_NEAR(padStates[0].leftStickX, c.sx, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(padStates[0].leftStickY, c.sy, 1e-4) << c.x << "," << c.y;
    }
    pushMouseButton(SDL_BUTTON_RIGHT, false);
    step();
    // Releasing the right button drops the steering to zero.
    EXPECT_EQ(padStates[0].leftStickY, 0.0f);
}

TEST_F(PadStates, ChangesToTheLiveRecordsAreDroppedByTheNextBuild) {
    attachController();
    step();
    setButton(slot(0), SDL_CONTROLLER_BUTTON_B, true);
    step();
    ASSERT_TRUE(padStates[0].pressed & 0x2);
    // Writes to the live record stand for a consumer; the next build does not treat them as a new
    // edge.
    padStates[0].pressed = 0; // a consumer clears the edge
    padStates[0].previousHeld = 0;
    step();
    // Still held, no new edge: the builder compared against its own last build.
    EXPECT_TRUE(padStates[0].held & 0x2);
    EXPECT_EQ(padStates[0].pressed & 0x2, 0u);
}

TEST_F(PadStates, InputFilterAndClearFramesKeepOnlyWhatTheyShould) {
    attachController();
    step();
    setButton(slot(0), SDL_CONTROLLER_BUTTON_A, true);
    setButton(slot(0), SDL_CONTROLLER_BUTTON_X, true);
    setAxis(slot(0), SDL_CONTROLLER_AXIS_LEFTX, 32767);
    padLockFlag = 1;
    step();
    // With the lock flag set for one build, only the accept bit survives, the stick reads zero,
    // and the build clears the flag.
    EXPECT_EQ(padStates[0].held, 0x8u); // accept only (A is 0x8, X 0x1)
    EXPECT_EQ(padStates[0].leftStickX, 0.0f);
    EXPECT_EQ(padLockFlag, 0);
    padClearFrames = 40;
    step();
    EXPECT_EQ(padStates[0].held, 0u);
    // Under clear frames nothing is held, and one build takes the counter from 40 to 30.
    EXPECT_EQ(padClearFrames, 30);
}

TEST_F(PadStates, RumbleRunsDownAndSendsOnlyChanges) {
    attachController();
    step();
    startPadRumble(0, 0.5f, 1.0f);
    // A rumble of 0.5 and strength 1.0 runs for 30 frames.
    EXPECT_EQ(padRumble[0].framesLeft, 30);
    startPadRumble(0, 0.1f, 0.2f); // shorter: the running rumble stays
    EXPECT_EQ(padRumble[0].framesLeft, 30);
    EXPECT_FLOAT_EQ(padRumble[0].strength, 1.0f);
    step();
    EXPECT_EQ(padRumble[0].framesLeft, 29);
    // After one frame 29 of 30 frames remain, and speed 1 sends 29/30 of 65535.
    EXPECT_EQ(padRumble[0].sentSpeeds[1], uint16_t((1.0f - 1.0f / 30) * 65535.0f));
    for (int f = 0; f < 40; ++f) step();
    EXPECT_EQ(padRumble[0].framesLeft, 0);
    // Once the frames run out, both sent speeds return to 0.
    EXPECT_EQ(padRumble[0].sentSpeeds[0], 0);
    EXPECT_EQ(padRumble[0].sentSpeeds[1], 0);
}

TEST(PadOperations, SwapResetSelectAndDiffers) {
    resetPadBuilder();
    for (int i = 0; i < kPadCount; ++i) {
        padStates[i] = PadState{};
        padStates[i].port = -1;
    }
    padStates[3].presence = 15;
    padStates[3].port = 2;
    padStates[3].held = 0x40;
    padStates[2].presence = 15;
    padStates[2].port = 3;
    // Pad 3 is present on port 2. After the call pad 1 carries its port and held bits, and pad 3
    // no longer has a port.
    selectSecondPlayerPad();
    EXPECT_EQ(padStates[1].port, 2);
    EXPECT_EQ(padStates[1].held, 0x40u);
    EXPECT_EQ(padStates[3].port, -1);

    PadState a{}, b{};
    b.presence = 15;
    b.port = 3;
    // Presence and port alone do not make two records differ; one analog value does.
    EXPECT_FALSE(a.differs(b));
    b.analog[11] = 0.5f;
    EXPECT_TRUE(a.differs(b));

    padRumble[1].framesLeft = 5;
    resetPadState(1);
    // The reset puts pad 1 on port 0 and stops its rumble.
    EXPECT_EQ(padStates[1].port, 0);
    EXPECT_EQ(padRumble[1].framesLeft, 0);
    padStates[0].held = padStates[0].pressed = padStates[0].repeat = 0x1001008;
    clearPadButtons();
    // Only the kPadStartKept bit survives the clear in held and repeat.
    EXPECT_EQ(padStates[0].held, uint32_t(kPadStartKept));
    EXPECT_EQ(padStates[0].repeat, uint32_t(kPadStartKept));
}

TEST(PadOperations, AnalogButtonValueFollowsItsOrder) {
    PadState p{};
    // Each analog slot holds its index plus one, so every expected value names the slot the mask
    // reads.
    for (int i = 0; i < 12; ++i) p.analog[i] = float(i + 1);
    struct { uint32_t mask; float want; } cases[] = {
        {0x80, 1}, {0x40, 2}, {0x100, 3}, {0x200, 4}, {0x400, 5}, {0x800, 6}, {0x2, 7},
        {0x1, 8},  {0x4, 9},  {0x8, 10},  {0x10, 11}, {0x20, 12}, {0x0, 0},   {0x1000, 0},
        {0x8 | 0x2, 7}, // 0x2 comes first in the search
    };
    for (auto c : cases) EXPECT_EQ(analogButtonValue(p, c.mask), c.want) << std::hex << c.mask;
}

} // namespace

namespace {

// While a menu or screen pauses the game, the back key and the action key press once for a
// held key, as a pad button does: a tap of the Escape key held for a few frames opens the pause
// menu in play and must not close it again on the next frame.
TEST_F(PadStates, HeldBackAndActionKeysPressOnceWhilePaused) {
    forcedMode = PadModeOther;
    // Sixteen frames in the paused mode settle the builder before the keys are pressed.
    for (int f = 0; f < 16; ++f) step();
    const uint32_t cancel = kPadCancelMask, action = padActionMasks[0][ActAction];
    for (const auto& [key, mask] : {std::pair{ActBack, cancel}, std::pair{ActAction, action}}) {
        keyAction(key, true);
        int pressedFrames = 0, heldFrames = 0;
        for (int f = 0; f < 8; ++f) {
            step();
            // Counts the frames where the whole mask is pressed, and separately where it is held,
            // over eight frames of a held key.
            pressedFrames += (padStates[0].pressed & mask) == mask ? 1 : 0;
            heldFrames += (padStates[0].held & mask) == mask ? 1 : 0;
        }
        keyAction(key, false);
        step();
        EXPECT_EQ(pressedFrames, 1) << "key action " << key;
        if (key == ActAction) {
            // Only the action key's held count is checked; the back key's is not.
            EXPECT_EQ(heldFrames, 8) << "the action key is held while down";
        }
        // After the release frame, no press remains for either key.
        EXPECT_EQ(padStates[0].pressed & mask, 0u);
    }
}

} // namespace
