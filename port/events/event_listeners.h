#pragma once
// The process-wide list of event callbacks: {callback, argument, mask} rows, fired by mask bit.
#include <cstdint>

enum EventListenerMask : uint32_t {
    kEventListenerSuspend = 0x04,
    kEventListenerResume = 0x08,
    kEventListenerQuit = 0x20,
};

using EventListenerCallback = void (*)(void* argument);

struct EventListenerRow {
    EventListenerCallback callback;
    void* argument;
    uint32_t mask;
};

constexpr int32_t kEventListenerCapacity = 16385;

struct EventListenerRegistry {
    int32_t count;
    int32_t capacity;
    EventListenerRow* rows; // capacity rows, allocated with the record
};

// Makes a registry with room for kEventListenerCapacity rows (null when out of memory).
EventListenerRegistry* createEventListenerRegistry();
void destroyEventListenerRegistry(EventListenerRegistry* registry);

// The process registry: made by start-up, or by its first user when that comes earlier
// (tests of code that registers rows). Null only when out of memory.
EventListenerRegistry* eventListenerRegistry();
// Replaces the process registry (tests); the previous one is not freed.
void setEventListenerRegistry(EventListenerRegistry* registry);

// Appends a row. A full registry refuses the row (reported) and returns false.
bool addEventListener(EventListenerRegistry* registry, EventListenerCallback callback,
                      void* argument, uint32_t mask);
// Removes the first row equal in all three fields, keeping the order of the rest.
bool removeEventListener(EventListenerRegistry* registry, EventListenerCallback callback,
                         void* argument, uint32_t mask);
// Calls every row whose mask has the bit, from the first row on. Callbacks may add or remove
// rows: the count is read again after each call.
void fireEventListeners(EventListenerRegistry* registry, uint32_t bit);

// The same on the process registry.
bool addEventListener(EventListenerCallback callback, void* argument, uint32_t mask);
bool removeEventListener(EventListenerCallback callback, void* argument, uint32_t mask);
void fireEventListeners(uint32_t bit);
int32_t eventListenerCount();

// The port's quit listener: stores 0 into the std::atomic<uint8_t> its argument points at
// (flags it clears are read on other threads).
void quitListener(void* flag);
