// The level classes of the prop family: bare props and crates restored from saved state,
// parameter props, placed gold, items lying in the level and the two crate sizes.
#include "objects/object_factory.h"
#include "objects/object_pool.h"
#include "props/gold.h"
#include "props/item_prop.h"
#include "props/prop.h"
#include "props/prop_rows.h"
#include "props/push_physics_prop.h"
#include "props/user_param_prop.h"

#include <new>

namespace {

// Each maker has the factory signature and ignores ObjectParams where its class takes none; the
// bare Prop gets its state from restoreState.
GameObject* makeProp(const Vec3& position, int16_t heading, ObjectParams) {
    return createPooledObject<Prop>(&position, heading);
}
GameObject* makeUserParamProp(const Vec3& position, int16_t heading, ObjectParams params) {
    return createPooledObject<UserParamProp>(&position, heading, params);
}
GameObject* makeItemProp(const Vec3& position, int16_t heading, ObjectParams params) {
    // ItemProp takes its block size from itemPropBlockSize rather than from its type and is
    // constructed in place; a failed allocation yields nullptr.
    void* block = allocPooledObject(itemPropBlockSize());
    return block ? new (block) ItemProp(&position, heading, params) : nullptr;
}
// Gold is placed without a heading.
GameObject* makeGold(const Vec3& position, int16_t, ObjectParams params) {
    return createPooledObject<Gold>(&position, params);
}
GameObject* makeLargeCrate(const Vec3& position, int16_t heading, ObjectParams) {
    // The lump argument is passed, but the constructor always loads from mtlcrate.lmp; 24 and 15
    // are half sizes, so the large crate is 48 high with radius 28.8.
    return createPooledObject<PushPhysicsProp>(&position, heading, "mtlcrate.lmp",
                                               "metalcrate_large_push.vif",
                                               "metalcrate_large_push.tex", 24.0f);
}
GameObject* makeSmallCrate(const Vec3& position, int16_t heading, ObjectParams) {
    return createPooledObject<PushPhysicsProp>(&position, heading, "mtlcrate.lmp",
                                               "metalcrate_small_push.vif",
                                               "metalcrate_small_push.tex", 15.0f);
}
GameObject* makeBareCrate(const Vec3& position, int16_t, ObjectParams) {
    // A crate with no size or assets; its saved state supplies them.
    return createPooledObject<PushPhysicsProp>(&position);
}

} // namespace

// The strings are the level class names the factory looks up, each mapped to one maker.
void registerPropRows(ObjectClassRegistry& registry) {
    registry.add("Prop", makeProp);
    registry.add("UserParamProp", makeUserParamProp);
    registry.add("Gold", makeGold);
    registry.add("ItemProp", makeItemProp);
    registry.add("MetalCrateLrg", makeLargeCrate);
    registry.add("MetalCrateSml", makeSmallCrate);
    registry.add("PushPhysicsProp", makeBareCrate);
}
