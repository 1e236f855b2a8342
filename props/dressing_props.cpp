// Force fields, water stairs and point sound sources.
#include "props/dressing_props.h"

#include "audio/sound_effects.h"
#include "audio/sound_registry.h"
#include "audio/sound_system.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "port/input/input_script_seam.h"
#include "props/world_part.h"
#include "render/emitter_defs.h"
#include "render/particles.h"

namespace {

constexpr int kFieldActivationRadius = 480;
constexpr int kStairActivationRadius = 720;
constexpr int kFieldIdleLimit = 30; // undrawn updates before the sparks stop
constexpr float kFieldWidth = 48.0f;
constexpr float kFieldDepth = 36.0f;
constexpr float kSparkRise = 26.7f;

float unitDraw() { return float(gameRandom()) / 65536.0f; }

} // namespace

PointSourceSound::PointSourceSound(const Vec3* at, const uint8_t* clip, const uint8_t* wave, float level)
    : GameObject(at, nullptr, nullptr) {
    item = clip;
    sample = wave;
    volume = level;
    flags |= NotSaved | kMarkerFlags;
    activationRadius = kPointSourceRadius;
    handle = -1;
    scheduleEvery60th();
}

PointSourceSound::~PointSourceSound() {
    if (handle != -1) stopSound(handle);
}

void PointSourceSound::update() {
    const bool now = updateActivation(this, active != 0, activationRadius);
    if (now && !active) {
        if (handle != -1) stopSound(handle);
        handle = item ? playEffectAt(item, &position, volume) : playSound2D(sample, 1.0f, volume);
        repeatSound(handle);
    } else if (!now && active) {
        stopSound(handle);
        // A stopped voice may carry another sound next: the old index must not stop it.
        handle = -1;
    }
    active = now ? 1 : 0;
    if (handle != -1 && item) setEffectVolume(handle, volume);
}

ForceField::ForceField(const Vec3* at, int16_t facing, ObjectParams list) : GameObject(at, nullptr, list) {
    flags = kDeadFlags;
    radius = 48.0f;
    drawRadius = 36;
    heading = facing;
    requireLumpEntry("forcedr.lmp", "door_forcefield.anm"); // loads the lump when missing
    if (getIntParam("startOn")) {
        on = 1;
        trigger(1);
    }
}

ForceField::~ForceField() { dropSound(); }

PointSourceSound* ForceField::sound() const { return static_cast<PointSourceSound*>(soundRef.get()); }

void ForceField::dropSound() {
    GameObject* s = soundRef.get();
    soundRef.clear();
    delete s;
}

void ForceField::trigger(int signal) {
    // A test's milestone: a named field goes up or down (a level closing or opening a way).
    const char* name = findParam(params, "callName");
    if (name && int8_t(signal != 0) != on && inputScriptLoaded())
        reportMilestone("force field \"%s\" %s", name, signal ? "up" : "down");
    on = int8_t(signal != 0);
    if (on) {
        flags &= ~uint32_t(NotSolid);
        dropSound();
        const uint8_t* hum = requireLumpEntry("forcedr.lmp", "door_forcefield.anm");
        // No free block: no hum.
        if (auto* s = createPooledObject<PointSourceSound>(&position, hum, nullptr, 1.0f)) soundRef.set(s);
    } else {
        leaveUpdateList(this);
        active = 0;
        flags |= NotSolid;
        dropSound();
    }
}

void ForceField::draw() {
    idleUpdates = 0;
    if (on && !active) {
        scheduleEveryFrame(this);
        active = 1;
    }
}

void ForceField::update() {
    if (!on) return;
    active = updateActivation(this, active != 0, kFieldActivationRadius) ? 1 : 0;
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    for (int i = 0; i < 2; ++i) {
        const float r1 = float(gameRandom()), r2 = float(gameRandom());
        const uint32_t r3 = gameRandom();
        const float l = (r1 / 65536.0f - 0.5f) * kFieldWidth, o = (r2 / 65536.0f - 0.5f) * kFieldWidth;
        Vec3 p{position.x - kFieldDepth * c - l * s, position.y - kFieldDepth * s + l * c, position.z};
        Vec3 v{-1.3f * (l - o) * s, 1.3f * (l - o) * c, kSparkRise};
        if (r3 & 1) {
            p.z += 72.0f; // from the top, falling
            v.z = -kSparkRise;
        }
        emitParticle(&forceFieldEmitter, p, v, 0.0f);
    }
    if (idleUpdates > kFieldIdleLimit) {
        leaveUpdateList(this);
        active = 0;
    }
    ++idleUpdates;
}

int ForceField::saveState(void* record) {
    static_cast<uint8_t*>(record)[0] = uint8_t(on);
    return kForceFieldStateSize;
}

int ForceField::restoreState(const void* record, size_t size) {
    if (size < size_t(kForceFieldStateSize)) return 0;
    on = static_cast<const uint8_t*>(record)[0] ? 1 : 0; // any non-zero byte is on
    trigger(on);
    return kForceFieldStateSize;
}

WaterStair::WaterStair(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    requireLump("waterst.lmp");
    radius = 240.0f;
    flags |= kMarkerFlags;
    scheduleEvery60th();
    // The stair keeps no reference: the source lives until the level ends.
    createPooledObject<PointSourceSound>(&position, nullptr, findSoundSample("temple1f.vag"), 1.0f);
}

void WaterStair::trigger(int) { on = 1; }

void WaterStair::update() {
    active = updateActivation(this, active != 0, kStairActivationRadius) ? 1 : 0;
    if (!active) return;
    const int n = 157 + 100 * on;
    for (int i = 0; i < n; ++i) {
        Vec3 u, w;
        randomInUnitSphere(u);
        randomInUnitSphere(w);
        const float r = unitDraw();
        const Vec3 p{position.x + 72.3f * u.x, position.y + 72.3f * u.y, position.z};
        const Vec3 v{3.75f * w.x, 3.75f * w.y, 51.58f * r + 59.59f + 60.0f * float(on)};
        emitParticle(&waterStairEmitter, p, v, 0.0f);
    }
}
