/*
 * Builds GlDevice instances for tests and takes them down. TestDevice sets up either the full core
 * on the shared GL test context or only the ring, handle table and drawing thread, and `run`
 * drains the ring on the test thread. RunningDevice and CreatedDevice share WindowDevice's setUp,
 * which readies the shared context and lends the ring size to a start callback, and its tearDown,
 * which stops the render thread, resets the shared context and frees the device.
 */
#include "tests/gfx/device_fixture.h"

#include "gfx/builtin_shaders.h"
#include "gfx/device_create.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/shader/create_shader.h"

#include <cmath>
#include <cstring>

#include "gfx/device_core.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/render_target.h"
#include "gfx/render_thread.h"
#include "gfx/resource.h"
#include "gfx/texture.h"
#include "port/window/platform_window.h"
#include "port/thread/main_thread.h"
#include "tests/support/testing/gl_test_context.h"

namespace testsupport {

TestDevice::TestDevice(bool withGl, uint32_t ringBytes) : withGl_(withGl) {
    ensureMainThreadRecord();
    device_ = new GlDevice();
    // commandRingBytes is a global read during set-up; it holds ringBytes only for the set-up and
    // is restored afterwards.
    const uint32_t savedBytes = commandRingBytes;
    commandRingBytes = ringBytes;
    if (withGl) {
        acquireGlTestContext();
        resetGlTestState();
        setupDeviceCore(device_, DeviceCoreParams{});
    } else {
        // Without GL the core set-up is skipped, so the global device pointer, the ring, the
        // handle free list and the drawing thread (the test thread) are set by hand.
        gDevice = device_;
        setupCommandRing(device_->ring, ringBytes);
        KOT::initIndexFreeList(&device_->handles, 0x10000);
        device_->drawingThread.store(KOT::currentThread());
    }
    commandRingBytes = savedBytes;
    // The test itself reads the ring, whenever it likes.
    device_->ring.freeReader = true;
}

TestDevice::~TestDevice() {
    releaseDeviceCore(device_);
    delete device_;
}

// Each executeCommand call counts once, skipped and reported commands included; the loop ends when
// the read position reaches the write position.
int TestDevice::run() {
    int n = 0;
    CommandRing& r = device_->ring;
    while (r.readPos.load() != r.writePos.load()) {
        executeCommand(device_);
        ++n;
    }
    return n;
}

void WindowDevice::setUp(uint32_t ringBytes, void (*start)(WindowDevice* self)) {
    acquireGlTestContext();
    resetGlTestState();
    device_ = new GlDevice();
    const uint32_t savedBytes = commandRingBytes;
    commandRingBytes = ringBytes;
    start(this);
    commandRingBytes = savedBytes;
}

void WindowDevice::tearDown(void (*releaseOwn)(GlDevice* device)) {
    if (device_->renderThread) stopRenderThread(device_); // a test may have stopped it

    // Unbinding and draining every pending GL error keeps the next test on the shared context from
    // inheriting these bindings or seeing this test's errors.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glBindProgramPipeline(0);
    while (glGetError() != GL_NO_ERROR) {
    }
    // Runs before releaseDeviceCore, while the device it receives still exists.
    if (releaseOwn) releaseOwn(device_);
    releaseDeviceCore(device_);
    delete device_;
    device_ = nullptr;
}

void WindowDevice::finish() {
    // The first hand-off sends everything up to its present; the second returns only after
    // that present ran.
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
}

RunningDevice::RunningDevice(uint32_t ringBytes, int32_t backBufferWidth,
                             int32_t backBufferHeight)
    : backBufferWidth_(backBufferWidth), backBufferHeight_(backBufferHeight) {
    // A capture-free lambda, converted to the function pointer setUp takes; it reaches the
    // back-buffer size through `self`, set in the initializer list before setUp runs.
    setUp(ringBytes, [](WindowDevice* self) {
        auto* d = static_cast<RunningDevice*>(self);
        DeviceCoreParams params;
        params.backBufferWidth = d->backBufferWidth_;
        params.backBufferHeight = d->backBufferHeight_;
        startDeviceCore(d->device_, d->window_.get(), params);
    });
}

RunningDevice::~RunningDevice() { tearDown(); }

CreatedDevice::CreatedDevice(uint32_t ringBytes) {
    const GlTestContext& ctx = acquireGlTestContext();
    // Width follows the window's aspect at height 480: a 1920×1080 window gives 1.7778 × 480 =
    // 853.3, rounded up to 854.
    const float aspect = float(ctx.width) / float(ctx.height);
    params.backBufferWidth = uint32_t(std::ceil(480.0f * aspect));
    params.backBufferHeight = 480;
    params.backBufferFormat = 6;
    params.backBufferCount = 2;
    params.swapEffect = 1;
    params.autoDepthStencil = 1;
    params.depthStencilFormat = 42;
    params.flags = 0x100;
    params.presentationInterval = 1;
    setUp(ringBytes, [](WindowDevice* self) {
        auto* d = static_cast<CreatedDevice*>(self);
        createGlDevice(d->device_, &d->params);
    });
}

CreatedDevice::~CreatedDevice() {
    releaseOffscreenTargets(device_);
    // Off-screen targets are released first, then finish waits until every queued command has run,
    // before tearDown stops the render thread.
    finish();
    tearDown([](GlDevice* d) {
        releaseFixedShaders(d);
        releaseShaderState(d);
        releaseBuiltinShaders(d);
    });
}

} // namespace testsupport
