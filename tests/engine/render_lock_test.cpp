// The render lock's taker becomes the device's drawing thread, with the engine's own hooks.
#include "engine/engine_hooks.h"
#include "engine/render_lock.h"
#include "gfx/gl_device.h"
#include "port/thread/thread.h"
#include "port/winemu/windows_sync.h"
#include "port/winemu/windows_thread.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct LockTaker {
    KOT::Thread* self = nullptr;
    KOT::Thread* recorded = nullptr;
};

uint32_t takeLockOnce(void* p) {
    auto* taker = static_cast<LockTaker*>(p);
    RenderLockScope lock;
    taker->self = KOT::currentThread();
    taker->recorded = gDevice->drawingThread.load();
    return 0;
}

TEST(RenderLock, TakerBecomesTheDrawingThread) {
    resetEngineHooks();
    auto device = std::make_unique<GlDevice>();
    gDevice = device.get();
    renderLock = WINEMU::createMutex();
    LockTaker taker;
    WINEMU::WindowsThread* t = WINEMU::createThread(nullptr, 0, takeLockOnce, &taker);
    ASSERT_NE(t, nullptr);
    WINEMU::waitHandle(t, 0xFFFFFFFFu);
    WINEMU::closeHandle(t);
    EXPECT_NE(taker.self, nullptr);
    EXPECT_EQ(taker.recorded, taker.self);
    EXPECT_EQ(device->drawingThread.load(), taker.self);
    WINEMU::closeHandle(renderLock);
    renderLock = nullptr;
    gDevice = nullptr;
}

TEST(RenderLock, TakingItWithoutADeviceDoesNothing) {
    resetEngineHooks();
    gDevice = nullptr;
    RenderLockScope lock; // no lock, no device: nothing to record
    SUCCEED();
}

} // namespace
