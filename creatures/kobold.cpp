/*
 * Drives the kobold: the constructor rolls its hit points, kind, death clip and outfit bits,
 * `update` dispatches on `aiState` using the clip-event bits returned by `runPrologue`, and
 * `setState` picks each state's clip, speed and timer before storing the new state. Kind 0 chases,
 * and `handleContainer` may claim a powder keg within a 500-unit box, send it to `fetchState` to
 * pick the keg up, carry it ahead of itself and set it off next to the target. Kinds 1 and 2 throw
 * spears from `attackState`. A keg's claim lives in `kContainerClaimed` on its kind, and
 * `NotSolid` on its flags marks it as carried; the kobold holds the link in `carried`. Dying and
 * `placeDead` both drop loot and every loose part still worn.
 */
#include "creatures/kobold.h"

#include "anim/anim_clip.h"
#include "creatures/creature_pattern.h"
#include "creatures/missile_weapon.h"
#include "creatures/yeti_projectile.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "props/container.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "world/world_sweeps.h"
#include "world/world_block.h"

#include <algorithm>
#include <cstring>

namespace {

// Row order matters: counting the lump row as row 0, rows 14 to 16 are the three death clips that
// `kFirstDeathRow` and `deathClip` index, and the clip names used by `setState` must stay in the
// table.
AssetTable koboldAssets[] = {
    assetLumpRow("kobold.lmp"),
    {"kobold.vif", {nullptr}},        {"kobold.tex", {nullptr}},          {"kobold_green.tex", {nullptr}},
    {"kobold_black.tex", {nullptr}},  {"kobold_idle1.anm", {nullptr}},    {"kobold_idle2.anm", {nullptr}},
    {"kobold_idle3.anm", {nullptr}},  {"kobold_walk.anm", {nullptr}},     {"kobold_run.anm", {nullptr}},
    {"kobold_atak.anm", {nullptr}},   {"kobold_atak2.anm", {nullptr}},    {"kobold_atak3.anm", {nullptr}},
    {"kobold_hit.anm", {nullptr}},    {"kobold_death.anm", {nullptr}},    {"kobold_death2.anm", {nullptr}},
    {"kobold_death3.anm", {nullptr}}, {"kobold_spearattack.anm", {nullptr}}, {"kobold_knkdown.anm", {nullptr}},
    {"spear.vif", {nullptr}},         {"spear.tex", {nullptr}},           {nullptr, {nullptr}},
};

constexpr int kFirstDeathRow = 14;
constexpr const char* kIdles[3] = {"kobold_idle1.anm", "kobold_idle2.anm", "kobold_idle3.anm"};
constexpr const char* kMeleeClips[3] = {"kobold_atak.anm", "kobold_atak2.anm", "kobold_atak3.anm"};
constexpr const char* kKindTextures[3] = {"kobold_green.tex", "kobold.tex", "kobold_black.tex"};

// Each row gives a clip and up to two (time, event bits) pairs. Bit 2 on the attack clips is the
// strike that `attackState` reads through `kStrikeBit`, and bit 2 on the death clips at 1.5 makes
// `update` lay the blood decal.
constexpr ClipEventRow kClipEvents[] = {
    {"kobold_idle1.anm", {0.1f, 1}, {0, 0}},       {"kobold_idle2.anm", {0.1f, 1}, {0, 0}},
    {"kobold_idle3.anm", {0.1f, 1}, {0, 0}},       {"kobold_atak.anm", {0.5f, 1 | 2}, {0, 0}},
    {"kobold_atak2.anm", {0.2f, 1 | 2}, {0, 0}},   {"kobold_atak3.anm", {0.3f, 1 | 2}, {0, 0}},
    {"kobold_spearattack.anm", {0.5f, 1 | 2}, {0, 0}}, {"kobold_hit.anm", {0.1f, 1}, {0, 0}},
    {"kobold_death.anm", {0.1f, 1}, {1.5f, 2}},    {"kobold_death2.anm", {0.1f, 1}, {1.5f, 2}},
    {"kobold_death3.anm", {0.1f, 1}, {1.5f, 2}},
};

// The loose parts: variant bit, the piece's part mask and its creation flags.
struct LoosePart {
    int bit;
    uint64_t mask;
    int32_t flags;
};
// Bit 10 maps to part mask 0x2000, so dropping variant bit 10 spawns the piece drawn by that mask.
// `dropPart` and the death code walk this table, so a bit without a row is only cleared and throws
// nothing.
constexpr LoosePart kLooseParts[] = {
    {0, 16, 0x2223}, {1, 32, 0x4223}, {2, 64, 0x4223}, {10, 0x2000, 0x2223}, {11, 0x4000, 0x4223}, {13, 0x8000, 0x4223},
};

// `kStrikeBit` must match the bit given to the attack clips in `kClipEvents`. `kRunFrames` is how
// long a flee lasts before the kobold gives up.
constexpr PrologueSpec kPrologue{600, 1.0f};
constexpr uint8_t kStrikeBit = 2;
constexpr int16_t kAttackAngle = 4000;
constexpr float kSpearSpeed = 350.0f;
constexpr float kRunSpeed = 130.0f;
constexpr float kKoboldRadius = 12.0f;
constexpr int kRunFrames = 180;

// Identifies containers by comparing class names, so null and any other class give null.
Container* asContainer(GameObject* o) {
    return o && std::strcmp(o->className(), "Container") == 0 ? static_cast<Container*>(o) : nullptr;
}

} // namespace

AssetTable* Kobold::classAssets() { return koboldAssets; }

Kobold::Kobold(const Vec3* p, int16_t facing, ObjectParams params) : Creature(p, facing, koboldAssets, 0, params) {
    // 8 to 13 before `scaleCreatureStats` adjusts the stats.
    hitPoints = int16_t(8 + gameRandom() % 6);
    // "type" outside 0..2 reads as 0 (it indexes the texture table).
    koboldType = int8_t(readClassType(*this, 3));
    playerIndex = koboldType;
    scaleCreatureStats(this, 0.5f, 1.5f, 0.5f, 1.0f, 0.5f);
    moveSpeed = walkSpeed();
    turnRate = 1.4f;
    radius = kKoboldRadius;
    // Picks one of rows 14, 15 and 16.
    deathClip = int8_t(kFirstDeathRow + gameRandom() % 3);
    attackLength = 60.0f;
    startFirstClip(*this, kIdles[gameRandom() % 3], true);

    // The outfit roll. Kind 0 wears one of bits 0 to 2, bit 0x40 at 95%, 0x400 at 30% or else
    // 0x800 at 15%, and 0x1000 or 0x200 at 33% each. Kinds 1 and 2 start with 0x8, the spear in
    // hand. Kind 2 gets 0x2000 at 33%, otherwise 0x100.
    uint32_t bits = 0;
    switch (koboldType) {
    case 0: {
        bits |= 1u << (gameRandom() % 3);
        if (gameRandom() % 100 < 95) bits |= 0x40;
        const uint32_t helmet = gameRandom() % 100;
        if (helmet < 30) bits |= 0x400;
        else if (helmet < 45) bits |= 0x800;
        const uint32_t belt = gameRandom() % 100;
        if (belt < 33) bits |= 0x1000;
        else if (belt < 66) bits |= 0x200;
        break;
    }
    case 1: {
        bits = 0x18;
        if (gameRandom() % 100 < 50) bits |= 0x400;
        const uint32_t belt = gameRandom() % 100;
        if (belt < 33) bits |= 0x1000;
        else if (belt < 66) bits |= 0x80;
        break;
    }
    default: {
        bits = 0x28;
        if (gameRandom() % 100 < 50) bits |= 0x800;
        bits |= gameRandom() % 100 < 33 ? 0x2000u : 0x100u;
        break;
    }
    }
    // The part mask is rebuilt from `variantBits`, so the outfit shows only after this call.
    variantBits = bits;
    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
    if (getIntParam("dead") != 0) placeDead();
}

Kobold::~Kobold() { carried.clear(); }

Container* Kobold::carriedContainer() const { return asContainer(carried.get()); }

// Repeats the dying setup of `setState(AiDying)` without any clip blend. A held clip is then wound
// to its full length and advanced once, so the corpse appears already in its final pose.
// `unlinkAll` takes it off the schedule, so `update` no longer runs for it.
void Kobold::placeDead() {
    releaseContainer();
    pushDeathClip(*this, classAssetName(*this, deathClip), 0.3f);
    dropLoot(position, heading, 12.0f, 1.0f, 1.0f, 0.66f, 2.0f, 0.25f);
    updatePartMask();
    // `dropPart` ignores bits the outfit lacks, so every row is tried.
    for (const LoosePart& part : kLooseParts) dropPart(part.bit);
    aiState = AiDying;
    flags |= kPlacedCorpseFlags;
    hitPoints = 0;
    deathClip = int8_t(kFirstDeathRow + gameRandom() % 3);
    if (const uint8_t* clip = classAsset(*this, deathClip)) {
        pushAnimationInstant(anim, clip, kAnimHold);
        if (anim.count > 0) anim.channels[anim.count - 1].time = float(anmClipLength(clip));
    }
    advanceAnimation(1.0f);
    unlinkAll(&schedule);
    dyingDecal();
    // The corpse keeps no parameters.
    params = nullptr;
}

void Kobold::dyingDecal() {
    // Row 16 falls forward and its decal goes 12 units ahead. Rows 14 and 15 put it 26 units
    // behind along the heading. Its size is 15 to 18 and its angle is random.
    const bool ahead = deathClip == kFirstDeathRow + 2;
    const float along = ahead ? 12.0f : -26.0f;
    const Vec3 at{position.x + along * cosAngle16(heading), position.y + along * sinAngle16(heading), position.z};
    const Angle16 angle = Angle16(gameRandom());
    addFloorSprite(at, angle, float(15 + (gameRandom() & 3)), 0, 1);
}

void Kobold::dropPart(int bit) {
    // The bit is cleared before the piece spawns, so a second call for the same bit does nothing.
    const uint32_t b = 1u << bit;
    if (!(variantBits & b)) return;
    variantBits &= ~b;
    for (const LoosePart& part : kLooseParts) {
        if (part.bit != bit) continue;
        // A missing model still leaves the bit cleared; only the physics piece is skipped.
        const VifHeader model = modelView(classModel());
        if (model.data)
            PhProp::spawnAtBone(position, heading, model, &anim, "kobold.lmp", "kobold.vif", "kobold.tex", part.mask,
                                part.flags);
    }
    updatePartMask();
}

void Kobold::releaseContainer() {
    // Only a carried keg (`NotSolid`) is made solid again and unclaimed. A keg that is only
    // claimed keeps its claim bit while the link is dropped.
    if (Container* c = carriedContainer(); c && (c->flags & NotSolid)) {
        c->flags &= ~uint32_t(NotSolid);
        c->kind &= ~kContainerClaimed;
        radius = kKoboldRadius;
    }
    carried.clear();
}

void Kobold::takeDamage(int amount, GameObject* from, uint32_t kinds) {
    bool dropped = false;
    if (variantBits & 0x400) {
        // `(r & 0xA) == 0` needs bits 1 and 3 both clear, so one hit in four. A failed roll, or no
        // 0x400 part, gives part 11 its own roll, so a hit knocks off at most one part, and it
        // happens before the damage is applied.
        if ((gameRandom() & 0xA) == 0) {
            dropPart(10);
            dropped = true;
        }
    }
    if (!dropped && (variantBits & 0x800) && (gameRandom() & 0xA) == 0) dropPart(11);
    Creature::takeDamage(amount, from, kinds);
}

void Kobold::notify(int kind, float, const Vec3* point, GameObject* source) {
    if (kind == kNotifyHurt) {
        // Only hurt notices sent by another kobold count, and only idle or wandering kobolds
        // answer, walking to the reported point.
        if (source && std::strcmp(source->className(), "Kobold") == 0 && (aiState == AiIdle || aiState == AiWander)) {
            setState(kKoboldCalled);
            if (point) goalPoint = *point;
        }
    } else if (kind == kNotifyKegLit && aiState != AiDying) {
        // Kept as specified: the source is the receiver itself, so it runs from its own spot.
        target.clear();
        target.set(source);
        setState(AiFlee);
    }
}

namespace {

bool koboldSees(Kobold& k) {
    if (!k.checkTarget()) return false;
    GameObject* t = k.target.get();
    // Seen within 400 in any direction, or within 360 (600 for kind 2) inside the forward arc of
    // 18000.
    return k.canSee(t, 400.0f, kAnyDirection) || k.canSee(t, k.koboldType == 2 ? 600.0f : 360.0f, 18000);
}

} // namespace

void Kobold::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle:
        // Kind 2 never wanders off its post. When the timer runs out the others wander, and a
        // kobold with no valid target tries to adopt one.
        if (koboldSees(*this)) {
            setState(AiChase);
        } else if (koboldType != 2 && stateTimer < clock) {
            setState(AiWander);
        } else if (!checkTarget()) {
            adoptPickedTarget();
        }
        break;
    case AiWander: wanderState(*this, koboldSees(*this), 300); break;
    case AiChase: chase(); break;
    case AiResumeChase:
        if (stateTimer < clock) setState(AiChase);
        break;
    case AiMelee: attackState(events); break;
    case AiFlee: runState(); break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying:
        // Event bit 2 comes from the death clips at time 1.5. Once the death clip is held at its
        // end, unlinking stops all further updates.
        if ((events & 2) && !(flags & Hidden)) dyingDecal();
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        break;
    case kKoboldCalled:
        if (koboldSees(*this)) setState(AiChase);
        else if (!headForGoal()) setState(AiIdle);
        break;
    case kKoboldFetch: fetchState(); break;
    default: break;
    }
}

void Kobold::chase() {
    float reach = 0;
    GameObject* t = chaseTarget(*this, reach);
    if (!t) return;
    // Kind 1 keeps its range: closer than 120 it flees, within 280 inside the attack arc it
    // throws, and otherwise it pursues.
    if (koboldType == 1) {
        if (canSee(t, 120.0f, kAnyDirection)) setState(AiFlee);
        else if (canSee(t, 280.0f, kAttackAngle)) setState(AiMelee);
        else pursue(t, 0.0f, 280.0f);
        return;
    }
    // Kind 2 never walks: it throws within 600 inside the arc and otherwise only turns toward the
    // target.
    if (koboldType == 2) {
        if (canSee(t, 600.0f, kAttackAngle)) setState(AiMelee);
        else turnToward(0, &t->position);
        return;
    }
    if (handleContainer(t, reach)) return;
    if (canSee(t, reach + 20.0f, kAttackAngle)) setState(AiMelee);
    else pursue(t, reach, 0);
}

bool Kobold::handleContainer(GameObject* t, float reach) {
    // The search runs only when nothing is claimed, on one tick in eight staggered by `aiSerial`,
    // and never in the level named "cellar1". The 8-character compare includes the terminator, so
    // only that exact name matches.
    if (!carried.get() && ((aiSerial ^ gameTick) & 7) == 0 && std::strncmp(currentLevelName, "cellar1", 8) != 0) {
        const Vec3 lo{position.x - 500, position.y - 500, position.z - 500};
        const Vec3 hi{position.x + 500, position.y + 500, position.z + 500};
        GameObject* found[64];
        const int n = queryObjectsInBox(&lo, &hi, found, 64);
        // The first unclaimed powder keg with a clear line wins. The sweep runs from 13 units
        // above the feet, and a hit fraction in [0, 1) means something blocks the way. With no
        // world the result is -1, which counts as clear.
        for (int i = 0; i < n; ++i) {
            Container* c = asContainer(found[i]);
            if (!c || !(c->kind & ContainerKind::PowderKeg) || (c->kind & kContainerClaimed)) continue;
            Vec3 from{position.x, position.y, position.z + 13.0f};
            Vec3 along{c->position.x - from.x, c->position.y - from.y, c->position.z - from.z};
            const float hit = currentWorld ? sweepWorld(currentWorld, &from, &along, 300.0f, 3) : -1.0f;
            if (hit >= 0.0f && hit < 1.0f) continue;
            c->kind |= kContainerClaimed;
            carried.set(c);
            break;
        }
    }
    Container* c = carriedContainer();
    if (!c) return false;
    // The keg is claimed but not yet picked up, so the kobold goes to fetch it.
    if (!(c->flags & NotSolid)) {
        setState(kKoboldFetch);
        return true;
    }
    // Within reach + 20 inside the arc of 0x4000, the keg is set off with `interact(0)`, made
    // solid, and announced to every kobold within 300 through `kNotifyKegLit`.
    if (canSee(t, reach + 20.0f, 0x4000)) {
        c->interact(0);
        c->flags &= ~uint32_t(NotSolid);
        radius = kKoboldRadius;
        broadcastNotify(kNotifyKegLit, 300.0f, &position);
        carried.clear();
        // It runs from the keg it lit (its own notice) rather than striking.
        return true;
    }
    pursue(t, reach, 0);
    // The keg rides just beyond its own radius in front of the kobold. Its grid cell is refreshed
    // because its position changed outside the usual movement.
    const float ahead = c->radius + 5.0f;
    c->position.x = position.x + ahead * cosAngle16(heading);
    c->position.y = position.y + ahead * sinAngle16(heading);
    relinkInGrid(c);
    return true;
}

void Kobold::fetchState() {
    // Picking up is just setting `NotSolid`; `handleContainer` sees that flag on the next chase
    // tick and starts carrying.
    Container* c = carriedContainer();
    if (!c) {
        setState(AiChase);
    } else if (c->flags & NotSolid) {
        // Somebody else carries it.
        carried.clear();
        setState(AiChase);
    } else if (canSee(c, c->radius + radius + 10.0f, 6000)) {
        c->flags |= NotSolid;
        setState(AiChase);
    } else {
        pursue(c, 1.0f, 0);
    }
}

void Kobold::attackState(uint8_t events) {
    GameObject* t = target.get();
    if (t) {
        // `aim_` follows the target every tick so `attackTailDone` keeps turning toward it.
        aim_ = t->position;
        if (events & kStrikeBit) {
            if (koboldType == 0) {
                meleeStrike(36.0f, minDamage, maxDamage, attack, 8);
                // Recovery of 12 to 26 after a melee strike.
                attackLength = float(12 + gameRandom() % 15);
            } else {
                aim_ = leadAimPoint(*this, *t, kSpearSpeed);
                const int16_t bearing = headingOfOffset(aim_.x - position.x, aim_.y - position.y);
                // The offset from the heading is clamped to ±4000, then spread by -1300 to 1299.
                // For example, a lead bearing 9000 past the heading clamps to 4000, and a roll of
                // 0 launches at heading + 2700.
                const int off = std::clamp<int>(int16_t(bearing - heading), -4000, 4000);
                const int16_t b = int16_t(heading + off + int(gameRandom() % 2600) - 1300);
                const Vec3 from{position.x, position.y, position.z + 36.0f};
                // Vertical speed of -20 to 19. The spear starts 36 units above the feet.
                const float rise = float(int(gameRandom() % 40) - 20);
                const Vec3 v{kSpearSpeed * cosAngle16(b), kSpearSpeed * sinAngle16(b), rise};
                // No spear with the pools full.
                createPooledObject<MissileWeapon>(int(MissilePlain), classEntry(*this, "spear.vif"),
                                                  classEntry(*this, "spear.tex"), &from, &v, int16_t(b - 0x4000), this,
                                                  0, 0, 1, 3, 0, 0, int(attack) - 1, 4);
                attackLength = float(10 + gameRandom() % 60);
            }
            // The spear leaves the hand when the strike fires. `setState` gives it back when a
            // spear kind leaves the melee state.
            variantBits &= ~kKoboldSpearInHand;
            updatePartMask();
        }
    }
    if (attackTailDone(*this, t ? &aim_ : nullptr)) {
        setState(AiChase);
    } else if (koboldType == 1 && !(anim.flags & kAttackChannelRuns) && checkTarget() &&
               canSee(target.get(), 120.0f, kAnyDirection)) {
        setState(AiFlee);
    }
}

void Kobold::runState() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    // A kind 1 kobold stops fleeing and chases again once a non-container target is farther than
    // 160. A keg target never ends the flight early.
    if (koboldType == 1 && !asContainer(t) && !canSee(t, 160.0f, kAnyDirection)) {
        setState(AiChase);
        return;
    }
    // Flees until the timer set when fleeing began, then drops the target and idles.
    if (stateTimer > clock) {
        fleeFrom(t);
    } else {
        target.clear();
        setState(AiIdle);
    }
}

// `koboldType` indexes the three textures directly, green for kind 0.
void Kobold::draw() { drawTinted(classModel(), classEntry(*this, kKindTextures[koboldType]), nullptr); }

void Kobold::setState(int state) {
    // When `mode` is non-zero, wandering is refused without changing any state.
    if (mode != 0 && state == AiWander) return;
    // Every state starts at walking speed, which is 0 for kind 2, and the chase, flee and fetch
    // states raise it.
    moveSpeed = walkSpeed();
    if (koboldType != 0 && aiState == AiMelee && state != AiMelee) {
        variantBits |= kKoboldSpearInHand;
        updatePartMask();
    }
    const auto idle = [&](float blend) { loopClip(*this, kIdles[gameRandom() % 3], blend); };
    switch (state) {
    case AiIdle:
        releaseContainer();
        // The idle lasts 60 to 179 ticks before `update` may move to wander.
        stateTimer = clock + 60 + int32_t(gameRandom() % 120);
        idle(0.3f);
        break;
    case AiWander:
        releaseContainer();
        enterWander(*this, 300, "kobold_walk.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        if (koboldType == 2) {
            idle(0.3f);
        } else if (koboldType == 1) {
            loopClip(*this, "kobold_walk.anm", 0.3f);
            moveSpeed = 60.0f;
        } else {
            loopClip(*this, "kobold_run.anm", 0.3f);
            moveSpeed = kRunSpeed;
        }
        break;
    case AiResumeChase:
        stateTimer = clock + 60;
        idle(0.1f);
        break;
    case AiMelee:
        idle(0.1f);
        oneShotClip(*this, koboldType == 0 ? kMeleeClips[gameRandom() % 3] : "kobold_spearattack.anm", 0.1f, 0.1f,
                    kAttackClip);
        stateTimer = 0;
        break;
    case AiFlee:
        releaseContainer();
        // The container is let go in any case, but re-entering flee does not restart the run clip
        // or the timer.
        if (aiState == AiFlee) break;
        resetPathFields(*this);
        loopClip(*this, "kobold_run.anm", 0.3f);
        moveSpeed = kRunSpeed;
        stateTimer = clock + kRunFrames;
        break;
    case AiHitReaction:
        // A hit during a running attack clip is ignored and the state is not stored.
        if (aiState == AiMelee && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, (gameRandom() & 1) ? "kobold_hit.anm" : "kobold_knkdown.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        releaseContainer();
        pushDeathClip(*this, classAssetName(*this, deathClip), 0.3f);
        dropLoot(position, heading, 12.0f, 1.0f, 1.0f, 0.66f, 2.0f, 0.25f);
        updatePartMask();
        for (const LoosePart& part : kLooseParts) dropPart(part.bit);
        break;
    case kKoboldCalled:
        releaseContainer();
        resetPathFields(*this);
        loopClip(*this, "kobold_walk.anm", 0.3f);
        break;
    case kKoboldFetch:
        resetPathFields(*this);
        loopClip(*this, "kobold_run.anm", 0.3f);
        moveSpeed = kRunSpeed;
        break;
    default: break; // other numbers are only stored
    }
    aiState = int16_t(state);
}
