/*
 * Expands the catalogue rows four times under different macro definitions. The first pass defines
 * each float at its compiled value, the second fills the group volume array, the third builds the
 * built-in default table and the fourth builds the registration list. A static initialiser then
 * registers every row in list order.
 */
#include "engine/tweekvalues/tweak_catalogue.h"

namespace tweak {
#define KRUX_TWEAK(name, kind, compiled, builtIn) float name = static_cast<float>(compiled);
// Group volume rows get no variable of their own; their values live in groupVolumeTweaks.
#define KRUX_GROUP_VOLUME_TWEAK(name, group, compiled, builtIn)
#include "engine/tweekvalues/tweak_catalogue.def"
#undef KRUX_TWEAK
#undef KRUX_GROUP_VOLUME_TWEAK
} // namespace tweak

float groupVolumeTweaks[kGroupVolumeTweakCount] = {
#define KRUX_TWEAK(name, kind, compiled, builtIn)
#define KRUX_GROUP_VOLUME_TWEAK(name, group, compiled, builtIn) static_cast<float>(compiled),
#include "engine/tweekvalues/tweak_catalogue.def"
#undef KRUX_TWEAK
#undef KRUX_GROUP_VOLUME_TWEAK
};

// The null terminator row makes the table one longer than the row count.
const TweakDefault builtInTweakDefaults[kTweakCatalogueRows + 1] = {
#define KRUX_TWEAK(name, kind, compiled, builtIn) {#name, static_cast<float>(builtIn)},
#define KRUX_GROUP_VOLUME_TWEAK(name, group, compiled, builtIn) {#name, static_cast<float>(builtIn)},
#include "engine/tweekvalues/tweak_catalogue.def"
#undef KRUX_TWEAK
#undef KRUX_GROUP_VOLUME_TWEAK
    {nullptr, 0.0f},
};

namespace {

struct Registration {
    const char* name;
    int32_t kind;
    float* value;
    float compiled;
};

constexpr int32_t Real = kTweakReal;
constexpr int32_t Whole = kTweakWhole;
constexpr int32_t OnOff = kTweakOnOff;

// Group volume rows register as whole numbers that point into groupVolumeTweaks at their group
// index.
const Registration kRegistrations[] = {
#define KRUX_TWEAK(name, kind, compiled, builtIn) \
    {#name, kind, &tweak::name, static_cast<float>(compiled)},
#define KRUX_GROUP_VOLUME_TWEAK(name, group, compiled, builtIn) \
    {#name, Whole, &groupVolumeTweaks[group], static_cast<float>(compiled)},
#include "engine/tweekvalues/tweak_catalogue.def"
#undef KRUX_TWEAK
#undef KRUX_GROUP_VOLUME_TWEAK
};
// The build fails if the .def rows and kTweakCatalogueRows disagree.
static_assert(sizeof kRegistrations / sizeof kRegistrations[0] == kTweakCatalogueRows);

// Static initialisation: one registration per row, before the main routine.
bool registerCatalogue() {
    for (const Registration& r : kRegistrations) registerTweak(r.name, r.kind, r.value, r.compiled);
    return true;
}
// The flag exists only to make registerCatalogue run during dynamic initialisation. Its order
// relative to other translation units' initialisers is unspecified, but the registry array is zero
// before any of them run.
const bool g_registered = registerCatalogue();

} // namespace
