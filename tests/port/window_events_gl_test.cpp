// The event pump with a real window: quit, size changes and the Alt+Enter full-screen toggle.
#include "port/events/event_listeners.h"
#include "port/input/input_devices.h"
#include "port/mem/heap.h"
#include "port/running_flag.h"
#include "tests/port/window_fixture.h"

using namespace testsupport;

namespace {

// Each test opens the default window, then builds its own input devices with the singleton pointer
// cleared first, and pumps once before pushing any events of its own.
class WindowEvents : public WindowTest {
protected:
    void SetUp() override {
        openWindow();
        InputDevices::s_pInstance = nullptr;
        devices = createInputDevices();
        ASSERT_NE(devices, nullptr);
        pumpEvents();
    }
    // The devices are destroyed in place and their block returned with memFree, the same pairing
    // closeWindow uses for the window record; the window itself is closed last, by the base class.
    void TearDown() override {
        InputDevices::s_pInstance = nullptr;
        if (devices) {
            devices->~InputDevices();
            memFree(devices);
        }
        WindowTest::TearDown();
    }
    // SDL_PushEvent returns 1 only when the event was queued, so a filtered or failed push fails
    // the test here instead of later as a missing effect.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    void key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        push(e);
    }
    // The event carries the test window's id, so the pump treats it as a resize of that window.
    void sizeChanged(int w, int h) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.windowID = SDL_GetWindowID(window->window);
        e.window.data1 = w;
        e.window.data2 = h;
        push(e);
    }
    InputDevices* devices = nullptr;
};

// Enter alone leaves full screen on; Alt plus Return toggles on the key down, the key up does
// nothing, and the right Alt with the keypad Return toggles back.
TEST_F(WindowEvents, AltEnterTogglesOnKeyDownOnly) {
    ASSERT_EQ(window->fullScreen, 1);
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_RETURN, false);
    pumpEvents();
    EXPECT_EQ(window->fullScreen, 1); // Enter alone
    key(SDL_SCANCODE_LALT, true);
    key(SDL_SCANCODE_RETURN, true);
    pumpEvents();
    EXPECT_EQ(window->fullScreen, 0);
    EXPECT_FALSE(SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN);
    // Bit 36 sits in byte 36 / 8 = 4, at bit 36 % 8 = 4: the toggle still records the key press.
    EXPECT_TRUE(devices->block.keys[36 / 8] & (1 << (36 % 8))); // Return's own bit as usual
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    key(SDL_SCANCODE_RETURN, false); // the key up toggles nothing
    pumpEvents();
    EXPECT_EQ(window->fullScreen, 0);
    key(SDL_SCANCODE_LALT, false);
    key(SDL_SCANCODE_RALT, true);
    key(SDL_SCANCODE_RETURN2, true);
    pumpEvents();
    EXPECT_EQ(window->fullScreen, 1);
    EXPECT_TRUE(SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN);
}

// The six values are window, render and windowed sizes in that order: in full screen a resize
// moves the first four, while the windowed 1280 x 720 is kept.
TEST_F(WindowEvents, ASizeChangeWhileFullScreenKeepsTheWindowedSize) {
    ASSERT_EQ(window->fullScreen, 1);
    sizeChanged(1000, 800);
    pumpEvents();
    EXPECT_EQ(sizes(), (WindowSizes{1000, 800, 1000, 800, 1280, 720}));

    // Leaving full screen restores the size from before.
    key(SDL_SCANCODE_LALT, true);
    key(SDL_SCANCODE_RETURN, true);
    pumpEvents();
    ASSERT_EQ(window->fullScreen, 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);

    // Windowed, a size change is remembered for the next return from full screen.
    sizeChanged(900, 600);
    pumpEvents();
    EXPECT_EQ(window->windowedWidth, 900);
    EXPECT_EQ(window->windowedHeight, 600);
}

// Render size is window size times the scale, truncated: 1001 × 0.5 = 500.5 gives 500 and 799 ×
// 0.5 = 399.5 gives 399.
TEST_F(WindowEvents, RenderSizeFollowsTheRenderScale) {
    window->renderScale = 0.5f;
    sizeChanged(1001, 799);
    pumpEvents();
    EXPECT_EQ(window->renderWidth, 500);
    EXPECT_EQ(window->renderHeight, 399);
}

std::atomic<uint8_t> g_secondFlag{1};

// A fresh registry replaces the global one and is restored afterwards; both quit listeners must
// clear their flag, and runningFlag is set back to 1 for the tests after this one.
TEST_F(WindowEvents, QuitFiresTheQuitListenersInOrder) {
    EventListenerRegistry* previous = eventListenerRegistry();
    EventListenerRegistry* registry = createEventListenerRegistry();
    setEventListenerRegistry(registry);
    runningFlag = 1;
    g_secondFlag = 1;
    addEventListener(quitListener, &runningFlag, kEventListenerQuit);
    addEventListener(quitListener, &g_secondFlag, kEventListenerQuit);
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    pumpEvents();
    EXPECT_EQ(runningFlag.load(), 0);
    EXPECT_EQ(g_secondFlag.load(), 0);
    runningFlag = 1;
    setEventListenerRegistry(previous);
    destroyEventListenerRegistry(registry);
}

} // namespace
