// Containers: pushing, water, breaking with loot, the powder keg's fuse and explosion, saved
// state.
#include "props/container.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "camera/camera_shake.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/text_table.h"
#include "play/front_end_state.h"
#include "kot/system/bytes.h"
#include "level/level_params.h"
#include "objects/area_queries.h"
#include "objects/hit.h"
#include "objects/object_block.h"
#include "objects/membership.h"
#include "objects/object_flags.h"
#include "objects/object_motion.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "props/effect_spawner.h"
#include "props/explosion.h"
#include "props/gold.h"
#include "props/light_effect.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "props/prop.h"
#include "render/emitter_defs.h"
#include "render/floor_sprites.h"
#include "render/model_shadow.h"
#include "render/model_draw.h"
#include "render/water.h"
#include "render/particles.h"
#include "render/vif_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// levelIs needs the whole name; levelHas matches any level whose name contains the word, such as
// "tower".
bool levelIs(const char* name) { return std::strcmp(currentLevelName, name) == 0; }
bool levelHas(const char* word) { return std::strstr(currentLevelName, word) != nullptr; }

// The pattern takes one %d, and snprintf cuts the name to 63 characters.
void playNumbered(const char* pattern, int number, GameObject* on, float volume) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    playFxOnObject(name, on, volume);
}

// A non-zero probe at depth 12 counts as water.
bool waterAt(const Vec3& p) { return probeWater(&p, 12.0f, nullptr) != 0; }

// At least 1: a container below one unit high or half a unit wide would divide by zero.
uint32_t modulusOf(float size) {
    const float t = std::trunc(size);
    return t >= 1.0f && t < 65536.0f ? uint32_t(t) : (t >= 65536.0f ? 65536u : 1u);
}

void reportRefusedContainer() {
    // Reports only the first refusal of the run.
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "object block: refused the saved state of a Container\n");
}

} // namespace

// Each part of the broken model becomes its own PhProp with a one-bit mask. Without everyPart only
// even parts are thrown, so 5 parts give pieces 0, 2 and 4. At most 64 parts fit the mask.
void throwDebris(const Vec3& position, const char* lump, const char* modelEntry,
                 const char* textureEntry, bool everyPart, int32_t creationFlags) {
    if (!lump || !modelEntry) return;
    const VifHeader broken = requireModelEntry(lump, modelEntry);
    if (!broken.data) return;
    const int parts = vifPartCount(broken);
    const int step = everyPart ? 1 : 2;
    for (int i = 0; i < parts && i < 64; i += step)
        createPooledObject<PhProp>(&position, lump, modelEntry, textureEntry, uint64_t(1) << i,
                                   creationFlags, nullptr);
}

void explodeLikeKeg(GameObject* source, const char* sound) {
    // The burst is 14.7 units above the base. With no sound given, expl_keg1 to expl_keg3 is
    // picked at random.
    const Vec3 at{source->position.x, source->position.y, source->position.z + 14.7f};
    if (sound)
        playFxOnObject(sound, source, 1.0f);
    else
        playNumbered("expl_keg%d.anm", int(gameRandom() % 3) + 1, source, 1.0f);
    spawnExplosionBurst(&at);
    // cellar1 takes precedence over both flags. Difficulty 3 triples the damage, so 60 becomes
    // 180. Chest::update also calls this function, with its own sound.
    int damage = 15;
    if (levelIs("cellar1"))
        damage = 4;
    else if (levelFlags & 0x200000)
        damage = 220;
    else if (levelFlags & 0x100000)
        damage = 60;
    if (difficulty == 3) damage *= 3;
    applyAreaDamageWithMinimum(source, &source->position, damage, 40.0f, 180.0f,
                               HitArea | HitPushLight, 0);
    const Vec3 scorch{source->position.x, source->position.y, source->position.z + 1.0f};
    addFloorSprite(scorch, Angle16(gameRandom()), 48.0f, 9, 0);
    createPooledObject<LightEffect>(&source->position, 128.0f, 100.0f, 78.0f, -32.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, 168.0f, 60.0f, 0.0f, 0.35f);
}

// The names are stored as pointers, so the caller's strings must outlive the container.
Container::Container(const Vec3* position, int16_t headingIn, const char* lump,
                     const char* modelEntry, const char* textureEntry, const char* brokenEntry,
                     const char* brokenTextureEntry, float radiusIn, float heightIn,
                     uint32_t kindIn, ObjectParams paramsIn)
    : GameObject(position, nullptr, paramsIn) {
    heading = headingIn;
    lumpName = lump;
    modelName = modelEntry;
    textureName = textureEntry;
    brokenModel = brokenEntry;
    brokenTexture = brokenTextureEntry;
    kind = kindIn;
    radius = radiusIn;
    height = heightIn;
    flags |= HasTop;
    resolveModel();
    inWater = waterAt(this->position) ? 1 : 0;
}

// Leaves the names and kind for restoreState, which then resolves the model.
Container::Container(const Vec3* position, int16_t headingIn, ObjectParams paramsIn)
    : GameObject(position, nullptr, paramsIn) {
    heading = headingIn;
    flags |= HasTop;
}

void Container::resolveModel() {
    const VifHeader header = requireModelEntry(lumpName, modelName);
    model = header.data;
    modelSize = header.size;
    // A texture is looked up only when both the lump and texture names are given. Powder kegs
    // become usable, so they can be lit.
    texture = (lumpName && textureName) ? requireLumpEntry(lumpName, textureName) : nullptr;
    if (kind & ContainerKind::PowderKeg) flags |= Usable;
}

void Container::touch(GameObject* other) {
    // Only a hero pushes, and only when the container is pushable and the hero is not jumping.
    if (!(other->flags & IsHero) || (kind & ContainerKind::NotPushable)) return;
    const Player* hero = static_cast<const Player*>(other);
    if (hero->jumpStarted || hero->jumpLaunched) return;
    const float vx = hero->moveVelocity[0], vy = hero->moveVelocity[1];
    const float speed = std::sqrt((vx * vx) + (vy * vy));
    if (speed > 0.0f) {
        // along is the push speed in the hero's direction. For example, a hero moving at (10, 0)
        // against a still container adds 5.2 per touch until along reaches 52, which caps the
        // push.
        const float along = ((pushVelocity[0] * vx) + (pushVelocity[1] * vy)) / speed;
        if (along < 52.0f) {
            pushVelocity[0] += 0.52f * vx;
            pushVelocity[1] += 0.52f * vy;
        }
    }
    // The container is scheduled even at zero speed, and update unschedules it once the push has
    // decayed.
    scheduleEveryFrame(this);
}

void Container::takeDamage(int, GameObject*, uint32_t hitFlags) {
    // A keg already set to go off ignores further hits. A keg burning from a hand-lit fuse is in
    // state 2, so a hit cuts its fuse to 0 and it explodes on the next update.
    if (state == 1) return;
    if (kind & ContainerKind::PowderKeg) {
        scheduleEveryFrame(this);
        state = 1;
        // Area damage lights a neighbour with a short fuse, so a row of kegs goes off in turn.
        fuse = (hitFlags & HitArea) ? 7 : 0;
    } else if (kind & ContainerKind::Breakable) {
        // Containers that are neither kegs nor breakable ignore damage.
        scheduleEveryFrame(this);
        state = 1;
        fuse = 0;
    }
}

int Container::interactPrompt(uint16_t* text, int) {
    if (kind & ContainerKind::PowderKeg) {
        const char16_t* s = lookupText("Ignite");
        int at = 0;
        // The text is copied unit by unit and always terminated within kInteractPromptUnits. Other
        // containers leave the buffer as it is.
        for (; s && s[at] && at < kInteractPromptUnits - 1; ++at) text[at] = uint16_t(s[at]);
        text[at] = 0;
    }
    return 1;
}

void Container::interact(int) {
    if (!(kind & ContainerKind::PowderKeg)) return;
    // A keg can be lit by hand only once, and only from state 0.
    flags &= ~uint32_t(Usable);
    if (state == 0) {
        state = 2;
        scheduleEveryFrame(this);
        fuse = kKegFuseFrames;
    }
}

void Container::emitFuseParticles() {
    Vec3 at, direction;
    // Uses attachment 0 with no pose.
    attachmentPosition(VifHeader{model, modelSize}, position, heading, nullptr, 0, &at,
                       &direction, 1.0f);
    Vec3 p;
    randomInUnitSphere(p);
    emitParticle(&containerSparkEmitter, at, Vec3{p.x * 5.0f, p.y * 5.0f, 25.0f * std::fabs(p.z)},
                 0.0f);
    randomInUnitSphere(p);
    emitParticle(&containerEmberEmitter, at,
                 Vec3{p.x * 1.28f, p.y * 1.28f, 1.28f * 24.72f * std::fabs(p.z)}, 0.0f);
}

void Container::update() {
    Vec3 step{pushVelocity[0], pushVelocity[1], 0.0f};
    moveObject(this, &step);
    // Decay is 0.86 per frame, so a speed of 5.2 falls below 0.1 after 27 frames.
    const float moving = (pushVelocity[0] * pushVelocity[0]) + (pushVelocity[1] * pushVelocity[1]);
    if (inWater) {
        // A moving container disturbs the water and a still one only probes it. Either returning 0
        // means it has left the water.
        const int water = moving > 0.001f ? disturbWater(&position, 300.0f, 12.0f)
                                          : probeWater(&position, 12.0f, nullptr);
        if (water == 0) inWater = 0;
    } else if ((gameTick & 7) == 0 && waterAt(position)) {
        inWater = 1;
        gameRandom(); // the splash's number draw: one splash sound
        playFxOnObject("foly_wtrsplash_sml1.anm", this, 0.3f);
        disturbWater(&position, 1000.0f, 24.0f);
    }
    pushVelocity[0] *= 0.86f;
    pushVelocity[1] *= 0.86f;
    // A container neither lit nor hit stops being scheduled once its push has nearly stopped.
    if (state == 0) {
        if ((pushVelocity[0] * pushVelocity[0]) + (pushVelocity[1] * pushVelocity[1]) < 0.01f)
            unlinkAll(&schedule);
        return;
    }
    if ((kind & ContainerKind::PowderKeg) && fuse > 0) {
        // The fuse sound starts only on a full-length fuse, and its handle is kept so the
        // explosion can stop it.
        if (fuse == kKegFuseFrames) {
            const uint8_t* clip = requireLumpEntry("fx.lmp", "expl_keg_lightfuse.anm");
            fuseSound = clip ? playEffectOnObject(clip, this, 1.0f) : -1;
        }
        // State 2 during the countdown lets another hit cut the fuse. When the fuse reaches 0,
        // state 1 makes the next update explode, so a fuse of 7 explodes on the eighth update.
        state = 2;
        if (--fuse == 0) {
            startCameraShake(10.0f);
            state = 1;
        }
        emitFuseParticles();
        return;
    }
    // Nothing may run after the delete, hence the return.
    if ((kind & ContainerKind::PowderKeg) && state == 1) {
        explodeLikeKeg(this, nullptr);
        throwDebris(position, lumpName, brokenModel, brokenTexture,
                    (kind & ContainerKind::EveryPart) != 0, 0x216);
        if (fuseSound >= 0) stopSound(fuseSound);
        delete this;
        return;
    }
    if ((kind & ContainerKind::Breakable) && state == 1) breakApart();
}

void Container::breakApart() {
    if (!(kind & ContainerKind::NoLoot) && !levelIs("tutor")) {
        // Gold comes on a draw below 12000, amounting to goldPileFactor() x (0..3) + 1. For
        // example, factor 2 and a masked draw of 3 give 7.
        if (gameRandom() < 12000) {
            const int32_t amount = int32_t(goldPileFactor() * float(gameRandom() & 3)) + 1;
            createPooledObject<Gold>(&position, amount);
        }
        const bool tower = levelHas("tower");
        if (gameRandom() < (tower ? 32000u : 9500u)) {
            const uint32_t c = gameRandom();
            // One item below 63000, two below 65500, else three. Tower levels add two and raise
            // both chances. Arrows or potions are chosen once for the whole batch.
            int count = c < 63000 ? 1 : (c < 65500 ? 2 : 3);
            if (tower) count += 2;
            const bool arrows = gameRandom() < (tower ? 30000u : 10000u);
            const Vec3 from{position.x, position.y, position.z + 12.0f};
            for (int i = 0; i < count; ++i) {
                ItemInstance item{};
                if (arrows)
                    parseItemDescriptor("arrows", &item);
                else
                    pickPotion(&item);
                throwItemAimed(from, heading, 1.0f, item);
            }
        }
    }
    // The first matching sound bit wins. Barrels and crates pick from 1 to 3, clay pots from 1 to
    // 4.
    if (kind & ContainerKind::BarrelSound)
        playNumbered("crsh_barrel%d.anm", int(gameRandom() % 3) + 1, this, 1.0f);
    else if (kind & ContainerKind::ClayPotSound)
        playNumbered("crsh_claypot%d.anm", int(gameRandom() & 3) + 1, this, 1.0f);
    else if (kind & ContainerKind::CrateSound)
        playNumbered("crsh_crate%d.anm", int(gameRandom() % 3) + 1, this, 1.0f);
    // Six puffs land in a box as tall as the container and as wide as its diameter. For example,
    // radius 10 places x from 10 below position.x to 9 above it.
    const uint32_t tall = modulusOf(height), wide = modulusOf(2.0f * radius);
    for (int i = 0; i < 6; ++i) {
        const float z = position.z + float(gameRandom() % tall);
        const float y = position.y - radius + float(gameRandom() % wide);
        const float x = position.x - radius + float(gameRandom() % wide);
        const Vec3 at{x, y, z};
        spawnEffect((kind & ContainerKind::StoneDust) ? EffectStoneDust : EffectDust, &at);
    }
    throwDebris(position, lumpName, brokenModel, brokenTexture,
                (kind & ContainerKind::EveryPart) != 0, 0x20e);
    delete this;
}

void Container::draw() {
    Matrix43 transform;
    Prop::headingTransform(transform, heading, position);
    drawModelShadow(model, &transform, nullptr);
    // Every part is drawn, with no pose.
    drawModel(model, texture, &position, &transform, nullptr, ~uint64_t(0));
}

int Container::saveState(void* record) {
    uint8_t* p = static_cast<uint8_t*>(record);
    const char* names[5] = {lumpName, modelName, textureName, brokenModel, brokenTexture};
    // The layout is five string ids at bytes 0 to 19, radius at 20, height at 22 and kind at 24.
    for (int i = 0; i < 5; ++i) KOT::storeU32LE(p + (4 * i), uint32_t(internSaveString(names[i])));
    const auto word = [](float v) {
        // Clamped to int16, with NaN as 0. The conversion truncates, so 22.5 saves as 22.
        return uint16_t(int16_t(!(v == v) ? 0.0f : std::fmax(-32768.0f, std::fmin(32767.0f, v))));
    };
    KOT::storeU16LE(p + 20, word(radius));
    KOT::storeU16LE(p + 22, word(height));
    KOT::storeU32LE(p + 24, kind);
    return kContainerStateSize;
}

int Container::restoreState(const void* record, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    // The state, fuse and push are not in the record, so a lit keg comes back unlit.
    if (!p || size < size_t(kContainerStateSize)) {
        reportRefusedContainer();
        deleteLater();
        return int(size);
    }
    const char* names[5];
    for (int i = 0; i < 5; ++i) names[i] = blockString(int32_t(KOT::loadU32LE(p + (4 * i))));
    const uint32_t savedKind = KOT::loadU32LE(p + 24);
    // A breakable container needs the debris model it breaks into.
    if ((savedKind & (ContainerKind::Breakable | ContainerKind::PowderKeg)) && !names[3]) {
        reportRefusedContainer();
        deleteLater();
        return kContainerStateSize;
    }
    lumpName = names[0];
    modelName = names[1];
    textureName = names[2];
    brokenModel = names[3];
    brokenTexture = names[4];
    radius = float(int16_t(KOT::loadU16LE(p + 20)));
    height = float(int16_t(KOT::loadU16LE(p + 22)));
    kind = savedKind;
    resolveModel();
    // Water is probed again rather than saved.
    inWater = waterAt(position) ? 1 : 0;
    return kContainerStateSize;
}
