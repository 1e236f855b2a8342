#pragma once
// The port's allocation entry points. Every block comes back zero-filled.
#include <cstddef>

void* memAlloc(size_t size, const char* tag = "unnamed_allocation");
void memFree(void* block);
