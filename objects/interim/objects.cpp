// Interim: one small pool of 512-byte records, no world to avoid, plain item props.
#include "objects/interim/objects.h"

#include <cstring>
#include <new>

namespace {
constexpr size_t kRecordSize = 512;
constexpr int kRecords = 512;
alignas(16) unsigned char pool[kRecords][kRecordSize];
bool used[kRecords];
} // namespace

void* allocPooledObject(size_t size) {
    if (size > kRecordSize) return nullptr;
    for (int i = 0; i < kRecords; ++i)
        if (!used[i]) {
            used[i] = true;
            std::memset(pool[i], 0, kRecordSize);
            return pool[i];
        }
    return nullptr;
}

void freePooledObject(void* block) {
    for (int i = 0; i < kRecords; ++i)
        if (block == pool[i]) used[i] = false;
}

Vec3 findFreeSpot(const Vec3& start, float, float) { return start; }

ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item) {
    return new (block) ItemProp{position, item};
}
