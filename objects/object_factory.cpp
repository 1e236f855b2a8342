#include "objects/object_factory.h"

#include "kot/system/assert.h"

#include <cstdio>
#include <cstring>

ObjectFactoryHooks objectFactoryHooks = {};

bool ObjectClassRegistry::add(const char* name, ObjectConstructor construct) {
    if (!name || !construct || find(name)) {
        KOT_ASSERT_TEXT(false, "object class row registered twice");
        return false;
    }
    rows_.push_back({name, construct});
    return true;
}

ObjectConstructor ObjectClassRegistry::find(const char* name) const {
    if (!name) return nullptr;
    for (const ObjectClassRow& row : rows_)
        if (std::strcmp(row.name, name) == 0) return row.construct;
    return nullptr;
}

ObjectClassRegistry& levelObjectClasses() {
    static ObjectClassRegistry* registry = nullptr;
    if (registry) return *registry;
    if (!objectFactoryHooks.registerRows) {
        // Built now, the registry would hold no class for the rest of the run: refuse, say
        // why, and build it on the first call after the hook is in.
        std::fprintf(stderr, "krux: object classes asked for before their hook is installed "
                             "(objectFactoryHooks.registerRows, installObjectHooks): none made\n");
        static ObjectClassRegistry none;
        none = ObjectClassRegistry{};
        return none;
    }
    registry = new ObjectClassRegistry;
    objectFactoryHooks.registerRows(*registry);
    return *registry;
}

const char* factoryClassName(const char* name) {
    if (!name) return nullptr;
    // Kept on purpose: the prefix is searched anywhere, yet always the first six characters go.
    if (std::strstr(name, "class ")) return name + 6;
    return name;
}

GameObject* createObjectByClass(const ObjectClassRegistry& registry, const char* name,
                                const Vec3& position, int16_t heading, ObjectParams params) {
    name = factoryClassName(name);
    if (!name) return nullptr;
    if (std::strcmp(name, "Zap") == 0) {
        if (objectFactoryHooks.addZapPoint) objectFactoryHooks.addZapPoint(position);
        return nullptr;
    }
    const ObjectConstructor construct = registry.find(name);
    if (!construct) return nullptr;
    const Vec3 copy = position;
    return construct(copy, heading, params);
}

GameObject* createObjectByClass(const char* name, const Vec3& position, int16_t heading,
                                ObjectParams params) {
    return createObjectByClass(levelObjectClasses(), name, position, heading, params);
}
