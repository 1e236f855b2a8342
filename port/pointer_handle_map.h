#pragma once
// 32-bit stand-ins for pointers in data records whose reference fields cannot hold an
// address. A field holds a PointerHandle; the process-wide map turns it back into the pointer.
//
// Handles are runtime-only, so a clash is settled here: a pointer gets the handle its address
// folds to unless that handle already stands for another pointer, in which case it takes the
// next free non-zero value. Each entry counts the fields registered on it and leaves the map
// when the last of them is erased.
//
// The map takes a lock of its own: during a level load the loading-screen thread resolves
// model handles while the main thread registers the level script's.
#include <atomic>
#include <cstddef>
#include <cstdint>

using PointerHandle = uint32_t;

// The handle a non-null address folds to (may be 0); 0 for null.
PointerHandle pointerHandleOf(const void* pointer);

class PointerHandleMap {
public:
    PointerHandleMap();
    ~PointerHandleMap();
    PointerHandleMap(const PointerHandleMap&) = delete;
    PointerHandleMap& operator=(const PointerHandleMap&) = delete;

    // The handle the pointer is registered under from now on, counted once more.
    PointerHandle acquire(const void* pointer);
    // Drops one registration; the entry goes with the last. Returns the entry's pointer.
    void* release(PointerHandle handle);
    void* resolve(PointerHandle handle) const;

    size_t size() const;
    uint32_t registrations(PointerHandle handle) const;
    // Changes whenever an entry is added or erased: a resolve kept from a time the generation
    // was the same still holds.
    uint32_t generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    struct Impl;
    Impl* m_impl;
    std::atomic<uint32_t> m_generation{0};
};

// The one map, built empty on first use and kept until the process ends.
PointerHandleMap& pointerHandleMap();

// Stores the pointer's handle in the field and registers it; a null pointer erases the field.
void registerPointerHandle(PointerHandle& field, const void* pointer);
// Clears the field and drops its registration. Returns the entry's pointer, null when the
// field held 0 or a handle with no entry.
void* erasePointerHandle(PointerHandle& field);
// Null for 0 and for a handle with no entry.
void* resolveHandle(PointerHandle handle);
