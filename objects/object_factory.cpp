#include "objects/object_factory.h"

#include "kot/system/assert.h"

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
    static ObjectClassRegistry* registry = [] {
        auto* r = new ObjectClassRegistry;
        if (objectFactoryHooks.registerRows) objectFactoryHooks.registerRows(*r);
        return r;
    }();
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
