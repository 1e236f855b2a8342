#pragma once
// Interim stand-in for the port's pointer handle map: 32-bit fields of data records that
// stand for pointers.
#include <cstdint>

using PointerHandle = uint32_t;

// Stores the pointer's handle in the field and registers it; a null pointer erases the field.
void registerPointerHandle(PointerHandle& field, const void* pointer);
// Clears the field and drops its registration; returns the pointer it stood for.
void* erasePointerHandle(PointerHandle& field);
// Null for 0 and for a handle with no entry.
void* resolveHandle(PointerHandle handle);
