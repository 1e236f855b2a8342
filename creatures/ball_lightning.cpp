/*
 * Moves a ball lightning along its heading at speed/60 each frame, carrying its point light and
 * arcs with it, and deletes it when its 300-frame life runs out. intensity and update's strength
 * both map the frames left to 0..1, full until the last 30, and the arcs, glow size and alpha
 * follow that value. Rising ground under the ball stops it and rewinds its birth tick so its life
 * ends 30 frames later. Arc damage is three times the level byte.
 */
#include "creatures/ball_lightning.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "render/glow_sprites.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kBallFlags = NotSolid | NotSaved;
constexpr int32_t kFadeFrames = 30;
constexpr float kFloorProbeRadius = 24.0f;

int32_t playFx(const char* name, GameObject* on) {
    return playEffectOnObject(requireLumpEntry("fx.lmp", name), on, 1.0f);
}

// Null when fx.lmp is not loaded or has no halo entry.
const uint8_t* wispHaloTexture() {
    uint8_t* fx = findLoadedLump("fx.lmp");
    if (!fx) return nullptr;
    LumpEntry entry = findLumpEntry(fx, "wisphalo.tex");
    return entry ? entry.data() : nullptr;
}

} // namespace

BallLightning::BallLightning(const Vec3* at, int16_t h, GameObject* caster, int level)
    : GameObject(at, nullptr, nullptr) {
    // Arcs and light are set up before the ball links into the grid; the destructor releases them
    // in reverse order.
    for (LightningArc& arc : arcs) initLightningArc(&arc);
    light.lightSet = 0;
    setPointLight(&light, 0, 225, 320, -32, kBallLightningLightRadius);
    light.position = position;
    placeLightInGrid(&light);
    flags |= kBallFlags;
    relinkInGrid(this);
    heading = h;
    birthTick = gameTick;
    // Levels outside 0..255 are clamped to fit the byte.
    damageLevel = uint8_t(std::clamp(level, 0, 255));
    // Only a hero's ball lights the scene.
    if (!dynamic_cast<Player*>(caster)) removeLight(&light);
    if (caster) casterLink.set(caster);
    playFx("spel_cas_lightstart.anm", this);
    loopSound = playFx("spel_cas_lightloop.anm", this);
    // The loop sound repeats until the destructor stops it.
    repeatSound(loopSound);
    speed = kBallLightningSpeed;
    scheduleEveryFrame(this);
}

BallLightning::~BallLightning() {
    stopSound(loopSound);
    loopSound = -1;
    removeLight(&light);
    for (LightningArc& arc : arcs) releaseLightningArc(&arc);
    casterLink.clear();
}

float BallLightning::intensity() const {
    const int32_t left = birthTick + kBallLightningLife - gameTick;
    return std::min(1.0f, float(left) / float(kFadeFrames));
}

void BallLightning::update() {
    setEffectVolume(loopSound, 1.0f);
    position.x += cosAngle16(heading) * float(speed) / 60.0f;
    position.y += sinAngle16(heading) * float(speed) / 60.0f;
    relinkInGrid(this);
    const int32_t left = birthTick + kBallLightningLife - gameTick;
    const float strength = std::min(1.0f, float(left) / float(kFadeFrames));
    // Example: born at tick 1000 and stopped at 1100, birthTick becomes 1100 − 270 = 830, so left
    // reads 30 at tick 1100 and falls from there; this frame still uses the left taken above.
    // Setting speed to 0 keeps this from running twice.
    if (speed != 0 && findHighestFloor(&position, kFloorProbeRadius) > position.z) {
        speed = 0;
        birthTick = gameTick - (kBallLightningLife - kFadeFrames);
        playFx("spel_elctric_afteraffct.anm", this);
    }
    GameObject* caster = casterLink.get();
    // Arcs may strike heroes (1) unless a hero cast the ball; a vanished caster counts as not a
    // hero.
    const int targetHeroes = caster && (caster->flags & IsHero) ? 0 : 1;
    updateLightningArcs(arcs, this, caster, &position, strength, targetHeroes, int(damageLevel) * 3);

    // The radius pulses by up to ±4 around 156, and in the fade it shrinks 6 per missing frame:
    // with 10 frames left it is about 156 − 120 = 36.
    float radius = kBallLightningLightRadius +
                   std::trunc(4.0f * sinAngle16(Angle16(uint16_t(uint32_t(gameTick) * 6000u))));
    if (left <= kFadeFrames) radius -= float(6 * (kFadeFrames - left));
    setLightRadius(&light, radius);
    light.position = position;
    moveLightInGrid(&light);

    if (left <= 0) {
        playFx("spel_elctric_afteraffct.anm", this);
        // Deletion comes last, after the final effect, so no member is touched afterwards.
        delete this;
    }
}

void BallLightning::draw() {
    const float strength = intensity();
    GlowSprite glow{};
    glow.x = position.x, glow.y = position.y, glow.z = position.z;
    // Full strength gives 20000 × 1.2 = 24000 and alpha 128; both scale down with strength during
    // the fade.
    glow.size = std::trunc(strength * 20000.0f) * 1.2f;
    glow.depthBias = 0;
    glow.red = glow.green = glow.blue = 128;
    glow.alpha = uint8_t(std::clamp(int(std::trunc(strength * 128.0f)), 0, 255));
    glow.texture = wispHaloTexture();
    glow.angle = int16_t(uint16_t(uint32_t(gameTick) * 1024u));
    glow.flags = 1;
    queueGlowSprite(glow);
}
