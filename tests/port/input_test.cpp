// Controllers, keys and the mouse through real SDL events (no window needed).
#include "tests/support/testing/input_fixture.h"
#include "tests/support/testing/assert_recorder.h"

#include <cstring>
#include <string>
#include <vector>

#include "port/mem/heap.h"
#include "port/window/platform_window.h"

using namespace testsupport;

namespace {

// Adds nothing to the fixture; it only gives the tests their suite name.
class Input : public InputTest {};

TEST_F(Input, StartUpNumbersThePortsAndScalesTheMouseByOne) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(slot(i).port, i);
    EXPECT_EQ(devices->block.mouseScaleX, 1.0f);
    EXPECT_EQ(devices->block.mouseScaleY, 1.0f);
    EXPECT_EQ(inputDevicesInstance(), devices);
}

TEST_F(Input, WithoutControllersOnlyPortZeroIsConnectedAndClear) {
    // The connected mask is 1, meaning only port 0's bit is set. getPadState on that port returns
    // 0 and zeroes the buttons, analog and thumb fields, while packetNumber keeps the 0xAB fill,
    // showing it is not written.
    EXPECT_EQ(getConnectedPads(), 1u);
    PadConsoleState state;
    std::memset(&state, 0xAB, sizeof state);
    EXPECT_EQ(getPadState(&slot(0), &state), 0);
    EXPECT_EQ(state.packetNumber, 0xABABABABu); // not written
    EXPECT_EQ(state.buttons, 0);
    for (uint8_t a : state.analog) EXPECT_EQ(a, 0);
    EXPECT_EQ(state.thumbLX, 0);
    EXPECT_EQ(state.thumbLY, 0);
    EXPECT_EQ(state.thumbRX, 0);
    EXPECT_EQ(state.thumbRY, 0);
}

// Two controllers fill slots 0 and 1 (mask 0x3). Holding A sets bit 0x0001 in pressed and current
// on the first frame, then only in current. Letting go sets released for one frame, and
// releasedSince keeps the bit.
TEST_F(Input, AButtonInSlotOneGivesOnePressAndOneRelease) {
    attachController();
    attachController();
    frame();
    ASSERT_NE(slot(1).controller, nullptr);
    EXPECT_EQ(getConnectedPads(), 0x3u);

    setButton(slot(1), SDL_CONTROLLER_BUTTON_A, true);
    frame();
    EXPECT_EQ(slot(1).pressed, 0x0001u);
    EXPECT_EQ(slot(1).current, 0x0001u);
    EXPECT_EQ(slot(1).released, 0u);
    EXPECT_EQ(slot(0).current, 0u); // the other controller is untouched
    for (int i = 0; i < 2; ++i) {
        frame();
        EXPECT_EQ(slot(1).pressed, 0u);
        EXPECT_EQ(slot(1).current, 0x0001u);
    }
    setButton(slot(1), SDL_CONTROLLER_BUTTON_A, false);
    frame();
    EXPECT_EQ(slot(1).released, 0x0001u);
    EXPECT_EQ(slot(1).current, 0u);
    EXPECT_TRUE(slot(1).releasedSince & 0x0001u);
    frame();
    EXPECT_EQ(slot(1).released, 0u);
}

TEST_F(Input, SticksMapTheAxisRangeOntoMinusOneToOneWithYUp) {
    attachController();
    frame();
    PadSlot& s = slot(0);
    // Y axes are flipped: -32768 on LEFTY gives +1 and thumb 32767. The results fit a linear map
    // of -32768..32767 onto -1..1, so a raw 0 gives 1/65535 on X and -1/65535 on Y. Thumbs match
    // stick × 32767 rounded: ±1 gives ±32767, and 1/65535 gives 0.
    struct { SDL_GameControllerAxis axis; int16_t value; float want; int16_t thumb; } cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, 1.0f, 32767},
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, -1.0f, -32767},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, -1.0f / 65535, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, 1.0f, 32767},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, 1.0f / 65535, 0},
        {SDL_CONTROLLER_AXIS_RIGHTY, -32768, 1.0f, 32767},
        {SDL_CONTROLLER_AXIS_RIGHTX, -32768, -1.0f, -32767},
    };
    for (auto c : cases) {
        setAxis(s, c.axis, c.value);
        frame();
        float got = c.axis == SDL_CONTROLLER_AXIS_LEFTX    ? s.leftStickX
                    : c.axis == SDL_CONTROLLER_AXIS_LEFTY  ? s.leftStickY
                    : c.axis == SDL_CONTROLLER_AXIS_RIGHTX ? s.rightStickX
                                                           : s.rightStickY;
        // At rest the value is 1/65535 away from 0 (float arithmetic: within 1e-9).
        EXPECT_NEAR(got, c.want, 1e-9) << "axis " << c.axis << " value " << c.value;
        PadConsoleState state{};
        ASSERT_EQ(getPadState(&s, &state), 0);
        // Indexing by the axis works because LEFTX, LEFTY, RIGHTX and RIGHTY are SDL axes 0 to 3
        // in that order.
        int16_t thumbs[4] = {state.thumbLX, state.thumbLY, state.thumbRX, state.thumbRY};
        EXPECT_EQ(thumbs[c.axis], c.thumb) << "axis " << c.axis << " value " << c.value;
    }
}

// 16384 (half of 32767) sets no bit, while 26214 sets kPadLeftTrigger. In the console state the
// left trigger reads 255 in analog[5] and the right in analog[4]. Moving both triggers before one
// frame shows the two slots are independent.
TEST_F(Input, TriggersSetTheirBitBeyondThreeQuartersOfTravel) {
    attachController();
    frame();
    PadSlot& s = slot(0);
    setAxis(s, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384); // half
    frame();
    EXPECT_EQ(s.current, 0u);
    setAxis(s, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 26214); // 0.8
    frame();
    EXPECT_EQ(s.current, uint32_t(kPadLeftTrigger));
    PadConsoleState state{};
    ASSERT_EQ(getPadState(&s, &state), 0);
    EXPECT_EQ(state.analog[5], 255);
    EXPECT_EQ(state.analog[4], 0);
    setAxis(s, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    setAxis(s, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    frame();
    EXPECT_EQ(s.current, uint32_t(kPadRightTrigger));
    ASSERT_EQ(getPadState(&s, &state), 0);
    EXPECT_EQ(state.analog[4], 255);
    EXPECT_EQ(state.analog[5], 0);
}

TEST_F(Input, ButtonsReachTheConsoleStateByTheTable) {
    attachController();
    frame();
    PadSlot& s = slot(0);
    // Each case presses one button alone and checks its slot bit, its bit in the digital word, and
    // which of the 8 analog bytes reads 255 (-1 for none). Face buttons and shoulders are analog
    // only; D-pad, start, back and stick clicks are digital only; MISC1 and TOUCHPAD set nothing.
    struct { SDL_GameControllerButton button; uint32_t slotBit; uint16_t digital; int analog; } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, kPadA, 0, 0},
        {SDL_CONTROLLER_BUTTON_B, kPadB, 0, 1},
        {SDL_CONTROLLER_BUTTON_X, kPadX, 0, 2},
        {SDL_CONTROLLER_BUTTON_Y, kPadY, 0, 3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder, 0, 6},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder, 0, 7},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp, 0x0001, -1},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown, 0x0002, -1},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft, 0x0004, -1},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight, 0x0008, -1},
        {SDL_CONTROLLER_BUTTON_START, kPadStart, 0x0010, -1},
        {SDL_CONTROLLER_BUTTON_BACK, kPadBack, 0x0020, -1},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb, 0x0040, -1},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb, 0x0080, -1},
        {SDL_CONTROLLER_BUTTON_MISC1, 0, 0, -1}, // bound, but mapped to nothing
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, 0, 0, -1},
        // Last: SDL holds the guide button's release back for a quarter of a second.
        {SDL_CONTROLLER_BUTTON_GUIDE, kPadGuide, 0, -1},
    };
    for (auto c : cases) {
        setButton(s, c.button, true);
        frame();
        EXPECT_EQ(s.current, c.slotBit) << "button " << c.button;
        PadConsoleState state{};
        ASSERT_EQ(getPadState(&s, &state), 0);
        EXPECT_EQ(state.buttons, c.digital) << "button " << c.button;
        for (int a = 0; a < 8; ++a)
            EXPECT_EQ(state.analog[a], a == c.analog ? 255 : 0) << "button " << c.button;
        // Stopping here means the guide button's delayed release never reaches another case.
        if (c.button == SDL_CONTROLLER_BUTTON_GUIDE) break;
        setButton(s, c.button, false);
        frame();
        EXPECT_EQ(s.current, 0u);
    }
}

// Removing a controller clears its handle, bindings and current bits, reports the held A as
// released, and drops the right stick to 0. Re-adding it allocates kDefaultBindingCount new rows,
// all 0, so nothing held before carries over.
TEST_F(Input, AReaddedControllerGetsFreshBindings) {
    attachController();
    frame();
    setButton(slot(0), SDL_CONTROLLER_BUTTON_A, true);
    setAxis(slot(0), SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    frame();
    ASSERT_EQ(slot(0).current, uint32_t(kPadA));
    detachController(0);
    frame();
    EXPECT_EQ(slot(0).controller, nullptr);
    EXPECT_EQ(slot(0).bindingCount, 0);
    EXPECT_EQ(slot(0).bindings, nullptr);
    EXPECT_EQ(slot(0).current, 0u);
    EXPECT_EQ(slot(0).released, uint32_t(kPadA));
    EXPECT_EQ(slot(0).rightStickX, 0.0f); // no stale deflection after removal
    attachController();
    frame();
    ASSERT_NE(slot(0).controller, nullptr);
    ASSERT_EQ(slot(0).bindingCount, kDefaultBindingCount);
    for (int r = 0; r < slot(0).bindingCount; ++r) EXPECT_EQ(slot(0).bindings[r].value, 0) << r;
    EXPECT_EQ(slot(0).current, 0u);
}

// The 27 rows are 21 button rows (kind 0, range 0..1, index equal to the SDL button number)
// followed by 6 axis rows (kind 1, index equal to the SDL axis). The four stick axes span
// -32768..32767 and the two triggers 0..32767.
TEST_F(Input, DefaultBindingsFollowTheButtonAxisTriggerLayout) {
    attachController();
    frame();
    PadSlot& s = slot(0);
    ASSERT_EQ(s.bindingCount, 27);
    EXPECT_EQ(s.bindingCapacity, 27);
    for (int b = 0; b < 21; ++b) {
        const BindingRow& r = s.bindings[b];
        EXPECT_TRUE(r.minimum == 0 && r.maximum == 1 && r.kind == 0 && r.index == b) << b;
    }
    for (int a = 0; a < 6; ++a) {
        const BindingRow& r = s.bindings[21 + a];
        EXPECT_EQ(r.minimum, a < 4 ? -32768 : 0) << a;
        EXPECT_EQ(r.maximum, 32767);
        EXPECT_EQ(r.kind, 1);
        EXPECT_EQ(r.index, a);
    }
}

TEST_F(Input, WheelNotchSetsItsKeyBitForOneSnapshot) {
    // Wheel up, down, left and right map to key bits 131, 132, 133 and 134. Each is set for
    // exactly one snapshot, with every other bit from 128 to 134 clear.
    struct { int x, y, bit; } notches[] = {{0, 1, 131}, {0, -1, 132}, {-1, 0, 133}, {1, 0, 134}};
    for (auto n : notches) {
        pushWheel(n.x, n.y);
        frame();
        EXPECT_TRUE(key(slot(0), n.bit)) << n.bit;
        for (int other = 128; other < 135; ++other)
            if (other != n.bit) {
                EXPECT_FALSE(key(slot(0), other)) << n.bit << " set " << other;
            }
        frame();
        EXPECT_FALSE(key(slot(0), n.bit)) << n.bit;
    }
}

// Right and middle buttons are recorded in block.mouseButtons and shown as key bits 129 and 130
// for as long as they are held. X1 adds nothing to the mask.
TEST_F(Input, MouseButtonsMirrorIntoKeyBitsWhileHeld) {
    pushMouseButton(SDL_BUTTON_RIGHT, true);
    pushMouseButton(SDL_BUTTON_MIDDLE, true);
    pushMouseButton(SDL_BUTTON_X1, true); // no bit
    frame();
    EXPECT_EQ(devices->block.mouseButtons, uint32_t(kMouseRight | kMouseMiddle));
    EXPECT_TRUE(key(slot(0), 129));
    EXPECT_TRUE(key(slot(0), 130));
    frame();
    EXPECT_TRUE(key(slot(0), 129));
    pushMouseButton(SDL_BUTTON_RIGHT, false);
    frame();
    EXPECT_FALSE(key(slot(0), 129));
    EXPECT_TRUE(key(slot(0), 130));
}

// Each key goes down and up in separate frames, so each state is seen in its own snapshot.
TEST_F(Input, KeysSetTheirAppleKeyCodeBits) {
    struct { SDL_Scancode code; int bit; } keys[] = {
        {SDL_SCANCODE_F14, 107}, {SDL_SCANCODE_F15, 113}, {SDL_SCANCODE_F16, 106},
        {SDL_SCANCODE_A, 0},     {SDL_SCANCODE_RETURN, 36}, {SDL_SCANCODE_ESCAPE, 53},
        {SDL_SCANCODE_LALT, 58}, {SDL_SCANCODE_RALT, 61},   {SDL_SCANCODE_UP, 126},
        {SDL_SCANCODE_BACKSPACE, 51}, {SDL_SCANCODE_KP_9, 92},
    };
    for (auto k : keys) {
        pushKey(k.code, true);
        frame();
        EXPECT_TRUE(key(slot(0), k.bit)) << k.bit;
        EXPECT_TRUE(key(slot(3), k.bit)) << "every port copies the one block";
        pushKey(k.code, false);
        frame();
        EXPECT_FALSE(key(slot(0), k.bit)) << k.bit;
    }
}

// 103 scancodes have a bit; the lock keys, print screen, F17 and a media key return -1.
TEST_F(Input, ScancodeTableHas103RowsAndLeavesOtherKeysOut) {
    EXPECT_EQ(scancodeTableSize(), 103);
    for (SDL_Scancode code : {SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR,
                              SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_F17, SDL_SCANCODE_AUDIOPLAY})
        EXPECT_EQ(keyBitOfScancode(code), -1) << code;
    // No two keys share a bit.
    bool seen[128] = {};
    // Scanning every SDL scancode shows that no two keys share a bit and that every bit stays
    // below 128.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        int bit = keyBitOfScancode(SDL_Scancode(code));
        if (bit < 0) continue;
        ASSERT_LT(bit, 128);
        EXPECT_FALSE(seen[bit]) << "bit " << bit;
        seen[bit] = true;
    }
}

// keyJustPressed holds for one snapshot on every port, and it is false for out-of-range bits such
// as -1, 136 and 100000.
TEST_F(Input, KeyJustPressedLastsOneSnapshot) {
    pushKey(SDL_SCANCODE_SPACE, true);
    frame();
    EXPECT_TRUE(keyJustPressed(slot(0), 49));
    EXPECT_TRUE(keyJustPressed(slot(2), 49));
    frame();
    EXPECT_FALSE(keyJustPressed(slot(0), 49));
    EXPECT_FALSE(keyJustPressed(slot(0), -1));
    EXPECT_FALSE(keyJustPressed(slot(0), 136));
    EXPECT_FALSE(keyJustPressed(slot(0), 100000));
}

// A tap whose press and release both arrive between two snapshots is still one press, for
// every port; a key held over several snapshots is pressed once.
TEST_F(Input, ATapBetweenTwoSnapshotsIsSeenDownForOneSnapshot) {
    // Both events are queued before one frame, so the snapshot sees only the final state unless
    // the tap is latched.
    pushKey(SDL_SCANCODE_DOWN, true);
    pushKey(SDL_SCANCODE_DOWN, false);
    frame();
    for (int port = 0; port < 4; ++port) {
        EXPECT_TRUE(key(slot(port), 125)) << port;
        EXPECT_TRUE(keyJustPressed(slot(port), 125)) << port;
    }
    frame();
    EXPECT_FALSE(key(slot(0), 125));
    EXPECT_FALSE(keyJustPressed(slot(0), 125));
    frame();
    EXPECT_FALSE(key(slot(0), 125)) << "the latch holds one tap once";

    // A key held across five frames counts as just pressed only once, on the first frame.
    pushKey(SDL_SCANCODE_DOWN, true);
    int presses = 0;
    for (int f = 0; f < 5; ++f) {
        frame();
        presses += keyJustPressed(slot(0), 125);
        EXPECT_TRUE(key(slot(0), 125));
    }
    EXPECT_EQ(presses, 1);
    pushKey(SDL_SCANCODE_DOWN, false);
    frame();
    EXPECT_FALSE(key(slot(0), 125));
}

// Trace: the button goes down at (120, 60) with deltas 20 and 10. A frame later the pointer is at
// 130, yet kMouseHeld.x stays 120. The release sample reports 130, and the press and release flags
// each last one snapshot.
TEST_F(Input, ClickPressAndReleaseSamplesLastOneSnapshot) {
    pushMotion(100, 50, 0, 0);
    frame(); // the button was seen up
    pushMotion(120, 60, 20, 10);
    pushMouseButton(SDL_BUTTON_LEFT, true);
    frame();
    PadSlot& s = slot(0);
    EXPECT_TRUE(s.mouse[kMousePress].buttons & kMouseLeft);
    EXPECT_EQ(s.mouse[kMousePress].x, 120);
    EXPECT_EQ(s.mouse[kMouseDown].y, 60);
    EXPECT_EQ(s.mouseDeltaX, 20);
    EXPECT_EQ(s.mouseDeltaY, 10);
    pushMotion(130, 70, 10, 10);
    frame();
    EXPECT_FALSE(s.mouse[kMousePress].buttons & kMouseLeft);
    EXPECT_EQ(s.mouse[kMouseHeld].x, 120);
    pushMouseButton(SDL_BUTTON_LEFT, false);
    frame();
    EXPECT_TRUE(s.mouse[kMouseRelease].buttons & kMouseLeft);
    EXPECT_EQ(s.mouse[kMouseRelease].x, 130); // where it was last down
    frame();
    EXPECT_FALSE(s.mouse[kMouseRelease].buttons & kMouseLeft);
    EXPECT_FALSE(s.mouse[kMousePress].buttons & kMouseLeft);
}

// Runs without the fixture so a button can already be down before the first snapshot. Such a
// button makes no press (buttonUpSeen stays 0) while it stays down; a down counts only after an up
// has been seen.
TEST(InputNoPress, AButtonHeldBeforeTheFirstSnapshotRegistersNoPress) {
    InputDevices::s_pInstance = nullptr;
    InputDevices* devices = createInputDevices();
    ASSERT_NE(devices, nullptr);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&e);
    pumpEvents();
    PadSlot& s = devices->slots.data()[0];
    updatePadSnapshot(*devices, s);
    EXPECT_FALSE(s.mouse[kMousePress].buttons & kMouseLeft);
    EXPECT_EQ(s.buttonUpSeen, 0);
    updatePadSnapshot(*devices, s);
    EXPECT_FALSE(s.mouse[kMousePress].buttons & kMouseLeft);
    // Up, then down again: now it counts.
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    pumpEvents();
    updatePadSnapshot(*devices, s);
    e.type = SDL_MOUSEBUTTONDOWN;
    SDL_PushEvent(&e);
    pumpEvents();
    updatePadSnapshot(*devices, s);
    EXPECT_TRUE(s.mouse[kMousePress].buttons & kMouseLeft);
    // Tears down by hand, the same way the fixture does.
    InputDevices::s_pInstance = nullptr;
    devices->~InputDevices();
    memFree(devices);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// Both scales apply to the position and the relative motion: 101 × 0.5 gives 50, 30 × 2 gives 60,
// 7 × 0.5 gives 3.5 and -3 × 2 gives -6.
TEST_F(Input, MouseScaleAppliesToSamplesAndRelativeMotion) {
    devices->block.mouseScaleX = 0.5f;
    devices->block.mouseScaleY = 2.0f;
    pushMotion(101, 30, 7, -3);
    frame();
    EXPECT_EQ(slot(0).mouse[kMouseCurrent].x, 50);
    EXPECT_EQ(slot(0).mouse[kMouseCurrent].y, 60);
    EXPECT_FLOAT_EQ(slot(0).relativeX, 3.5f);
    EXPECT_FLOAT_EQ(slot(0).relativeY, -6.0f);
    frame(); // relative motion is used once
    EXPECT_EQ(slot(0).relativeX, 0.0f);
    EXPECT_EQ(slot(0).mouseDeltaX, 0);
}

// Reports whatever bits the test sets and records which slot asked, to show that the slot passes
// itself to buttons().
class ExtraButtons : public KOT::VirtualController {
public:
    uint32_t bits = 0;
    PadSlot* askedBy = nullptr;
    uint32_t buttons(PadSlot* slot) override {
        askedBy = slot;
        return bits;
    }
};

// Bits from a registered virtual controller merge into the slot with the same edges as real
// buttons. It is removed before extra is destroyed, so the slot is not left holding it.
TEST_F(Input, VirtualControllersAddTheirBitsWithEdges) {
    ExtraButtons extra;
    slot(0).controllers.add(&extra);
    extra.bits = kPadStart;
    frame();
    EXPECT_EQ(extra.askedBy, &slot(0));
    EXPECT_EQ(slot(0).pressed, uint32_t(kPadStart));
    frame();
    EXPECT_EQ(slot(0).pressed, 0u);
    EXPECT_EQ(slot(0).current, uint32_t(kPadStart));
    extra.bits = 0;
    frame();
    EXPECT_EQ(slot(0).released, uint32_t(kPadStart));
    slot(0).controllers.remove(&extra);
}

// Slot 2 has no controller, yet the call returns 0, writes 0 to the first feedback word and leaves
// the second untouched.
TEST_F(Input, RumbleIsAcceptedAndCompletedAtOnce) {
    uint32_t feedback[3] = {0xFFFFFFFF, 7, 7};
    EXPECT_EQ(setPadRumble(&slot(2), feedback), 0);
    EXPECT_EQ(feedback[0], 0u);
    EXPECT_EQ(feedback[1], 7u);
}

// Ports 4, -1 and 1000 fall outside 0..3. Each of the three calls per port trips the bounds
// assertion once, so 3 × 3 = 9 reports, and neither output buffer is written.
TEST_F(Input, BadPortsAreReportedAndTouchNothing) {
    AssertRecorder recorder;
    int32_t ports[] = {4, -1, 1000};
    for (int32_t port : ports) {
        PadConsoleState state;
        std::memset(&state, 0xAB, sizeof state);
        PadConsoleState before = state;
        EXPECT_EQ(getPadState(&port, &state), kPadNotConnected) << port;
        EXPECT_EQ(std::memcmp(&state, &before, sizeof state), 0) << port;
        uint32_t feedback = 0x12345678;
        EXPECT_EQ(setPadRumble(&port, &feedback), kPadNotConnected) << port;
        EXPECT_EQ(feedback, 0x12345678u) << port;
        EXPECT_EQ(padSlotAt(devices, port), nullptr);
    }
    ASSERT_EQ(recorder.count(), 9u);
    for (auto& e : recorder.expressions()) EXPECT_EQ(e, "idx >= 0 && idx < SIZE");
}

// Button 25 and axis 9 fall outside the controller tables, and device -1 is an invalid index. Each
// is reported by its own assertion, in queue order.
TEST_F(Input, BadControllerEventsAreReportedAndIgnored) {
    attachController();
    frame();
    ASSERT_NE(slot(0).controller, nullptr);
    setButton(slot(0), SDL_CONTROLLER_BUTTON_B, true);
    frame();
    AssertRecorder recorder;

    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = instanceOf(slot(0));
    e.cbutton.button = 25;
    pushEvent(e);
    e = SDL_Event{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = instanceOf(slot(0));
    e.caxis.axis = 9;
    e.caxis.value = 32767;
    pushEvent(e);
    e = SDL_Event{};
    e.type = SDL_CONTROLLERDEVICEADDED;
    e.cdevice.which = -1;
    pushEvent(e);
    e.cdevice.which = 7; // no slot for it: ignored without a report
    pushEvent(e);
    frame();

    std::vector<std::string> want = {"button < kControllerButtonRows",
                                     "axis < kControllerAxisRows", "idx >= 0 && idx < SIZE"};
    EXPECT_EQ(recorder.expressions(), want);
    // Nothing else changed: B is still held, every row keeps its value.
    EXPECT_EQ(slot(0).current, uint32_t(kPadB));
    for (int r = 0; r < slot(0).bindingCount; ++r)
        EXPECT_EQ(slot(0).bindings[r].value, r == 1 ? 1 : 0) << r;
}

// A second added event for an open slot reopens it, freeing the old binding rows and allocating
// fresh zeroed ones.
TEST_F(Input, ASecondAddedEventReopensTheSlotWithoutLeaking) {
    attachController();
    frame();
    ASSERT_NE(slot(0).controller, nullptr);
    setButton(slot(0), SDL_CONTROLLER_BUTTON_Y, true);
    frame();
    ASSERT_EQ(slot(0).bindings[3].value, 1);
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEADDED;
    e.cdevice.which = 0;
    pushEvent(e);
    frame();
    ASSERT_NE(slot(0).controller, nullptr);
    EXPECT_EQ(slot(0).bindingCount, kDefaultBindingCount);
    EXPECT_EQ(slot(0).bindings[3].value, 0); // fresh rows (the old ones were freed: LSan)
    // SDL counts opens per device: one close ends it only if the first handle was closed.
    SDL_JoystickID id = instanceOf(slot(0));
    // One close leaving no controller shows that reopening closed the first handle rather than
    // keeping it.
    closeController(slot(0));
    EXPECT_EQ(SDL_GameControllerFromInstanceID(id), nullptr);
}

} // namespace
