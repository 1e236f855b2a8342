// The two halves of a hit on a creature: takeDamage books it at once; processDamage reacts
// once per frame (alarm, flash, blood and gore, knock-back, hurt state or death with its
// manner and experience); updateAfflictions runs the burning, shock, cold and poison timers.
#include "creatures/creature.h"

#include "creatures/hit.h"
#include "creatures/projectile.h"
#include "engine/math/gamerandom.h"
#include "play/live_options.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "port/input/input_script_seam.h"
#include "player/experience.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/effect_spawner.h"
#include "props/explosion.h"
#include "props/gut_chunk.h"
#include "props/ice_props.h"
#include "props/model_emitters.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kAlarmRadius = 600.0f;
constexpr int kAfflictionTickMask = 31; // damage ticks on every 32nd game tick
// Burn, shock and poison timers are in seconds and lose this much on each updateAfflictions call,
// so a 2-second burn lasts 120 calls.
constexpr float kSecondsPerFrame = 1.0f / 60.0f;
// Cold drains four times faster than the other timers. A coldTime of 60 (the cap receiveHit keeps)
// empties in 900 calls. A hero also loses 1/30 more per call, so the same 60 empties in 600.
constexpr float kColdPerFrame = 1.0f / 15.0f;
// Height above the feet where spillBlood places blood, unless it finds the model shorter than
// this.
constexpr float kBloodHeight = 36.0f;

// True about a third of the time. Each call takes one draw from gameRandom, so it advances the
// shared random sequence whether or not the result is used.
bool oneInThree() { return gameRandom() % 3 == 0; }

// A gore piece at the point (gore flags `kind`, in yellow or red), skipped when the pools
// have no record. Gives the piece.
GutChunk* gorePiece(const Vec3& at, bool yellow, int32_t kind, uint64_t partMask) {
    // The pool's result is passed back as is. blowApart checks it for null before touching the
    // piece; spillBlood ignores it.
    return createPooledObject<GutChunk>(&at, yellow ? "gutchunks_yellow.tex" : "gutchunks.tex",
                                        partMask, kind);
}

// A float amount as a whole number, 0 when it is not one, saturated at the int range.
int32_t toWhole(float v) {
    // NaN is the only value not equal to itself, so NaN gives 0.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31; anything at or above it would overflow the int
    // cast, so it saturates instead.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    // Truncates toward zero, e.g. 12.9 gives 12 and -12.9 gives -12.
    return int32_t(v);
}

// The knock-back a hit's push bits give.
float pushSpeed(uint32_t kinds, float light, float medium, float heavy, float otherwise) {
    // Bits are checked lightest first, so a hit with several push bits gets the light speed. With
    // no push bit, callers pass the current speed as otherwise, so it is kept.
    if (kinds & HitPushLight) return light;
    if (kinds & HitPushMedium) return medium;
    if (kinds & HitPushHeavy) return heavy;
    return otherwise;
}

} // namespace

// A hit from an owned missile is credited to its shooter when the missile is a Projectile whose
// shooter reference is still set; otherwise the object that hit is blamed. by must not be null.
GameObject* blamedAttacker(GameObject* by) {
    if (by->flags & OwnedMissile)
        if (Projectile* missile = dynamic_cast<Projectile*>(by))
            if (GameObject* shooter = missile->shooter.get()) return shooter;
    return by;
}

// Books a hit without reacting to it. It merges the hit's kinds, stamps the frame and points the
// knock-back away from the hitter. It then moves amount from hitPoints into damageTaken, which
// processDamage consumes. Any nonzero mode ignores the hit. A null by leaves heading and attacker
// as they were.
void Creature::takeDamage(int amount, GameObject* by, uint32_t kinds) {
    if (mode != 0) return;
    damageKinds |= kinds;
    lastHitFrame = gameTick;
    if (by) {
        // The heading runs from the hitter to the creature, so the knock-back carries it away from
        // the blow.
        knockbackHeading = headingOfOffset(position.x - by->position.x, position.y - by->position.y);
        GameObject* blamed = blamedAttacker(by);
        // The previous attacker is dropped, so the latest hit owns the kill credit that
        // awardExperience looks up.
        attacker.clear();
        attacker.set(blamed);
    }
    // Held to the int16 range instead of wrapping: a hit of a million (a watcher's ball) takes
    // every point, however many the creature has.
    auto held = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); };
    hitPoints = held(int64_t(hitPoints) - amount);
    // damageTaken sums every hit of the frame. A zero-amount miss leaves it at 0, so processDamage
    // takes its no-damage branch for it.
    damageTaken = held(int64_t(damageTaken) + amount);
}

void Creature::setBurnTime(float seconds) { burnTime = seconds; }

// Reacts to the hits booked since the last call. With no damage booked, it only applies the push
// and miss reactions. Otherwise it alarms nearby objects, resets damageTaken, and either plays the
// hurt reaction or kills. damageKinds stays set when damage lands on a creature already dying.
void Creature::processDamage(const uint8_t* model) {
    // Zero or less means no points were taken, though kinds such as receiveHit's HitMissed may
    // still be set.
    if (damageTaken <= 0) {
        if (aiState == AiDying) {
            damageKinds = 0;
            return;
        }
        // Pushes here are gentler than a damaging hit's: a missed swing carrying HitPushLight
        // nudges at 50.
        knockbackSpeed = pushSpeed(damageKinds, 50, 75, 100, knockbackSpeed);
        // A miss booked by a hero's hit.
        if (damageKinds == HitMissed && oneInThree() && aiState != AiHitReaction)
            setState(AiHitReaction);
        damageKinds = 0;
        return;
    }
    // The alarm goes out before the dying check, so blows on a dying creature still alert others
    // within kAlarmRadius.
    broadcastNotify(0, kAlarmRadius, &position);
    damageTaken = 0;
    if (aiState == AiDying) return;
    flags |= HitFlash;
    // Blood is spilled before die(), with hitPoints already at or below zero on a kill, so
    // spillBlood adds its extra death pieces.
    if (damageKinds & kBleedingHitFlags) spillBlood(model);
    // Decided on the hit points takeDamage left; 0 counts as dead.
    if (hitPoints > 0)
        hurtReaction();
    else
        die(model);
}

void Creature::spillBlood(const uint8_t* model) {
    Vec3 at = position;
    // Only bodies at least 25 wide move the point off centre.
    if (radius >= 25.0f) {
        const float half = radius * 0.5f;
        // Adding half a turn and a quarter turn gives -cos and -sin of the knock-back heading, so
        // the point moves half the radius back toward the hitter.
        at.x += half * cosAngle16(int16_t(knockbackHeading + 0x7FFF));
        at.y += half * cosAngle16(int16_t(knockbackHeading + 0x3FFF));
    }
    at.z = position.z + kBloodHeight;
    // Small bodies bleed from the middle of their parts' height span.
    const VifHeader view = modelView(model ? model : classModel());
    const int parts = vifPartCount(view);
    int top = INT_MIN, bottom = INT_MAX;
    // Finds the highest top and lowest bottom in z over all part boxes; parts whose box can't be
    // read are skipped.
    for (int i = 0; i < parts; ++i) {
        VifPartBox box;
        if (!vifPartBox(view, i, &box)) continue;
        top = std::max(top, int(box.max[2]));
        bottom = std::min(bottom, int(box.min[2]));
    }
    // Applies only when some box was read and the whole model is shorter than kBloodHeight. E.g.
    // top 20 and bottom 0 give 10 + 12 = 22 above the feet; the half uses integer division.
    if (top != INT_MIN && top < kBloodHeight && top - bottom > 0)
        at.z = position.z + float((top - bottom) / 2) + 12.0f;

    GoreKind gore = traits().gore;
    const CreatureClass id = traits().id;
    // A chilled creature gets this one effect and no gore, whatever its kind.
    if (coldTime > 0) {
        spawnEffect(10, &at);
        return;
    }
    if (gore == GoreKind::Spider) {
        // A spider's type is its class parameter.
        if (playerIndex == 1) {
            spawnEffect(10, &at);
            return;
        }
        if (playerIndex == 2) gore = GoreKind::Smoke;
    }
    // Killing hits get a further one-in-three chance of one more piece.
    const bool dead = hitPoints <= 0;
    switch (gore) {
    case GoreKind::Smoke: spawnEffect(11, &at); break;
    case GoreKind::Dust: spawnEffect(2, &at); break;
    case GoreKind::Sparks: emitHitSparks(at, 30); break;
    case GoreKind::GelCube: spawnEffect(4, &at); break;
    case GoreKind::None: break;
    case GoreKind::Slime:
        spawnEffect(3, &at);
        gorePiece(at, false, 5, 2);
        if (oneInThree()) gorePiece(at, false, 5, 2);
        if (dead && oneInThree()) gorePiece(at, false, 5, 2);
        break;
    case GoreKind::Spider:
        spawnEffect(9, &at);
        gorePiece(at, true, 3, 2);
        if (oneInThree()) gorePiece(at, true, 3, 2);
        if (dead && oneInThree()) gorePiece(at, true, 3, 2);
        break;
    case GoreKind::Zombie:
    case GoreKind::Blood: {
        // Zombie gore shares this case with Blood; only the Zombie class gets the yellow texture
        // and its own effect and gore flags.
        const bool yellow = id == CreatureClass::Zombie;
        spawnEffect(yellow ? 9 : 0, &at);
        gorePiece(at, yellow, yellow ? 3 : 1, 2);
        if (oneInThree()) {
            gorePiece(at, yellow, yellow ? 3 : 1, 2);
            if (oneInThree()) gorePiece(at, yellow, yellow ? 2 : 0, 2);
        }
        // The final death piece gets a random part mask of 1 to 3 instead of 2.
        if (dead && oneInThree()) gorePiece(at, yellow, yellow ? 2 : 0, 1 + gameRandom() % 3);
        break;
    }
    }
}

// Runs for a damaging hit that leaves the creature alive. A Flinches creature enters the hit
// reaction two times in three. Otherwise, or when that draw fails, a second draw gives one in
// three, so a flincher reacts about 7 times in 9.
void Creature::hurtReaction() {
    // Hurt pushes: light 100, medium 150, heavy 225.
    knockbackSpeed = pushSpeed(damageKinds, 100, 150, 225, knockbackSpeed);
    bool hurt = false;
    if (resistanceFlags & Flinches) {
        if (gameRandom() % 3 != 0 && aiState != AiHitReaction) {
            setState(AiHitReaction);
            hurt = true;
        }
    }
    if (!hurt && oneInThree() && aiState != AiHitReaction) setState(AiHitReaction);
    damageKinds = 0;
}

// Marks the creature dead and caps its afflictions at one second. It then tries charring,
// disruption dissolve, ice shatter and blowing apart in that order, using at most one. Finally it
// sets the knock-back, enters the dying state and shares out experience.
void Creature::die(const uint8_t* model) {
    flags |= kDeadFlags;
    // The timers are capped instead of cleared, so updateAfflictions winds each effect down over
    // at most a second after death.
    burnTime = std::min(burnTime, 1.0f);
    coldTime = std::min(coldTime, 1.0f);
    shockTime = std::min(shockTime, 1.0f);
    poisonTime = std::min(poisonTime, 1.0f);

    if (damageKinds & HitFire) {
        flags |= Charred;
    } else if ((damageKinds & HitDisrupted) && model) {
        spawnDisruptionDissolve(this, model, &anim, position, heading, drawScale, drawOffset);
    } else if (coldTime > 0 && model && !traits().spareIceShatter) {
        shatterIntoIceChunks(model, &anim, position, heading, radius, drawScale, drawOffset);
        flags |= Hidden | NotSaved;
    } else if ((damageKinds & HitArea) && (damageKinds & HitPushLight) && traits().blowsApart) {
        blowApart();
        flags |= Hidden | NotSaved;
    }
    // Death pushes: light 100, medium 150, heavy 200; with no push bit the current speed stays.
    knockbackSpeed = pushSpeed(damageKinds, 100, 150, 200, knockbackSpeed);
    // A test's milestone: which creature fell, and where.
    if (inputScriptLoaded())
        reportMilestone("creature \"%s\" died at (%.2f, %.2f, %.2f)", className(), double(position.x),
                        double(position.y), double(position.z));
    setState(AiDying);
    flags |= Leftover;
    // Experience is awarded after the dying state is set and before damageKinds is cleared.
    awardExperience();
    damageKinds = 0;
}

// Leaves a floor decal, three effect bursts around a point 36 above the feet, and six gore pieces
// flung along the knock-back heading. Zombie and small spider share the yellow set and numbers;
// slime and the rest have their own.
void Creature::blowApart() {
    const CreatureClass id = traits().id;
    const bool zombie = id == CreatureClass::Zombie, spider = id == CreatureClass::SmallSpider;
    const bool slime = id == CreatureClass::Slime;

    const int32_t decal = (zombie || spider) ? 7 : (slime ? 4 : 1);
    // One of two neighbouring decal kinds, e.g. 7 or 8 for a zombie.
    const int32_t kind = decal + int32_t(gameRandom() & 1);
    const Angle16 turn = Angle16(gameRandom());
    addFloorSprite(position, turn, 44.0f, kind, 0);

    const Vec3 centre{position.x, position.y, position.z + 36.0f};
    const int burst = (zombie || spider) ? 9 : (slime ? 3 : 1);
    for (int i = 0; i < 3; ++i) {
        Vec3 jitter;
        randomInUnitSphere(jitter);
        const Vec3 at = vecAdd(centre, vecScale(jitter, 10.0f));
        spawnEffect(burst, &at);
    }

    // Two large pieces, then four small ones, each kicked away from the blow.
    const bool yellow = zombie || spider;
    const int32_t large = zombie ? 2 : (spider ? 3 : (slime ? 5 : 0));
    // A class with no large kind (0) uses 1 for its small pieces.
    const int32_t small = large == 0 ? 1 : large;
    for (int i = 0; i < 6; ++i) {
        const bool big = i < 2;
        GutChunk* piece = gorePiece(centre, yellow, big ? large : small, gameRandom() % 3);
        if (!piece) continue;
        // With a draw below 65536 this gives speeds from 20 up to 100 for large pieces and from 10
        // up to 60 for small ones.
        const float s = big ? 20.0f + 80.0f * float(gameRandom()) / 65536.0f
                            : 10.0f + 50.0f * float(gameRandom()) / 65536.0f;
        // Large pieces fan within ±8000 angle units of the heading and small ones within ±20000,
        // about ±44 and ±110 degrees.
        const int32_t spread = big ? int32_t(gameRandom() % 16000) - 8000
                                   : int32_t(gameRandom() % 40000) - 20000;
        const Angle16 d = Angle16(knockbackHeading + spread);
        // The cos of d and of d minus a quarter turn give the direction's x and y; 30 percent of
        // the piece's own starting velocity is kept on top.
        piece->velocityX = cosAngle16(d) * s + 0.3f * piece->velocityX;
        piece->velocityY = cosAngle16(Angle16(d - 0x4000)) * s + 0.3f * piece->velocityY;
        piece->initPhysics(0x12);
    }
}

// Divides the creature's experience by the summed levels of up to two heroes, raises it to the
// power 1.5 and keeps three quarters. E.g. experience 100 with levels 2 and 2: share 25, base 125,
// award 93. Two living heroes split it 60/40 when one of them is the attacker (55 and 37), else
// 50/50 (46 each).
void Creature::awardExperience() {
    // Counts one or two players even when playerCount lies outside that range.
    const int players = std::clamp(int(playerCount), 1, 2);
    int levels = 0;
    for (int p = 0; p < players; ++p) levels += playerRecords[p].level;
    // No hero level to share by: count one.
    if (levels < 1) levels = 1;
    const float share = experience / float(levels);
    // A share of zero or less gives nothing, which also keeps pow off negative bases.
    const int32_t base = share > 0 ? toWhole(std::pow(share, 1.5f)) : 0;
    const int32_t award = toWhole(float(base) * 0.75f);

    int killer = -1;
    GameObject* last = attacker.get();
    // The killer is the hero whose player object is the stored attacker; a missile's shooter
    // counts because takeDamage stored it.
    for (int p = 0; p < players && last; ++p)
        if (playerRecords[p].player && static_cast<GameObject*>(playerRecords[p].player) == last) {
            killer = p;
            break;
        }
    int living = 0;
    for (int p = 0; p < players; ++p)
        if (playerRecords[p].hitPoints > 0.0f) ++living;
    for (int p = 0; p < players; ++p) {
        if (!(playerRecords[p].hitPoints > 0.0f)) continue;
        // The split applies only while more than one hero is alive; a lone survivor gets the whole
        // award, and dead heroes get nothing.
        if (living > 1) {
            const float part = killer < 0 ? 0.5f : (p == killer ? 0.6f : 0.4f);
            addExperience(p, toWhole(float(award) * part));
        } else {
            addExperience(p, award);
        }
    }
}

// Per-frame tick of the four affliction timers. Burn and poison deal damage through takeDamage on
// every 32nd game tick, so processDamage handles it like any hit. Shock only draws and clears its
// arcs. Cold sets freezeLevel from the time left.
void Creature::updateAfflictions(const uint8_t* model) {
    if (freezeLevel != 60) ++clock;
    const bool tick = (gameTick & kAfflictionTickMask) == 0;
    if (burnTime > 0) {
        emitBurningFromModel(model, &anim, position, heading, &modelEffectState.emitter,
                             burnTime, drawScale, drawOffset);
        burnTime -= kSecondsPerFrame;
        if (tick) {
            // The creature is blamed for its own burn, so a burn or poison kill matches no hero in
            // awardExperience and two living heroes split 50/50.
            takeDamage(1, this, HitFire);
            if (!(flags & IsHero)) showDamageNumber(this, "1", 0, 0);
        }
    }
    if (shockTime > 0) {
        updateModelShockArcs(model, &anim, position, heading, &modelEffectState.shockArcs,
                             shockTime, drawScale, drawOffset);
        shockTime -= kSecondsPerFrame;
        if (shockTime <= 0) clearModelShockArcs(modelEffectState.shockArcs);
    }
    if (coldTime > 0) {
        coldTime -= kColdPerFrame;
        if (coldTime <= 0) {
            coldTime = 0;
            freezeLevel = 0;
        } else {
            int level;
            // Dead bodies with more than 1 left, and anything above 60, show level 59. Otherwise
            // the whole part of coldTime is used, e.g. 12.7 gives 12.
            if (((flags & NotAlive) && coldTime > 1.0f) || coldTime > 60.0f)
                level = 59;
            else
                level = int(coldTime);
            // Cold resistance caps the level at 30; heroes are capped the same way and also thaw
            // 1/30 faster per call.
            if (resistanceFlags & (ResistCold | ResistElements)) level = std::min(level, 30);
            if (flags & IsHero) {
                level = std::min(level, 30);
                coldTime -= 1.0f / 30.0f;
            }
            freezeLevel = uint8_t(level);
        }
    }
    if (poisonTime > 0) {
        poisonTime -= kSecondsPerFrame;
        if (tick) {
            // Poison takes a twentieth of the current hit points per tick, held between 1 and 5:
            // 200 hit points give 5, 40 give 2, 10 give 1.
            const int amount = std::clamp(hitPoints / 20, 1, 5);
            takeDamage(amount, this, HitPoison);
            if (!(flags & IsHero)) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", amount);
                showDamageNumber(this, text, 0, 0);
            }
        }
    }
}
