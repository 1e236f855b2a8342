// The town's people by their level object names.
#include "creatures/town_rows.h"

#include "creatures/town_guard.h"
#include "creatures/townsfolk.h"
#include "objects/object_factory.h"

namespace {

template <class T>
GameObject* make(const Vec3& position, int16_t heading, ObjectParams params) {
    return createPooledObject<T>(&position, heading, params);
}

} // namespace

void registerTownRows(ObjectClassRegistry& registry) {
    registry.add("TownFemale1", make<TownFemale1>);
    registry.add("TownFemale2", make<TownFemale2>);
    registry.add("TownMale1", make<TownMale1>);
    registry.add("TownDwarf", make<TownDwarf>);
    registry.add("Guard", make<Guard>);
}
