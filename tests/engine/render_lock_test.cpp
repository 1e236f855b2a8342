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
    // A device that exists but is not the current one: nothing may be recorded into it.
    auto idle = std::make_unique<GlDevice>();
    gDevice = nullptr;
    renderLock = nullptr;
    {
        RenderLockScope lock; // no lock, no device
        EXPECT_EQ(renderLock, nullptr) << "taking it makes no lock";
    }
    EXPECT_EQ(idle->drawingThread.load(), nullptr);
    // With a lock but still no device: the lock is taken and given back, nothing recorded.
    renderLock = WINEMU::createMutex();
    ASSERT_NE(renderLock, nullptr);
    { RenderLockScope lock; }
    LockTaker taker;
    gDevice = idle.get();
    WINEMU::WindowsThread* t = WINEMU::createThread(nullptr, 0, takeLockOnce, &taker);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WINEMU::waitHandle(t, 0xFFFFFFFFu), WINEMU::kWaitObject0) << "the lock was given back";
    WINEMU::closeHandle(t);
    EXPECT_EQ(idle->drawingThread.load(), taker.self) << "only a taker with a device records";
    WINEMU::closeHandle(renderLock);
    renderLock = nullptr;
    gDevice = nullptr;
}

} // namespace
