// Steam vents.
#include "creatures/steam_vent.h"

#include "audio/sound_system.h"
#include "creatures/dummy_damager.h"
#include "creatures/missile_traps.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "render/emitter_defs.h"
#include "render/particles.h"

#include <algorithm>

namespace {

constexpr float kJetSpeed = 41.689f;
constexpr float kMistSpeed = 13.3f;
constexpr float kHissVolume = 0.35f;
constexpr int32_t kDamagerLife = 42;
constexpr float kDamagerRadius = 24.0f;

Vec3 unitSpherePoint() {
    Vec3 p;
    randomInUnitSphere(p);
    return p;
}

} // namespace

// Negatives are clamped, so onFrames is at least 0 and period at least 1, which keeps the modulo
// in update from dividing by zero.
void readSteamTiming(const char* text, int16_t* onFrames, int16_t* period) {
    int16_t a = 0, b = 0;
    readTrapNumbers(text, &a, &b);
    *onFrames = std::max<int16_t>(a, 0);
    *period = std::max<int16_t>(b, 1);
}

Steam::Steam(const Vec3* at, int16_t facing, ObjectParams list) : GameObject(at, nullptr, list) {
    readSteamTiming(list ? list[0] : nullptr, &onFrames, &period);
    heading = facing;
    const float c = cosAngle16(facing), s = sinAngle16(facing);
    // Both velocities lie flat along the heading; only their speeds differ.
    jetVelocity = Vec3{kJetSpeed * c, kJetSpeed * s, 0};
    mistVelocity = Vec3{kMistSpeed * c, kMistSpeed * s, 0};
    flags = NotSolid | NotAlive;
    isOff = 1;
    soundHandle = -1;
}

Steam::~Steam() { stopHiss(); }

void Steam::stopHiss() {
    if (soundHandle != -1) stopSound(soundHandle);
    soundHandle = -1;
}

void Steam::update() {
    // With "20,60", ticks 0 to 19 of every 60 are on. An onFrames at or above period keeps the
    // vent on all the time.
    const bool on = gameTick % period < onFrames;
    if (on) {
        isOff = 0;
        // The hiss starts once per on spell and repeats until stopHiss, which the off branch, the
        // visibility check and the destructor call.
        if (soundHandle == -1) {
            soundHandle = playSound2D(requireLumpEntry("globsnd.lmp", "burningloop.vag"), 1.0f, kHissVolume);
            repeatSound(soundHandle);
        }
        Vec3 last = position;
        // After the loop, last holds the fourth cloud particle's start, and the scalding carrier
        // is launched from there.
        for (int i = 0; i < 4; ++i) {
            last = vecAdd(position, vecScale(unitSpherePoint(), 4.07f));
            const Vec3 r = unitSpherePoint();
            emitParticle(&steamCloudEmitter, last,
                         Vec3{5.61f * r.x + jetVelocity.x, 5.61f * r.y + jetVelocity.y, 5.61f * 1.04f * r.z + 0.01f}, 0.0f);
        }
        // Every fourth tick a damage carrier starts 1.2 jet steps past the steam and moves at four
        // times the jet velocity, with life 42 and radius 24.
        if ((gameTick & 3) == 0) {
            const Vec3 at = vecAdd(last, vecScale(jetVelocity, 1.2f));
            const Vec3 v = vecScale(jetVelocity, 4.0f);
            // No free block: no scald this tick.
            createPooledObject<DummyDamager>(&at, &v, kDamagerLife, kDamagerRadius, int32_t(DamagerSteam), nullptr, 1);
        }
        // Mist puffs start up to about twice as far from the vent and drift along the slower
        // mistVelocity.
        for (int i = 0; i < 4; ++i) {
            const Vec3 p = vecAdd(position, vecScale(unitSpherePoint(), 8.25f));
            const Vec3 r = unitSpherePoint();
            emitParticle(&steamPuffEmitter, p, Vec3{11.49f * r.x + mistVelocity.x, 11.49f * r.y + mistVelocity.y, 11.49f * r.z},
                         0.0f);
        }
    } else {
        stopHiss();
        isOff = 1;
    }
    // Leaving the update list, a playing hiss stops first.
    if (visibility.framesSinceDrawn > kLightPropIdleLimit) stopHiss();
    visibility.updated(this);
}

void Steam::draw() { visibility.drawn(this); }
