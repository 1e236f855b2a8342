#pragma once
// The exported console-style lock functions (see lock_exports.cpp).
#include <cstdint>

extern "C" {
int32_t RtlInitializeCriticalSection(void* record);
int32_t RtlEnterCriticalSection(void* record);
int32_t RtlLeaveCriticalSection(void* record);
}
