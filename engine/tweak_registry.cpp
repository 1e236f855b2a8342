/*
 * Holds tweak rows in a fixed array, filled in registration order. findTweak scans linearly and
 * returns the first row with a name, so an earlier row shadows a later duplicate.
 * applyTweakDefaults writes each table value through its row's variable pointer and skips names
 * with no row or no variable.
 */
#include "engine/tweak_registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

TweakValue tweakRegistry[kTweakCapacity];
int32_t tweakCount = 0;

namespace {

bool appendRow(const TweakValue& row) {
    // Any count that is not a valid index below 1024 refuses the row instead of writing into the
    // array.
    if (tweakCount < 0 || tweakCount >= kTweakCapacity) {
        std::fprintf(stderr, "krux: tweak registry full (%d rows): \"%s\" not registered\n",
                     kTweakCapacity, row.name ? row.name : "");
        return false;
    }
    tweakRegistry[tweakCount++] = row;
    return true;
}

} // namespace

bool registerTweak(const char* name, int32_t kind, float* value, float compiledDefault) {
    return appendRow(TweakValue{name, kind, value, nullptr, compiledDefault});
}

TweakValue* findTweak(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < tweakCount && i < kTweakCapacity; ++i)
        if (tweakRegistry[i].name && std::strcmp(tweakRegistry[i].name, name) == 0)
            return &tweakRegistry[i];
    return nullptr;
}

void applyTweakDefaults(const TweakDefault* table) {
    for (const TweakDefault* row = table; row && row->name; ++row) {
        TweakValue* tweak = findTweak(row->name);
        // Game-variable rows have no float variable and are skipped here.
        if (!tweak || !tweak->value) continue;
        *tweak->value = row->value;
        tweak->defaultValue = row->value;
    }
}

bool addGameVarTweak(const char* variableName, int32_t* value) {
    if (!variableName) return false;
    // 10 bytes for the prefix and 1 for the terminator. For example, "jump" needs 4 + 11 = 15
    // bytes for "gamestate_jump".
    size_t length = std::strlen(variableName) + 11;
    // Lives as long as the registry: never freed.
    char* name = static_cast<char*>(std::malloc(length));
    if (!name) return false;
    std::snprintf(name, length, "gamestate_%s", variableName);
    if (appendRow(TweakValue{name, kTweakWhole, nullptr, value, 0.0f})) return true;
    // The name is freed only when the row was refused; otherwise the row keeps it.
    std::free(name);
    return false;
}
