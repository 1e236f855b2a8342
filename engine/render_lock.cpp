/*
 * Scoped holder of the render lock. The constructor captures the current lock and waits on it, and
 * the destructor releases that same captured lock.
 */
#include "engine/render_lock.h"

#include "engine/engine_hooks.h"

WINEMU::WindowsMutex* renderLock = nullptr;

RenderLockScope::RenderLockScope() : held_(renderLock) {
    if (held_) WINEMU::waitHandle(held_, 0xFFFFFFFFu);
    engineHooks.recordDrawingThread();
}

RenderLockScope::~RenderLockScope() {
    if (held_) held_->release();
}
