/*
 * Keeps a fixed table of up to 64 listener rows in insertion order. Adding appends a row, removing
 * shifts the later rows down one place, and firing calls in order each row whose mask shares a bit
 * with the fired bit. Duplicate rows are allowed, and each one is called and removed separately.
 */
#include "port/interim/event_listeners.h"

namespace {

struct Row {
    EventListenerCallback callback;
    void* argument;
    uint32_t mask;
};
constexpr int kCapacity = 64;
Row g_rows[kCapacity];
int g_count = 0;

} // namespace

bool addEventListener(EventListenerCallback callback, void* argument, uint32_t mask) {
    if (g_count >= kCapacity) return false;
    g_rows[g_count++] = {callback, argument, mask};
    return true;
}

void removeEventListener(EventListenerCallback callback, void* argument, uint32_t mask) {
    for (int i = 0; i < g_count; ++i) {
        if (g_rows[i].callback == callback && g_rows[i].argument == argument &&
            g_rows[i].mask == mask) {
            for (int j = i + 1; j < g_count; ++j) g_rows[j - 1] = g_rows[j];
            --g_count;
            return;
        }
    }
}

void fireEventListeners(uint32_t bit) {
    for (int i = 0; i < g_count; ++i)
        if (g_rows[i].mask & bit) g_rows[i].callback(g_rows[i].argument);
}

int eventListenerCount() { return g_count; }
