// Torches, candles, lanterns and lamps.
#include "props/light_props.h"

#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/math/noise.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/world_part.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/particles.h"

#include <cmath>
#include <cstring>

// The counter behind nextFlickerSeed; each light prop that takes a seed gets the next value, so
// lights built one after another flicker out of step.
uint32_t flickerSerial = 0;

namespace {

constexpr uint32_t kFlickerOffset = 0x7efe41;
constexpr float kLightPropRadius = 240.0f;
// The damage kinds passed with a torch's touch damage.
constexpr uint32_t kTorchHurtKinds = 0x60;
constexpr float kTorchGlowScale = 1.2f;
// A spark comes when gameRandom is below this, about 1.2% of updates.
constexpr uint32_t kSparkChance = 794; // of 65536

// Cached halo texture entries, set up on first use by glowTexture.
LumpEntryRef halo2 = {};
LumpEntryRef wispHalo = {};

const uint8_t* glowTexture(LumpEntryRef& ref, const char* name) {
    // The ref is set up once, while it has no entry name; every call then resolves it.
    if (!ref.entryName) initLumpEntryRef(ref, "fx.lmp", name);
    return resolveLumpEntryRef(ref);
}

// A whole-number tweak as its readers take it: truncated, 0 when not finite or out of range.
int32_t wholeTweak(float v) {
    // Rejects 2147483520 (2^31 - 128) and beyond, so the int32 conversion stays in range.
    if (!std::isfinite(v) || std::fabs(v) >= 2147483520.0f) return 0;
    return int32_t(v);
}

// Keeps the low byte of the whole tweak: 300 becomes 44.
uint8_t colourByte(float v) { return uint8_t(wholeTweak(v)); }

// ((step << rate) + size) x scale: the flickering glow size of torches and lanterns. The
// shift is taken as a multiplication (a tweak may name any shift).
float glowSize(int32_t step, float rateTweak, float sizeTweak, float scale) {
    int32_t rate = wholeTweak(rateTweak);
    // The rate is clamped to 0..30. For example, step 3, rate 2, size 100 and scale 1.2 give (12 +
    // 100) x 1.2 = 134.4.
    rate = rate < 0 ? 0 : (rate > 30 ? 30 : rate);
    const double shifted = double(step) * double(int64_t(1) << rate);
    return float((shifted + double(wholeTweak(sizeTweak))) * double(scale));
}

void queueHalo(const Vec3& at, float size, float depthBias, uint8_t r, uint8_t g, uint8_t b,
               uint8_t a, const uint8_t* texture) {
    GlowSprite glow{};
    glow.x = at.x;
    glow.y = at.y;
    glow.z = at.z;
    glow.size = size;
    glow.depthBias = depthBias;
    glow.red = r;
    glow.green = g;
    glow.blue = b;
    glow.alpha = a;
    glow.texture = texture;
    glow.angle = 0;
    glow.flags = 2;
    queueGlowSprite(glow); // a full queue drops it
}

} // namespace

// The high bits pick table entry i and the low four bits the sixteenth between entries i and i+1,
// both wrapping at 256. Phase 0x25 blends entries 2 and 3 at 5/16.
float flickerNoise(uint32_t phase) {
    const uint32_t i = phase >> 4;
    const float f = float(phase & 15) / 16.0f;
    return float(noiseTable[i & 255]) * (1.0f - f) + float(noiseTable[(i + 1) & 255]) * f;
}

// The seeds of consecutive lights are the serial times 1664525, wrapping in 32 bits.
uint32_t nextFlickerSeed() { return ++flickerSerial * 1664525u; }

int32_t flickerStep(uint32_t seed, int32_t tick) {
    // The phase moves 16 per tick, one whole noise entry. The noise is scaled by 22/32768 and
    // truncated toward zero.
    const float n = flickerNoise(seed + kFlickerOffset + 16u * uint32_t(tick));
    return int32_t(std::trunc(n * 22.0f / 32768.0f));
}

float flickerRadius(uint32_t seed, int32_t tick, float base) {
    const float n = flickerNoise(seed + kFlickerOffset + 16u * uint32_t(tick));
    // This is the base plus the truncated scaled noise: n = 16384 with base 160 gives 171.
    return base - std::trunc(-n * 22.0f / 32768.0f);
}

void setLightPropRadius(PointLight& light, float radius) { setLightRadius(&light, radius); }

// The shared light-prop setup: colour 200, 150, 50 and radius 240. The light is placed in the grid
// before it is marked strong and given its base colour.
void initLightPropLight(PointLight& light, const Vec3& position) {
    light.lightSet = 0;
    setPointLightColour(&light, 200, 150, 50, 0);
    setLightRadius(&light, kLightPropRadius);
    light.worldParam = 1.0f;
    light.position = position;
    placeLightInGrid(&light);
    light.strong = 1;
    light.baseColour[0] = 51;
    light.baseColour[1] = 39;
    light.baseColour[2] = 18;
    light.baseColour[3] = 0;
}

// A draw resets the idle count and puts the object back on the every-frame list if it had left it.
void VisibilitySchedule::drawn(GameObject* object) {
    framesSinceDrawn = 0;
    if (!scheduled) {
        scheduleEveryFrame(object);
        scheduled = 1;
    }
}

bool VisibilitySchedule::updated(GameObject* object) {
    bool left = false;
    // After more than kLightPropIdleLimit undrawn updates, the object leaves the list and stops
    // updating until a draw.
    if (framesSinceDrawn > kLightPropIdleLimit) {
        leaveUpdateList(object);
        scheduled = 0;
        left = true;
    }
    // Counts on while off the list; a byte that wraps after 256 undrawn updates is harmless:
    // only a draw puts it back.
    if (framesSinceDrawn < 255) ++framesSinceDrawn;
    return left;
}

// Unknown kinds fall back to "Torch"; the names are those of the factory rows.
const char* torchRowName(int kind) {
    static const char* const names[kTorchKinds] = {"Torch", "Campfire", "Firepot", "Firepot2", "OilLamp"};
    return kind >= 0 && kind < kTorchKinds ? names[kind] : "Torch";
}

// ---- Torch ----

Torch::Torch(const Vec3* at, ObjectParams list, int torchKind) : GameObject(at, nullptr, list) {
    // The torch is scheduled only later, by its first draw.
    initLightPropLight(light, position);
    kind = uint8_t(torchKind);
    seed = nextFlickerSeed();
    drawRadius = 240;
    applyKindFlags();
}

Torch::~Torch() { removeLight(&light); }

const char* Torch::className() const { return torchRowName(kind); }

void Torch::applyKindFlags() {
    // Cleared first, so a restored kind replaces the old choice. Wall torches are not solid, the
    // other kinds pass-through, and every kind is not alive.
    flags &= ~uint32_t(NotSolid | PassThrough);
    flags |= (kind == TorchWall ? NotSolid : PassThrough) | NotAlive;
}

void Torch::update() {
    // Flame particles per update: 3 for a firepot, 4 for an oil lamp, 1 for the others.
    const int flames = kind == TorchFirepot ? 3 : (kind == TorchOilLamp ? 4 : 1);
    Vec3 velocity{0, 0, 0};
    for (int i = 0; i < flames; ++i) {
        randomInUnitSphere(velocity);
        velocity = vecScale(velocity, tweak::torch_vel);
        velocity.z += tweak::torch_up;
        Vec3 o;
        randomInUnitSphere(o);
        // The spread and lift of the flame offset depend on the kind. Then z is folded upward, and
        // the flame sits 12 below the position.
        switch (kind) {
        case TorchFirepot: o = Vec3{o.x * 10.0f, o.y * 10.0f, o.z + 5.0f}; break;
        case TorchFirepot2: o = Vec3{o.x * 5.0f, o.y * 5.0f, o.z + 10.0f}; break;
        case TorchOilLamp: o = Vec3{o.x * 15.0f, o.y * 15.0f, o.z + 10.0f}; break;
        default: o = vecScale(o, 2.0f); break;
        }
        o.z = std::fabs(o.z);
        const Vec3 p{position.x + o.x, position.y + o.y, position.z + o.z - 12.0f};
        emitParticle(&torchFlameEmitter, p, velocity, kind == TorchFirepot2 ? 0.25f : 0.0f);
    }
    // A glow particle every eighth tick, but none for oil lamps. It reuses the last flame's
    // velocity with 10 more upward; the loop always runs at least once.
    if ((gameTick & 7) == 0 && kind != TorchOilLamp)
        emitParticle(&torchGlowEmitter, position, Vec3{velocity.x, velocity.y, velocity.z + 10.0f}, 0.0f);

    // The radius flickers around 160 with the seed's noise.
    setLightPropRadius(light, flickerRadius(seed, gameTick, 160.0f));
    // The light's position jitters by the noise times 8/32768 on each axis, and each axis reads a
    // different offset of the seed's phase. The phase moves only 2 per tick, so this drifts slower
    // than the radius.
    const uint32_t q = seed + 2u * uint32_t(gameTick);
    light.position = Vec3{position.x + flickerNoise(q) * 8.0f / 32768.0f,
                          position.y + flickerNoise(q + 1664525u) * 8.0f / 32768.0f,
                          position.z + flickerNoise(q + 3329050u) * 8.0f / 32768.0f};

    if (kind == TorchCampfire || kind == TorchFirepot || kind == TorchFirepot2) {
        // Sparks only for campfires and both firepots.
        if (gameRandom() < kSparkChance) {
            Vec3 v;
            randomInUnitSphere(v);
            v = vecScale(v, 30.36f);
            v.z += 12.65f;
            emitParticle(&torchSparkEmitter, position, v, 0.0f);
        }
    }
    // Counted after the work, so a torch left undrawn too long leaves the update list.
    visibility.updated(this);
}

void Torch::draw() {
    // Firepot2 and oil lamp halos sit 6 above the position, the others 6 below.
    const float dz = (kind == TorchFirepot2 || kind == TorchOilLamp) ? 6.0f : -6.0f;
    const float size = glowSize(flickerStep(seed, gameTick), tweak::torch_halo_flickerRate,
                                tweak::torch_halo_size, kTorchGlowScale);
    queueHalo(Vec3{position.x, position.y, position.z + dz}, size, 5.0f, colourByte(tweak::torch_halo_red),
              colourByte(tweak::torch_halo_green), colourByte(tweak::torch_halo_blue),
              colourByte(tweak::torch_halo_alpha), glowTexture(halo2, "halo2.tex"));
    visibility.drawn(this);
}

void Torch::touch(GameObject* other) {
    // Only heroes are hurt, and never by Firepot2: one point on every 12th tick of contact.
    if (!other || !(other->flags & IsHero) || kind == TorchFirepot2) return;
    if (gameTick % 12 != 0) return;
    other->takeDamage(1, this, kTorchHurtKinds);
}

int Torch::saveState(void* record) {
    // The kind, sign-extended, goes into four bytes in native byte order. The restore reads back
    // only byte 0.
    const int32_t k = int32_t(int8_t(kind));
    std::memcpy(record, &k, sizeof k);
    return kTorchStateSize;
}

int Torch::restoreState(const void* record, size_t size) {
    // A short record is refused before anything is read: the row's kind stays.
    if (size < size_t(kTorchStateSize)) return 0;
    // Only the first byte is read; the flags are reapplied for the restored kind.
    kind = static_cast<const uint8_t*>(record)[0];
    applyKindFlags();
    return kTorchStateSize;
}

// ---- Candle ----

namespace {

// The candle flame's velocity: upward only, by a unit-sphere z.
Vec3 candleFlameVelocity() {
    Vec3 u;
    randomInUnitSphere(u);
    // Only z is random; x and y stay 0, so candle flames rise straight up.
    return Vec3{0, 0, u.z * tweak::candle_vel + tweak::candle_up};
}

float unitSphereZ() {
    Vec3 u;
    randomInUnitSphere(u);
    return u.z;
}

} // namespace

Candle::Candle(const Vec3* at, int candleKind) : GameObject(at, nullptr, nullptr) {
    initLightPropLight(light, position);
    kind = candleKind;
    drawRadius = 240;
    flags |= NotSolid;
    // Scheduled at once and marked so, so the first drawn() does not schedule it again.
    scheduleEveryFrame(this);
    visibility.scheduled = 1;
}

Candle::~Candle() { removeLight(&light); }

void Candle::update() {
    const Vec3 v = candleFlameVelocity();
    // Kind 1's flame sits 8 to 9 above the position, kind 0's 3 to 4 below.
    const float lift = std::fabs(unitSphereZ()) + (kind == 1 ? 8.0f : -4.0f);
    emitParticle(&candleFlameEmitter, Vec3{position.x, position.y, position.z + lift}, v, 0.0f);
    // The radius changes every fifth update. (gameRandom() - 8) & 15 is 0..15, so kind 1 gets
    // 84..99 and kind 0 gets 48..63.
    if (++radiusCounter >= 5) {
        radiusCounter = 0;
        const int32_t r = int32_t((gameRandom() - 8u) & 15u) + (kind == 1 ? 84 : 48);
        setLightPropRadius(light, float(r));
    }
    visibility.updated(this);
}

void Candle::draw() { visibility.drawn(this); }

// Candle2 has no light of its own; it only emits flame particles, lifted 5 to 7.
Candle2::Candle2(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    drawRadius = 240;
    flags |= NotSolid;
    scheduleEveryFrame(this);
    visibility.scheduled = 1;
}

void Candle2::update() {
    const Vec3 v = candleFlameVelocity();
    const float lift = std::fabs(2.0f * unitSphereZ()) + 5.0f;
    emitParticle(&candle2FlameEmitter, Vec3{position.x, position.y, position.z + lift}, v, 0.0f);
    visibility.updated(this);
}

void Candle2::draw() { visibility.drawn(this); }

// ---- Lantern ----

Lantern::Lantern(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    initLightPropLight(light, position);
    seed = nextFlickerSeed();
    drawRadius = 240;
    flags |= NotSolid;
    float dz = -5.0f;
    // The flame point depends on the level name, checked once here: 4 above in "crypt" levels, 1
    // below in "thieves" levels, 5 below elsewhere.
    if (std::strstr(currentLevelName, "crypt"))
        dz = 4.0f;
    else if (std::strstr(currentLevelName, "thieves"))
        dz = -1.0f;
    flamePoint = Vec3{position.x, position.y, position.z + dz};
    scheduleEveryFrame(this);
    visibility.scheduled = 1;
}

Lantern::~Lantern() { removeLight(&light); }

void Lantern::update() {
    // Set before the mine check, which then zeroes the second radius on every update.
    setLightPropRadius(light, flickerRadius(seed, gameTick, 160.0f));
    // In the mines a lantern lights models but nothing through its second radius; its
    // reciprocal stays 0 (a radius of 0 lights nothing).
    if (std::strstr(currentLevelName, "mine")) {
        light.boxRadius = 0.0f;
        light.boxInverseRadius2 = 0.0f;
    }
    visibility.updated(this);
}

void Lantern::draw() {
    const float size = glowSize(flickerStep(seed, gameTick), tweak::lantern_halo_flickerRate,
                                tweak::lantern_halo_size, kTorchGlowScale);
    queueHalo(flamePoint, size, 10.0f, colourByte(tweak::lantern_halo_red),
              colourByte(tweak::lantern_halo_green), colourByte(tweak::lantern_halo_blue),
              colourByte(tweak::lantern_halo_alpha), glowTexture(halo2, "halo2.tex"));
    visibility.drawn(this);
}

// ---- Lamp ----

Lamp::Lamp(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    initLightPropLight(light, position);
    seed = nextFlickerSeed();
    drawRadius = 240;
    flags |= NotSolid;
    scheduleEveryFrame(this);
    visibility.scheduled = 1;
}

Lamp::~Lamp() { removeLight(&light); }

void Lamp::update() {
    // The same flicker as torches and lanterns, around 216 instead of 160.
    setLightPropRadius(light, flickerRadius(seed, gameTick, 216.0f));
    for (int i = 0; i < 2; ++i) {
        Vec3 v;
        randomInUnitSphere(v);
        // Normalized, so both flame particles move at speed 2.846 in random directions.
        vecNormalize(v);
        emitParticle(&lampFlameEmitter, position, vecScale(v, 2.846f), 0.0f);
    }
    visibility.updated(this);
}

void Lamp::draw() {
    // A halo with fixed size and colour and the wisp texture; unlike torches and lanterns, it does
    // not flicker.
    queueHalo(position, 9555.6006f, 13.0f, 128, 100, 90, 115, glowTexture(wispHalo, "wisphalo.tex"));
    visibility.drawn(this);
}
