#pragma once
// Takes the free blocks of the object pools, so that code that makes objects meets full
// pools; `leave` blocks of each pool stay free. The blocks go back when it ends.
#include "objects/object_pool.h"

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
    ~PoolFiller() {
        for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) freePooledObject(*it);
    }
    PoolFiller(const PoolFiller&) = delete;
    PoolFiller& operator=(const PoolFiller&) = delete;

private:
    std::vector<void*> taken_;
};

} // namespace testsupport
