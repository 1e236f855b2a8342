// Script sound, music, light and particle commands: a sound or a sound-event clip from any
// lump, the gauntlet music, a timed point light and the three script particle emitters.
#include "audio/sound_effects.h"
#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "audio/stream_calls.h"
#include "engine/lumps/lump_manager.h"
#include "objects/game_object.h"
#include "objects/name_table.h"
#include "props/light_effect.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "script/native_commands.h"
#include "script/script_strings.h"

namespace {

constexpr const char* kGauntletMusic = "mx_ba_gauntlet_l.vag";
// The gauntlet music's clip flags (the music flag 0x20 among them).
constexpr int32_t kGauntletMusicFlags = 35;
// Below this music option the music stays off.
constexpr float kMusicOptionFloor = 0.05f;

// The item of the lump, the lump made resident first; null when either is missing.
const uint8_t* residentItem(ScriptRuntime* record, int32_t lumpAddress, int32_t itemAddress) {
    char lump[kScriptStringBuffer], item[kScriptStringBuffer];
    readScriptString(record, lumpAddress, lump);
    readScriptString(record, itemAddress, item);
    if (!lump[0] || !item[0]) return nullptr;
    return requireLumpEntry(lump, item);
}

// Script emitter 0 to 2; -1 also selects emitter 0 where a command allows it.
EmitterDef* scriptEmitter(int32_t index, bool minusOneIsZero) {
    if (minusOneIsZero && index == -1) index = 0;
    return index >= 0 && index < 3 ? scriptEmitters[index] : nullptr;
}

} // namespace

int32_t nativeSound(ScriptRuntime* record, const int32_t* params) {
    if (const uint8_t* sample = residentItem(record, params[1], params[2]))
        playSound2D(sample, 1.0f, 1.0f);
    return 0;
}

int32_t nativeSoundSequence(ScriptRuntime* record, const int32_t* params) {
    const uint8_t* clip = residentItem(record, params[1], params[2]);
    if (!clip) return 0;
    const int32_t handle = playEffectOnObject(clip, nullptr, 1.0f);
    // The slot's flag for effects that go on while the game is paused.
    const int32_t slot = handle & 0xFF;
    if (handle != -1 && (handle & kEffectHandleBit) && slot < kEffectSlotCount)
        effectSlots[slot].keepsPlayingWhilePaused = 1;
    return 0;
}

int32_t nativeStartMusic(ScriptRuntime*, const int32_t*) {
    if (musicVolume < kMusicOptionFloor) return 0;
    // The music channel's factor (music option x duck x tweak) is applied, then the clip of
    // the level's index is queued on the music channel.
    streamCalls->applyMusicVolume();
    const int32_t clip = findClipExact(streamCalls->dialogIndex(), kGauntletMusic);
    if (clip >= 0) streamCalls->queueIndexedClip(2, clip, kGauntletMusicFlags);
    return 0;
}

int32_t nativeLightEffect(ScriptRuntime* record, const int32_t* params) {
    int32_t cells[3];
    if (!readScriptCells(record, params[1], cells, 3)) return 0;
    const Vec3 at{float(cells[0]), float(cells[1]), float(cells[2])};
    auto f = [&](int k) { return float(params[k]); };
    createPooledObject<LightEffect>(&at, f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10), f(11),
                                    f(12), 0.0f, f(2) * 0.01f);
    return 0;
}

int32_t nativeSetParticle(ScriptRuntime*, const int32_t* params) {
    EmitterDef* def = scriptEmitter(params[1], false);
    // The texture group indexes the page lists: outside 0-9 the command does nothing.
    const int32_t textureGroup = params[15];
    if (!def || textureGroup < 0 || textureGroup >= kParticleTextureGroups) return 0;
    setEmitterDef(def, params[2], params[3], params[4], params[5], params[6], params[7],
                  params[8], params[9], float(params[10]), float(params[11]), float(params[12]),
                  params[13], params[14], textureGroup, nullptr);
    refreshEmitterSlot(def);
    return 0;
}

int32_t nativeAddParticleOnObject(ScriptRuntime* record, const int32_t* params) {
    EmitterDef* def = scriptEmitter(params[1], true);
    if (!def) return 0;
    char name[kScriptStringBuffer];
    readScriptString(record, params[2], name);
    GameObject* object = nullptr;
    if (findObjectsByName(name, &object, 1) < 1 || !object) return 0;
    const Vec3 at{object->position.x + float(params[3]), object->position.y + float(params[4]),
                  object->position.z + float(params[5])};
    emitParticle(def, at, Vec3{float(params[6]), float(params[7]), float(params[8])}, 0.0f);
    return 0;
}
