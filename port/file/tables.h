#pragma once
// Two small tables of the graphics device: a free list of 16-bit indices with a slot array,
// and a named option table.
#include <cstdint>

namespace KOT {

struct IndexFreeList {
    int32_t count;     // free indices on the stack
    int32_t capacity;  // n - 1
    uint16_t* stack;   // n - 1 entries
    int32_t slotCount; // n
    void** slots;      // n pointers
};

// Stack 1, 2, ..., n - 1 (index 0 is never free) and n null slots. n must be 1..65536;
// false (list zeroed) otherwise or when memory runs out.
bool initIndexFreeList(IndexFreeList* list, int32_t n);
void releaseIndexFreeList(IndexFreeList* list);
// Pops the top index, -1 when the stack is empty.
int32_t takeFreeIndex(IndexFreeList* list);
// Pushes an index back (last returned, first reused); false when it does not fit.
bool returnFreeIndex(IndexFreeList* list, uint16_t index);

struct OptionRecord {
    char name[256];
    int32_t value;
};

struct OptionTable {
    int32_t count;
    OptionRecord* records;
};

// The first record whose name equals name exactly, or null (also for a null table or name).
const OptionRecord* findOption(const OptionTable* table, const char* name);

} // namespace KOT
