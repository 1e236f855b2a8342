#include "port/winemu/handle.h"

#include "port/winemu/windows_sync.h"
#include "port/winemu/windows_thread.h"

namespace WINEMU {

int32_t closeHandle(HANDLE* handle) {
    if (!isHandle(handle)) return 0;
    delete handle;
    return 1;
}

uint32_t waitHandle(HANDLE* handle, uint32_t timeout) {
    if (!isHandle(handle)) return kWaitFailed;
    switch (handle->kind) {
    case kHandleThread:
        KOT::waitNativeThread(static_cast<WindowsThread*>(handle)->nativeHandle);
        return kWaitObject0;
    case kHandleEvent: {
        KOT::NativeHandle event = static_cast<WindowsEvent*>(handle)->nativeEvent;
        // Poll and consume in one step, so a signal taken by another waiter in between
        // cannot leave this call blocked.
        if (timeout == 0) return KOT::tryWaitNativeEvent(event) ? kWaitObject0 : kWaitTimeout;
        KOT::waitNativeEvent(event);
        return kWaitObject0;
    }
    case kHandleMutex:
        static_cast<WindowsMutex*>(handle)->section.enter();
        return kWaitObject0;
    default:
        return kWaitObject0;
    }
}

} // namespace WINEMU
