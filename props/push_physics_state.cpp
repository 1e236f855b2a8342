// The crate's saved state through the object block: names as offsets into the block's string
// area, checked on the way in.
#include "objects/object_block.h"
#include "props/push_physics_prop.h"

int PushPhysicsProp::restoreState(const void* record, size_t size) {
    CrateState state;
    // A refused state (short, or a bad half size) leaves the bare crate as it is.
    if (!readCrateState(static_cast<const uint8_t*>(record), size, &state))
        return kCrateStateSize;
    applyState(state, blockString(state.lumpName), blockString(state.modelName),
               blockString(state.textureName));
    return kCrateStateSize;
}

int PushPhysicsProp::saveState(void* record) {
    CrateState state = currentState();
    state.lumpName = internSaveString(lumpName);
    state.modelName = internSaveString(modelName);
    state.textureName = internSaveString(textureName);
    writeCrateState(static_cast<uint8_t*>(record), state);
    return kCrateStateSize;
}
