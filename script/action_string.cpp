/*
 * Runs one action string. The text is cut to a command buffer, and whatever follows its first
 * colon is stored as the deferred action for runDeferredAction. Leading '!' characters toggle
 * negation, and the next character picks the form: set or read a game variable, trigger objects by
 * name, name the next level, start a cut scene or show a help message. Any other text calls the
 * script's public function of that name, prefixed "not" when negated. Only the read form and the
 * public call return a value; the other forms return -1.
 */
#include "script/action_string.h"

#include "engine/lumps/lump_manager.h"
#include "play/play_state.h"
#include "script/action_trigger.h"
#include "script/game_vars.h"
#include "script/script_image.h"
#include "script/script_threads.h"

#include <cstdio>
#include <cstring>

char deferredAction[kDeferredActionBytes] = {};
ScriptGameHooks scriptGameHooks;

namespace {

CutSceneStartHook cutSceneStartHook = nullptr;

// Copies at most size - 1 characters and a terminator.
void copyCut(char* out, size_t size, const char* in) {
    size_t n = std::strlen(in);
    // size must be at least 1, or size - 1 wraps.
    if (n > size - 1) n = size - 1;
    std::memcpy(out, in, n);
    out[n] = 0;
}

// The help-key swap: with mouse input these texts name the keyboard versions.
const char* swappedHelpKey(const char* key) {
    static const char* const kSwap[][2] = {
        {"Tut2", "Tut2-D"}, {"Tut4", "Tut4-D"}, {"Tut6d", "Tut6d-D"}};
    for (const auto& row : kSwap)
        if (std::strcmp(row[0], key) == 0) return row[1];
    return key;
}

void showHelpMessage(const char* argument) {
    const char* comma = std::strchr(argument, ',');
    // Without a comma nothing is shown.
    if (!comma) return;
    char title[kActionBufferBytes];
    // The argument lies inside a command buffer of the same size, so the title before the comma
    // fits with its terminator.
    const size_t titleLength = size_t(comma - argument);
    std::memcpy(title, argument, titleLength);
    title[titleLength] = 0;
    const char* text = comma + 1;
    if (scriptGameHooks.keyboardMouseActive && scriptGameHooks.keyboardMouseActive())
        text = swappedHelpKey(text);
    if (scriptGameHooks.showHudMessage) scriptGameHooks.showHudMessage(title, text);
}

void startCutScene(const char* name) {
    char lump[kLevelNameBytes + 8];
    std::snprintf(lump, sizeof lump, "%s.lmp", currentLevelName);
    char item[kActionBufferBytes + 8];
    std::snprintf(item, sizeof item, "%s.cut", name);
    uint8_t* directory = requireLump(lump);
    if (!directory) return;
    const LumpEntry entry = findLumpEntry(directory, item);
    if (!entry) return;
    // The cut scene is looked up in the current level's lump first; with no player-count hook or
    // no living players it does not start.
    if (!scriptGameHooks.livingPlayers || scriptGameHooks.livingPlayers() == 0) return;
    // A negative entry size is passed as 0.
    if (cutSceneStartHook) cutSceneStartHook(entry.data(), size_t(entry.size() > 0 ? entry.size() : 0));
}

// Binary search of the public table by unsigned bytes; -1 when absent.
int32_t findPublic(const ScriptImage& img, const char* name) {
    // The table must be sorted in strcmp order, which compares bytes as unsigned characters.
    int32_t lo = 0, hi = img.numPublics - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int c = std::strcmp(scriptStubName(img, img.publics, mid), name);
        if (c < 0) lo = mid + 1;
        else if (c > 0) hi = mid - 1;
        else return mid;
    }
    return -1;
}

int32_t callPublic(ScriptRuntime* script, const char* command, bool negated, int32_t argCount,
                   const int32_t* args) {
    if (!script) return -1;
    ScriptImage img;
    // A record whose image was refused has no trusted table to search.
    if (!scriptImageOf(script, &img)) return -1;
    char name[kActionBufferBytes + 3];
    // "!open" calls the public "notopen", and the arguments pass on unchanged.
    std::snprintf(name, sizeof name, "%s%s", negated ? "not" : "", command);
    const int32_t index = findPublic(img, name);
    if (index < 0) return -1;
    int32_t result = 0;
    scriptExec(script, &result, index, argCount, args);
    return result;
}

} // namespace

CutSceneStartHook setCutSceneStartHook(CutSceneStartHook hook) {
    CutSceneStartHook previous = cutSceneStartHook;
    cutSceneStartHook = hook;
    return previous;
}

int32_t runActionString(ScriptRuntime* script, const char* text, int32_t argCount,
                        const int32_t* args) {
    if (!text) return -1;
    char command[kActionBufferBytes];
    copyCut(command, sizeof command, text);
    if (char* colon = std::strchr(command, ':')) {
        // Only the first colon splits; any earlier deferred action is overwritten.
        copyCut(deferredAction, sizeof deferredAction, colon + 1);
        *colon = 0;
    }
    bool negated = false;
    const char* p = command;
    // Each '!' flips the flag, so "!!#x" sets x to 1.
    while (*p == '!') {
        negated = !negated;
        ++p;
    }
    // The form character is skipped for the name; an empty command leaves the name on its
    // terminator.
    const char* name = p + (*p ? 1 : 0);
    switch (*p) {
    case '#':
        setGameVar(name, negated ? 0 : 1);
        return -1;
    case '@': {
        const int32_t v = getGameVar(name);
        // Negated, the read gives 1 for zero and 0 otherwise: "!@v" with v = 3 gives 0.
        return negated ? (v == 0 ? 1 : 0) : v;
    }
    case '*':
        triggerObjectsByName(name, negated ? 0 : 1);
        return -1;
    case '+':
        // A name that does not fit the level name buffer is ignored.
        if (std::strlen(name) < sizeof nextLevelName) std::strcpy(nextLevelName, name);
        return -1;
    case '=':
        startCutScene(name);
        return -1;
    case '%':
        showHelpMessage(name);
        return -1;
    default:
        // The whole text after the '!' characters is the function name, its first character
        // included.
        return callPublic(script, p, negated, argCount, args);
    }
}

void runDeferredAction() {
    if (deferredAction[0] == 0) return;
    char action[kDeferredActionBytes];
    std::memcpy(action, deferredAction, sizeof action);
    // Cleared before the run, so whatever the run stores in deferredAction survives it.
    deferredAction[0] = 0;
    runActionNow(action);
}
