#pragma once
// Devices for tests that run the executor on the test thread (no render thread): the ring is
// read by `run`, which executes every committed command.
#include "gfx/gl_device.h"
#include "port/window/platform_window.h"
#include "tests/support/testing/test_window.h"

#include <cstdint>

namespace testsupport {

class TestDevice {
public:
    // `withGl`: the full core set-up on the shared test context (made current here);
    // otherwise only the ring, the handle table and the drawing thread, with no OpenGL.
    explicit TestDevice(bool withGl, uint32_t ringBytes = 1u << 16);
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    GlDevice* get() const { return device_; }
    GlDevice* operator->() const { return device_; }
    CommandRing& ring() const { return device_->ring; }

    // Executes every command committed so far; returns how many were executed.
    int run();

private:
    GlDevice* device_ = nullptr;
    bool withGl_ = false;
};

// A device on the shared test window (wrapped in a PlatformWindow the way the window code
// leaves it: context current and window lock held by this thread) whose render thread runs.
class WindowDevice {
public:
    WindowDevice(const WindowDevice&) = delete;
    WindowDevice& operator=(const WindowDevice&) = delete;

    GlDevice* get() const { return device_; }
    GlDevice* operator->() const { return device_; }
    PlatformWindow& window() const { return *window_; }

    // Hands frames over until everything written before has been executed.
    void finish();

protected:
    WindowDevice() = default;
    ~WindowDevice() = default;

    // The set-up both devices share: the shared context in the state a new device expects and
    // a new device; `start` makes it with `ringBytes` as the command ring's size.
    void setUp(uint32_t ringBytes, void (*start)(WindowDevice* self));
    // The tear-down both share: stops the render thread, leaves the shared context to the next
    // test with the window's framebuffer and no program, runs `releaseOwn` for what only that
    // device made, then frees the core and the device.
    void tearDown(void (*releaseOwn)(GlDevice* device) = nullptr);

    TestPlatformWindow window_;
    GlDevice* device_ = nullptr;
};

// A device started by startDeviceCore. The destructor stops the render thread and takes the
// context back.
class RunningDevice : public WindowDevice {
public:
    explicit RunningDevice(uint32_t ringBytes = 1u << 16, int32_t backBufferWidth = 32,
                           int32_t backBufferHeight = 32);
    ~RunningDevice();

private:
    int32_t backBufferWidth_;
    int32_t backBufferHeight_;
};

// A whole device made by createGlDevice on the shared test window, with the presentation
// parameters the renderer start-up passes (width from the window's aspect, height 480,
// format 6, automatic depth 42). Files come from the working directory (a TempInstall with
// the data files, usually). The destructor stops the render thread and takes the context back.
class CreatedDevice : public WindowDevice {
public:
    explicit CreatedDevice(uint32_t ringBytes = 1u << 20);
    ~CreatedDevice();

    DeviceCreationParams params{};
};

} // namespace testsupport
