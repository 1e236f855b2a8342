#pragma once
// Takes the free blocks of the object pools, so that code that makes objects meets full
// pools; `leave` blocks of each pool stay free. The blocks go back when it ends.
#include "objects/object_pool.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport {

class PoolFiller {
public:
    explicit PoolFiller(int leave = 0) {
        for (int p = 0; p < kObjectPoolCount; ++p)
            for (int n = freeBlockCount(p) - leave; n > 0; --n) {
                void* block = allocPooledObject(objectPools[p].blockSize);
                if (!block) break;
                taken_.push_back(block);
            }
    }
    // Every pool full but for one block for each object of these sizes made in this order
    // (the first pool whose blocks fit it).
    static PoolFiller roomFor(std::initializer_list<size_t> sizes) {
        PoolFiller f(0);
        for (size_t size : sizes)
            for (int p = 0; p < kObjectPoolCount; ++p) {
                if (size_t(objectPools[p].blockSize) < size) continue;
                for (auto it = f.taken_.begin(); it != f.taken_.end(); ++it)
                    if (poolOfBlock(*it) == p) {
                        freePooledObject(*it);
                        f.taken_.erase(it);
                        break;
                    }
                break;
            }
        return f;
    }
    ~PoolFiller() {
        for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) freePooledObject(*it);
    }
    PoolFiller(const PoolFiller&) = delete;
    PoolFiller& operator=(const PoolFiller&) = delete;
    PoolFiller(PoolFiller&& other) noexcept : taken_(std::move(other.taken_)) { other.taken_.clear(); }

private:
    static int poolOfBlock(void* block) {
        for (int p = 0; p < kObjectPoolCount; ++p) {
            const auto* base = static_cast<const uint8_t*>(objectPools[p].base);
            const auto* at = static_cast<const uint8_t*>(block);
            if (at >= base && at < base + size_t(objectPools[p].blockSize) * size_t(objectPools[p].blockCount)) return p;
        }
        return -1;
    }

    std::vector<void*> taken_;
};

} // namespace testsupport
