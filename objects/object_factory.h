#pragma once
// The level object factory: turns a class name from level data, saved state or a cut scene
// into a live object. Each row binds one exact, case-sensitive name to a constructor call
// with that name's constant arguments; "Zap" is the one name that makes no object.
#include "engine/math/vector.h"
#include "objects/game_object.h"

#include <cstdint>
#include <vector>

// Builds the row's class from the object pools (null when no pool has room); the row's
// constant arguments are bound inside the function.
using ObjectConstructor = GameObject* (*)(const Vec3& position, int16_t heading,
                                          ObjectParams params);

struct ObjectClassRow {
    const char* name;  // static text
    ObjectConstructor construct;
};

class ObjectClassRegistry {
public:
    // Adds a row; a second row under a taken name is refused (reported) and false returned.
    bool add(const char* name, ObjectConstructor construct);
    // The constructor registered under exactly this name, or null.
    ObjectConstructor find(const char* name) const;
    const std::vector<ObjectClassRow>& rows() const { return rows_; }

private:
    std::vector<ObjectClassRow> rows_;
};

// Calls from the factory up into the game's class families, installed at start-up
// (installObjectHooks); null members do nothing.
struct ObjectFactoryHooks {
    // Adds the game's rows to its registry (once, on first use after it is installed).
    void (*registerRows)(ObjectClassRegistry& registry);
    // "Zap": the position becomes a lightning target.
    void (*addZapPoint)(const Vec3& position);
};
extern ObjectFactoryHooks objectFactoryHooks;

// The game's registry: every row the level data may name, registered on first use. Asked
// for before objectFactoryHooks.registerRows is installed, it refuses: the cause goes to
// stderr, an empty registry is returned and the rows are registered on a later call.
ObjectClassRegistry& levelObjectClasses();

// The name after the "class " rule: a name holding "class " anywhere loses its first six
// characters. Null stays null.
const char* factoryClassName(const char* name);

// Makes the named object at the position, or returns null: for a null name, "Zap" (the
// position becomes a lightning target), a name without a row, or full pools. The parameter
// list is kept by the object, not copied.
GameObject* createObjectByClass(const ObjectClassRegistry& registry, const char* name,
                                const Vec3& position, int16_t heading, ObjectParams params);
GameObject* createObjectByClass(const char* name, const Vec3& position, int16_t heading,
                                ObjectParams params);
