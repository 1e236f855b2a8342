/*
 * Gives the text hooks their defaults, each doing nothing or giving the answer that needs no front
 * end or renderer; resetTextHooks restores them all. kDefaults fills the slots by position, in
 * TextHooks field order.
 */
#include "engine/font/text_hooks.h"

namespace {

void queueNothing(int32_t, int32_t, const char*) {}
void queueNoWideText(int32_t, int32_t, const char16_t*, int32_t) {}
void noColour(uint32_t) {}
void* noSprite(const uint8_t*, int32_t, int32_t, int32_t, int32_t, uint32_t) { return nullptr; }
void keepClip() {}
// Copies at most outUnits - 1 units and always ends with the terminator: "hello" into 4 units
// gives "hel", and a null text gives an empty one.
void copyUnchanged(const char16_t* text, char16_t* out, int32_t outUnits) {
    if (!out || outUnits <= 0) return;
    int32_t n = 0;
    if (text)
        for (; n + 1 < outUnits && text[n]; ++n) out[n] = text[n];
    out[n] = 0;
}

bool controlsExist() { return true; }
bool noKeyPrompts() { return false; }
int32_t noAction(int32_t) { return -1; }
const char* noKeyName(int32_t) { return nullptr; }
bool noPlayRunning() { return false; }

constexpr TextHooks kDefaults{queueNothing,  queueNoWideText, noColour,     noSprite,
                              keepClip,      copyUnchanged,   controlsExist, noKeyPrompts,
                              noAction,      noKeyName,       noPlayRunning};

} // namespace

TextHooks textHooks = kDefaults;

void resetTextHooks() { textHooks = kDefaults; }
