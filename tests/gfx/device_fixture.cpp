#include "tests/gfx/device_fixture.h"

#include "gfx/device_core.h"
#include "gfx/executor.h"
#include "port/thread/main_thread.h"
#include "tests/support/testing/gl_test_context.h"

namespace testsupport {

void ensureMainThreadRecord() {
    if (!MainThread::s_pInstance) createMainThread();
}

TestDevice::TestDevice(bool withGl, uint32_t ringBytes) : withGl_(withGl) {
    ensureMainThreadRecord();
    device_ = new GlDevice();
    const uint32_t savedBytes = commandRingBytes;
    commandRingBytes = ringBytes;
    if (withGl) {
        acquireGlTestContext();
        setupDeviceCore(device_, DeviceCoreParams{});
    } else {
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

int TestDevice::run() {
    int n = 0;
    CommandRing& r = device_->ring;
    while (r.readPos.load() != r.writePos.load()) {
        executeCommand(device_);
        ++n;
    }
    return n;
}

} // namespace testsupport
