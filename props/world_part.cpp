// The placed-prop pattern, WorldPart and Switch.
#include "props/world_part.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/prop.h"
#include "script/script_threads.h"
#include "world/collision_queries.h"

#include <cmath>

void writePromptText(uint16_t* text, const char* key) {
    const char16_t* prompt = lookupText(key);
    int i = 0;
    // A null prompt yields an empty string.
    for (; prompt && prompt[i] && i < kInteractPromptUnits - 1; ++i)
        text[i] = uint16_t(prompt[i]);
    text[i] = 0;
}

void playPropCue(GameObject* object, const char* item) {
    playEffectOnObject(requireLumpEntry("fx.lmp", item), object, 1.0f);
}

// When both are set, "offOnly" wins, because it is tested first.
int firedSignal(const GameObject& source, int on) {
    if (source.getIntParam("offOnly")) return 0;
    if (source.getIntParam("onOnly")) return 1;
    return on;
}

bool keyGateOpen(const GameObject& object) {
    const char* key = findParam(object.params, "key");
    if (!key) return true;
    // With no key the gate is open; otherwise the key runs as an action, and a nonzero result
    // opens the gate.
    return runActionNow(key) != 0;
}

GameObject* heroObjectOf(int player) {
    PlayerRecord* record = playerRecordAt(player);
    return record ? record->player : nullptr;
}

int16_t truncToInt16(double value) {
    // Values outside the int32 range give 0; values inside it are truncated and then wrap to 16
    // bits, so 40000.7 becomes 40000 and then −25536.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return 0;
    return static_cast<int16_t>(static_cast<int32_t>(value));
}

void leaveUpdateList(GameObject* object) {
    // Removes the object from every list its schedule is linked into.
    unlinkAll(&object->schedule);
}

WorldPart::WorldPart(const Vec3* at, AssetTable* table, ObjectParams list)
    : GameObject(at, table, list) {
    flags |= kLevelPartFlags;
    // "callName" clears Usable even when kLevelPartFlags has set it.
    if (findParam(params, "callName")) flags &= ~uint32_t(Usable); // signals only
    partIndex = int16_t(claimWorldPart(&position));
    if (partIndex >= 0) {
        setWorldPartIgnored(partIndex, false);
        // The base height is kept so the destructor can put the part back where it was.
        savedFloorHeight = worldPartBaseHeight(partIndex);
    } else {
        // With no part claimed, partIndex stays negative and the destructor skips both the restore
        // and the release.
        deleteLater(); // no geometry to move
    }
}

WorldPart::~WorldPart() {
    if (partIndex >= 0) {
        setWorldPartHeight(partIndex, savedFloorHeight);
        releaseWorldPart(partIndex);
    }
}

Switch::Switch(const Vec3* at, ObjectParams list) : WorldPart(at, nullptr, list) {
    // Sets Usable again after the WorldPart constructor may have cleared it because of "callName".
    flags |= Usable; // usable even with a callName
}

int Switch::interactPrompt(uint16_t* text, int) {
    writePromptText(text, "FlipSwitch");
    return 1;
}

void Switch::interact(int) {
    // Usable is cleared before anything else, so each switch can be flipped only once.
    flags &= ~uint32_t(Usable);
    const Vec3 offset{8.0f, 0.0f, 0.0f};
    // Moves the part 8 units along x before the actions run.
    placeWorldPart(partIndex, &offset, 0);
    runActions(1);
}
