/*
 * Builds event and mutex handles, allocated without throwing; an event owns a native event that
 * its destructor closes.
 */
#include "port/winemu/windows_sync.h"

#include <new>

namespace WINEMU {

WindowsEvent::WindowsEvent() : HANDLE(kHandleEvent), nativeEvent(KOT::createNativeEvent()) {}

WindowsEvent::~WindowsEvent() { KOT::closeNativeHandle(&nativeEvent); }

WindowsEvent* createEvent() { return new (std::nothrow) WindowsEvent(); }

WindowsMutex* createMutex() { return new (std::nothrow) WindowsMutex(); }

} // namespace WINEMU
