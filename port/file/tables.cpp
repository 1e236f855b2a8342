/*
 * Keeps a stack of free 16-bit indices beside an array of slot pointers, both taken from memAlloc
 * and released together, and looks option records up by name.
 */
#include "port/file/tables.h"

#include "port/mem/heap.h"

#include <cstring>

namespace KOT {

bool initIndexFreeList(IndexFreeList* list, int32_t n) {
    if (!list) return false;
    std::memset(list, 0, sizeof *list);
    if (n < 1 || n > 0x10000) return false;
    // Index 0 is never handed out, so the stack holds n - 1 entries: n = 4 gives the stack 1, 2,
    // 3, and takeFreeIndex yields 3 first.
    const int32_t capacity = n - 1;
    auto* stack =
        static_cast<uint16_t*>(memAlloc(sizeof(uint16_t) * size_t(capacity ? capacity : 1)));
    auto* slots = static_cast<void**>(memAlloc(sizeof(void*) * size_t(n)));
    if (!stack || !slots) {
        memFree(stack);
        memFree(slots);
        return false;
    }
    for (int32_t i = 0; i < capacity; ++i)
        stack[i] = uint16_t(i + 1);
    list->count = capacity;
    list->capacity = capacity;
    list->stack = stack;
    list->slotCount = n;
    list->slots = slots; // zero-filled: every slot null
    return true;
}

void releaseIndexFreeList(IndexFreeList* list) {
    if (!list) return;
    memFree(list->stack);
    memFree(list->slots);
    std::memset(list, 0, sizeof *list);
}

int32_t takeFreeIndex(IndexFreeList* list) {
    if (!list || list->count <= 0) return -1;
    return list->stack[--list->count];
}

bool returnFreeIndex(IndexFreeList* list, uint16_t index) {
    if (!list || list->count >= list->capacity) return false;
    list->stack[list->count++] = index;
    return true;
}

const OptionRecord* findOption(const OptionTable* table, const char* name) {
    if (!table || !name || !table->records) return nullptr;
    for (int32_t i = 0; i < table->count; ++i)
        if (std::strncmp(table->records[i].name, name, sizeof table->records[i].name) == 0 &&
            std::strlen(name) < sizeof table->records[i].name)
            return &table->records[i];
    return nullptr;
}

} // namespace KOT
