// The console-style lock functions, exported by name for modules that import them. Each
// returns 0 (success), as the functions these names stand for do.
#include "port/runtime/lock_exports.h"
#include "port/thread/console_lock.h"

extern "C" {

int32_t RtlInitializeCriticalSection(void* record) {
    KOT::initConsoleLock(record);
    return 0;
}

int32_t RtlEnterCriticalSection(void* record) {
    KOT::enterConsoleLock(record);
    return 0;
}

int32_t RtlLeaveCriticalSection(void* record) {
    KOT::leaveConsoleLock(record);
    return 0;
}

} // extern "C"
