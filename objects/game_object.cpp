/*
 * Implements the GameObject base. Construction counts the object, sets default collision and draw
 * sizes, binds the asset table, links the object into the grid and registers it under each
 * callName parameter. Destruction unregisters those names and drops every list membership before
 * lowering the count. The virtual hooks do nothing by default. findParam and getIntParam read the
 * key=value creation parameters.
 */
#include "objects/game_object.h"

#include "engine/lumps/lump_manager.h"
#include "objects/name_table.h"
#include "objects/object_grid.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Matches a key only when it is followed directly by '=', so "hp" does not match "hpMax=5". For
// example, with {"callName=a", "callName=b"} and n = 1, the result is "b". Null params give null.
const char* findParam(ObjectParams params, const char* key, int n) {
    if (!params) return nullptr;
    const size_t len = std::strlen(key);
    for (ObjectParams p = params; *p; ++p) {
        if (std::strncmp(*p, key, len) == 0 && (*p)[len] == '=') {
            if (n == 0) return *p + len + 1;
            --n;
        }
    }
    return nullptr;
}

int32_t liveGameObjects = 0;

GameObject::GameObject(const Vec3* pos, AssetTable* table, ObjectParams objectParams) {
    ++liveGameObjects;
    references = schedule = gridLink = nullptr;
    radius = 24.0f;
    height = 72.0f;
    drawRadius = 25;
    drawHeight = 73;
    flags = 0;
    position = *pos;
    bindResources(table);
    linkIntoGrid(this);
    params = objectParams;
    // A single object may carry several callName entries; each one is registered.
    for (int n = 0;; ++n) {
        const char* name = findParam(params, "callName", n);
        if (!name) break;
        registerName(name, this);
    }
}

GameObject::~GameObject() {
    for (int n = 0;; ++n) {
        const char* name = findParam(params, "callName", n);
        if (!name) break;
        unregisterName(name, this);
    }
    // Leaves the grid cell, the update list, and the KillList entry and ObjectRefs held in
    // references.
    unlinkAll(&gridLink);
    unlinkAll(&schedule);
    unlinkAll(&references);
    --liveGameObjects;
}

void GameObject::takeDamage(int, GameObject*, uint32_t) {}
void GameObject::trigger(int) {}
void GameObject::update() {}
void GameObject::draw() {}
void GameObject::hitWall(const Vec3*) {}
void GameObject::touch(GameObject*) {}
void GameObject::bumped(GameObject**) {}
void GameObject::pathResult(int) {}
void GameObject::notify(int, float, const Vec3*, GameObject*) {}
int GameObject::restoreState(const void*, size_t) { return 0; }
void GameObject::beforeSave() {}
int GameObject::saveState(void*) { return 0; }
int GameObject::interactPrompt(uint16_t*, int) { return 0; }
void GameObject::interact(int) {}
const char* GameObject::className() const { return "GameObject"; }
void GameObject::setBurnTime(float) {}
void GameObject::holdForScene() {}
void GameObject::releaseFromScene() {}

void holdCreatureForScene(GameObject* object) {
    if (object) object->holdForScene();
}
void releaseCreatureFromScene(GameObject* object) {
    if (object) object->releaseFromScene();
}

void GameObject::bindResources(AssetTable* table) {
    assets = table;
    // A null table, or one whose row 0 has no lump name, is only stored.
    if (!table || !table[0].name) return;
    const int64_t generation = lumpGeneration;
    // Rows already resolved for the current lump generation are not looked up again.
    if (table[0].generation == generation) return;
    // Rows are resolved from row 1 up to the row with a null name, all from the lump named in row
    // 0.
    for (AssetTableRow* row = table + 1; row->name; ++row)
        row->data = requireLumpEntry(table[0].name, row->name);
    table[0].generation = generation;
}

int GameObject::getIntParam(const char* key) const {
    const char* text = findParam(params, key, 0);
    if (!text) return 0;
    // Level data may hold any number: read it wide and clamp rather than overflow.
    long long value = std::strtoll(text, nullptr, 10);
    // For example, "99999999999" yields INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}
