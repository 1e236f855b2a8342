/*
 * Keeps callbacks in a fixed-size array of {callback, argument, mask} rows and calls the rows
 * whose mask has a given bit. A registry and its row array are allocated together and freed
 * together. The process registry lives in g_registry: its first user creates it, and
 * setEventListenerRegistry can replace it. The wrappers that take no registry all go through
 * eventListenerRegistry, so any of them may be the call that creates it.
 */
#include "port/events/event_listeners.h"

#include "kot/system/assert.h"
#include "port/mem/heap.h"

#include <atomic>
#include <cstring>

namespace {
EventListenerRegistry* g_registry = nullptr;
}

EventListenerRegistry* createEventListenerRegistry() {
    auto* registry = static_cast<EventListenerRegistry*>(memAlloc(sizeof(EventListenerRegistry)));
    if (!registry) return nullptr;
    registry->rows = static_cast<EventListenerRow*>(
        memAlloc(sizeof(EventListenerRow) * kEventListenerCapacity));
    // If the row array cannot be allocated, the registry is still returned with capacity 0, so
    // every later add is refused instead of writing through a null array.
    registry->capacity = registry->rows ? kEventListenerCapacity : 0;
    registry->count = 0;
    return registry;
}

void destroyEventListenerRegistry(EventListenerRegistry* registry) {
    if (!registry) return;
    // Clearing the process pointer makes the next eventListenerRegistry call build a fresh
    // registry instead of returning freed memory.
    if (g_registry == registry) g_registry = nullptr;
    memFree(registry->rows);
    memFree(registry);
}

EventListenerRegistry* eventListenerRegistry() {
    if (!g_registry) g_registry = createEventListenerRegistry();
    return g_registry;
}

void setEventListenerRegistry(EventListenerRegistry* registry) { g_registry = registry; }

bool addEventListener(EventListenerRegistry* registry, EventListenerCallback callback,
                      void* argument, uint32_t mask) {
    if (!registry) return false;
    bool room = registry->count < registry->capacity;
    KOT_ASSERT_TEXT(room, "count < capacity");
    if (!room) return false;
    registry->rows[registry->count++] = {callback, argument, mask};
    return true;
}

bool removeEventListener(EventListenerRegistry* registry, EventListenerCallback callback,
                         void* argument, uint32_t mask) {
    if (!registry) return false;
    for (int32_t i = 0; i < registry->count; ++i) {
        const EventListenerRow& row = registry->rows[i];
        if (row.callback != callback || row.argument != argument || row.mask != mask) continue;
        // Shifting the tail down one row keeps the remaining rows in registration order. For
        // example, removing index 1 of 4 moves rows 2 and 3 to indexes 1 and 2.
        std::memmove(registry->rows + i, registry->rows + i + 1,
                     sizeof(EventListenerRow) * size_t(registry->count - i - 1));
        --registry->count;
        return true;
    }
    return false;
}

void fireEventListeners(EventListenerRegistry* registry, uint32_t bit) {
    if (!registry) return;
    for (int32_t i = 0; i < registry->count; ++i) {
        // The row is copied before the call, so a callback that adds or removes rows cannot change
        // the callback or argument in use.
        EventListenerRow row = registry->rows[i];
        if ((row.mask & bit) && row.callback) row.callback(row.argument);
    }
}

void quitListener(void* flag) {
    if (flag) static_cast<std::atomic<uint8_t>*>(flag)->store(0);
}

bool addEventListener(EventListenerCallback callback, void* argument, uint32_t mask) {
    return addEventListener(eventListenerRegistry(), callback, argument, mask);
}

bool removeEventListener(EventListenerCallback callback, void* argument, uint32_t mask) {
    return removeEventListener(eventListenerRegistry(), callback, argument, mask);
}

void fireEventListeners(uint32_t bit) { fireEventListeners(eventListenerRegistry(), bit); }

int32_t eventListenerCount() {
    EventListenerRegistry* registry = eventListenerRegistry();
    return registry ? registry->count : 0;
}
