// Object block calls for the prop tests.
#include "block_access.h"

#include "objects/object_block.h"

void resetObjectBlockState() {
    objectParamPool.nextFree = 0;
    recordBudget = 1 << 20;
}
int saveObjectBlockTo(uint8_t* block, int32_t limit) { return saveObjectBlock(block, limit); }
int loadObjectBlockFrom(uint8_t* block, size_t size) { return loadObjectBlock(block, size); }
