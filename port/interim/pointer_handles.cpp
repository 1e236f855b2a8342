/*
 * Handles are 1-based indexes into one process-wide table of pointer and reference count, with 0
 * meaning no pointer. Registering a pointer already present raises its count and reuses its index;
 * otherwise the first emptied entry or a new one is taken, so a handle number can later name
 * another pointer. The table is heap-allocated and never freed, so it outlives static destruction.
 */
#include "port/interim/pointer_handles.h"

#include <cstddef>
#include <vector>

namespace {

struct Entry {
    const void* pointer;
    uint32_t count;
};

std::vector<Entry>& entries() {
    static std::vector<Entry>* e = new std::vector<Entry>();
    return *e;
}

} // namespace

void registerPointerHandle(PointerHandle& field, const void* pointer) {
    if (field) erasePointerHandle(field);
    if (!pointer) return;
    auto& e = entries();
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i].pointer == pointer) {
            ++e[i].count;
            field = PointerHandle(i + 1);
            return;
        }
    for (size_t i = 0; i < e.size(); ++i)
        if (!e[i].pointer) {
            e[i] = {pointer, 1};
            field = PointerHandle(i + 1);
            return;
        }
    e.push_back({pointer, 1});
    field = PointerHandle(e.size());
}

void* erasePointerHandle(PointerHandle& field) {
    void* p = resolveHandle(field);
    if (p) {
        Entry& e = entries()[field - 1];
        if (--e.count == 0) e.pointer = nullptr;
    }
    field = 0;
    return p;
}

void* resolveHandle(PointerHandle handle) {
    auto& e = entries();
    // Example: with three entries, handle 3 reads entry 2 and handle 4 gives null.
    if (handle == 0 || handle > e.size()) return nullptr;
    return const_cast<void*>(e[handle - 1].pointer);
}
