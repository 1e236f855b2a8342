/*
 * Holds the single device pointer and the constant-load base that the push-buffer replay adds,
 * plus device checks for the drawing thread and the window.
 */
#include "gfx/gl_device.h"

#include "port/thread/thread.h"

GlDevice* gDevice = nullptr;
int32_t constantLoadBase = 0;

bool onDrawingThread(const GlDevice* device) {
    return KOT::currentThread() == device->drawingThread.load(std::memory_order_acquire);
}

bool deviceHasWindow(const GlDevice* device) { return device->window != nullptr; }
