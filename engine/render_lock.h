#pragma once
// The render lock: made by the renderer's start-up and held by everything that records
// device commands while the loading-screen thread may be drawing.
#include "port/winemu/windows_sync.h"

extern WINEMU::WindowsMutex* renderLock;

// Holds the render lock for one scope (nothing while no lock exists) and records the holder
// as the device's drawing thread.
class RenderLockScope {
public:
    RenderLockScope();
    ~RenderLockScope();
    RenderLockScope(const RenderLockScope&) = delete;
    RenderLockScope& operator=(const RenderLockScope&) = delete;

private:
    WINEMU::WindowsMutex* held_;
};
