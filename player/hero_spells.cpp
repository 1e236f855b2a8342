// The hero's spells and abilities: the cast start, the cast state with its three modes and the
// release of every spell type, the bull rush, the whirlwind and the ground blow.
#include "player/hero_spells.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_combat.h"
#include "player/hero_reactions.h"
#include "player/hero_spell_hooks.h"
#include "player/hero_stats.h"
#include "player/hero_world.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/particles.h"
#include "render/trails.h"
#include "render/vif_model.h"
#include "objects/object_sweeps.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>

namespace {

// Zero-initialised, so every member is null until setHeroSpellHooks installs a set; each call site
// checks its member before calling.
HeroSpellHooks spellHooks{};

// Values of SpellSlot.id; 9 and 10 have no name here and fall to the default branch of each
// switch.
enum SpellType : int16_t {
    SpellBurningHands = 0, SpellFireball = 1, SpellCureLightWounds = 2, SpellMagicMissile = 3,
    SpellAcidArrow = 4, SpellBullRush = 5, SpellFlamingArrow = 6, SpellExplodingArrow = 7,
    SpellMultiShot = 8, SpellConeOfCold = 11, SpellCircleOfProtection = 12, SpellMeteorSwarm = 13,
    SpellWhirlwind = 14, SpellClangeddinsFist = 15, SpellLightning = 16, SpellBallLightning = 17,
    SpellPowerAttack = 18, SpellMordenSword = 19, SpellShockArrow = 20, SpellIceArrow = 21,
    SpellOtilukes = 22, SpellKnockback = 23,
};

// SpellSlot.costMode picks the frame routine heroCastState runs; any value other than 1 or 2 runs
// as a one-shot.
enum CastMode : uint8_t { CastOneShot = 0, CastChannelled = 1, CastTimed = 2 };

// Clamping keeps a bad playerIndex on record 0 or 1 instead of reading outside playerRecords;
// indexOf uses the same clamp so both always agree.
PlayerRecord& recordOf(const Player& hero) { return playerRecords[std::clamp(hero.playerIndex, 0, 1)]; }
int indexOf(const Player& hero) { return std::clamp(hero.playerIndex, 0, 1); }

// A slot's cost; a value that is not a number costs nothing (records are checked on load,
// this keeps a slot written at run time from spoiling the mana).
float costOf(const SpellSlot& slot) { return std::isfinite(slot.manaCost) ? slot.manaCost : 0.0f; }

void playOnHero(Player& hero, const char* name) {
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", name)) playEffectOnObject(clip, &hero, 1.0f);
}

// The 8 passed here is the bit endAbilityWhenPlayed waits on in anim.flags before ending the
// whirlwind or quake state.
void pushFromDwarfLump(Player& hero, const char* name) {
    if (const uint8_t* clip = requireLumpEntry("dwarf.lmp", name)) pushAnimation(hero.anim, clip, 0.1f, 0.1f, 8);
}

// Hand glow takes red, green and blue; the light takes four values, e.g. fire passes 255,200,100
// for the hand and 510,310,0,-96 for the light.
void setGlow(int player, int r, int g, int b, int lr, int lg, int lb, int lx) {
    CastGlow& glow = castGlow[player];
    glow.hand[0] = r, glow.hand[1] = g, glow.hand[2] = b;
    glow.light[0] = lr, glow.light[1] = lg, glow.light[2] = lb, glow.light[3] = lx;
}

// After pushCast the top channel is the cast clip, so this fades the cast out; an empty stack is
// left alone.
void topChannelOutRate(Player& hero, float rate) {
    if (hero.anim.count > 0) hero.anim.channels[hero.anim.count - 1].outRate = rate;
}

// The cast clip of this cast and the frame it was pushed on.
struct CastClip {
    const uint8_t* clip;
    int32_t tick;
};
// One entry per player, indexed the same way as playerRecords.
CastClip castClips[2] = {};

// The tick is stored even when there is no clip, so castBlendIn can time a clipless cast from it.
// A one-shot push carries 0x20, the bit oneShotEnded watches.
void pushCast(Player& hero, bool oneShot) {
    const uint8_t* clip = hero.styleClip(StyleCast);
    castClips[indexOf(hero)] = {clip, gameTick};
    if (!clip) return;
    if (oneShot) pushAnimation(hero.anim, clip, 0.1f, 0.1f, 0x20);
    else pushAnimationBlendIn(hero.anim, clip, 0.1f, kAnimLoop);
}

// The cast animation's blend-in value; without a clip, as far as a 0.1 s blend-in would have
// come since the push.
float castBlendIn(const Player& hero) {
    // Searches the stack from the top for the channel playing this cast's clip and returns its
    // in-weight.
    const CastClip& c = castClips[indexOf(hero)];
    if (c.clip) {
        for (int i = hero.anim.count - 1; i >= 0; --i)
            if (hero.anim.channels[i].clip == c.clip) return hero.anim.channels[i].inWeight;
        // A huge value makes every threshold test pass (1 for release, 10 for a timed cast's end)
        // once the clip has left the stack.
        return 1.0e9f; // played out
    }
    // At 60 ticks per second this is 0.1 s per unit: 6 ticks after the push gives 1.0 (release),
    // 60 ticks gives 10.0 (a timed cast ends).
    return float(gameTick - c.tick) / 6.0f;
}

// The cast animation of a one-shot cast has ended; without a clip, once it has released.
bool oneShotEnded(const Player& hero) {
    return castClips[indexOf(hero)].clip ? !(hero.anim.flags & 0x20) : hero.castPhase == 2;
}

void stopLoop(Player& hero) {
    if (hero.loopSound != -1) stopSound(hero.loopSound);
    hero.loopSound = -1;
}

// The light fades from the start colour to black while its radius shrinks from 180 to 144 over the
// given seconds.
void lightAt(const Vec3& at, const float start[4], float seconds) {
    const float end[4] = {0, 0, 0, 0};
    if (spellHooks.lightEffect) spellHooks.lightEffect(at, start, end, 180.0f, 144.0f, seconds);
}

// ---- Emitter looks built on first use ----

EmitterDef lightningSparks;
EmitterDef repulsionRing;
EmitterDef rushBody;

} // namespace

// The static flag builds the definition on the first call only; later calls return the same
// object, and the next two functions follow the same pattern.
EmitterDef* lightningSparkLook() {
    static bool built = false;
    if (!built) {
        initEmitterDef(&lightningSparks, 333, 358, 287, 128, 122, 106, 349, 0, 5.94f, 8.57f, -9.32f, 1, 2, 0, nullptr);
        built = true;
    }
    return &lightningSparks;
}
EmitterDef* repulsionRingLook() {
    static bool built = false;
    if (!built) {
        initEmitterDef(&repulsionRing, 110, 107, 154, 159, 111, 107, 161, 0, 40.648f, 80.793f, 0, 1, 1, 9, nullptr);
        built = true;
    }
    return &repulsionRing;
}
EmitterDef* rushBodyLook() {
    static bool built = false;
    if (!built) {
        initEmitterDef(&rushBody, 154, 121, 170, 212, 198, 155, 350, 0, 6.429f, 4.803f, 0.041f, 3, 0, 5, nullptr);
        built = true;
    }
    return &rushBody;
}

namespace {

// ---- The channelled lightning ----

void lightningFrame(Player& hero, PlayerRecord& r, const SpellSlot& slot, const Vec3& hands) {
    const int p = indexOf(hero);
    // A loopSound of -1 marks the first channelled frame: the start effect plays once and the
    // looping effect's handle is kept so later frames skip this block.
    if (hero.loopSound == -1) {
        playOnHero(hero, "spel_cas_lightstart.anm");
        if (const uint8_t* clip = requireLumpEntry("fx.lmp", "spel_cas_lightloop.anm"))
            hero.loopSound = playEffectOnObject(clip, &hero, 1.0f);
        repeatSound(hero.loopSound);
    }
    lightningSparkLook();
    // Mana drains once per frame only after the cast clip has blended in. The check is against one
    // more frame's cost: mana 5, cost 2 drains to 3 and goes on; the next frame drains to 1, which
    // is below 2, so the shout plays and the channel ends.
    if (castBlendIn(hero) >= 1.0f) {
        const float cost = costOf(slot);
        r.mana -= cost;
        if (r.mana < cost) {
            playHeroReaction(p, 3);
            hero.castPhase = 0; // the bolt still fires on this frame
        }
    }
    // Five rays across the heading; a living non-hero object hit by one ray makes only such
    // hits count from then on.
    const Vec3 from = {hero.position.x, hero.position.y, hero.position.z + 36.0f};
    float best = 1.0f;
    int winner = -1;
    GameObject* struck = nullptr;
    bool livingSeen = false;
    float fractions[5];
    Vec3 rays[5];
    GameObject* hits[5];
    for (int k = 0; k < 5; ++k) {
        // Headings step by 0x800 from -0x1000 to +0x1000, a fan of a sixteenth of a turn each side
        // when a turn is 65536 units; each ray reaches 300 units flat.
        const int16_t a = int16_t(hero.heading - 0x1000 + k * 0x800);
        rays[k] = {300.0f * cosAngle16(a), 300.0f * sinAngle16(a), 0};
        Vec3 start = from, along = rays[k];
        hits[k] = nullptr;
        // The sweep yields the fraction of the ray travelled before a hit; no world, or a negative
        // result, counts as the full length 1.0.
        float f = currentWorld ? sweepWorldAndObjects(currentWorld, &start, &along, 480.0f, &hero, &hits[k], 3) : -1.0f;
        if (f < 0) f = 1.0f;
        fractions[k] = f;
        const bool living = hits[k] && !(hits[k]->flags & 0x24);
        // Until the first living hit, any ray can win; after it, only rays that also hit something
        // living can beat the current nearest fraction.
        const bool counts = !livingSeen || living;
        if (living) livingSeen = true;
        if (counts && f < best) {
            best = f;
            winner = k;
            struck = hits[k];
        }
    }
    // No ray came closer than full length, so the bolt goes straight ahead along the middle ray at
    // its full reach.
    if (winner < 0) {
        winner = 2;
        best = std::min(fractions[2], 1.0f);
        struck = nullptr;
    }
    const Vec3& ray = rays[winner];
    Vec3 end;
    if (struck) {
        end = {struck->position.x, struck->position.y, struck->position.z + struck->height * 0.5f};
        // Only an object with bit 0x10 set and 0x04 clear gets the shock time, and only if it
        // really is a Creature.
        if ((struck->flags & 0x14) == 0x10)
            if (auto* c = dynamic_cast<Creature*>(struck)) c->shockTime = 2.0f;
        // Damage lands on every fifth game tick only, so twelve hits per second at 60 ticks per
        // second while the target stays struck.
        if (gameTick % 5 == 0) resolveHit(struck, &hero, 6, 6, 100000, 0, 0, 0x300C0);
    } else {
        // Dividing the ray by its length 300 gives a unit direction, so the end sits 4 units short
        // of the hit point, 48 above the hero's feet.
        end = {hero.position.x + best * ray.x - 4.0f * ray.x / 300.0f,
               hero.position.y + best * ray.y - 4.0f * ray.y / 300.0f, hero.position.z + 48.0f};
    }
    // Width grows with reach: fraction 0.5 gives 200 + 160 = 360, a full ray gives 520.
    const int32_t width = int32_t(std::trunc(200.0f + 320.0f * best));
    // The bolt is made once per channel and kept in the record; the channel's teardown and
    // endHeroChannel set it back to null.
    if (!r.lightningBolt) r.lightningBolt = createLightningBolt(hands, end, width, 5, 15.9f, 8.5f);
    const Vec3 boltFrom = {hands.x - best * ray.x / 32.0f, hands.y - best * ray.y / 32.0f, hands.z};
    updateLightningBolt(r.lightningBolt, boltFrom, end, 0x80, width);
    Vec3 v;
    randomInUnitSphere(v);
    emitParticle(lightningSparkLook(), end, {v.x * 21.6f, v.y * 21.6f, v.z * 21.6f + 1.633f}, 0.0f);
    // Chain arcs exist only above feat level 1.
    if (getFeatLevel(p, Feat::Lightning) > 1 && spellHooks.updateLightningArcs)
        spellHooks.updateLightningArcs(p, &hero, end);
}

void channelledFrame(Player& hero, const PadState& pad, PlayerRecord& r, const SpellSlot& slot, const Vec3& hands) {
    const int p = indexOf(hero);
    continuousCastFlag = 1;
    // Only the first frame of a channel sets the glow and pushes the looping cast clip; a
    // channelled spell other than these three keeps the glow colours already set.
    if (hero.castPhase == 0) {
        if (slot.id == SpellBurningHands) setGlow(p, 255, 200, 100, 510, 310, 0, -96);
        else if (slot.id == SpellConeOfCold || slot.id == SpellLightning) setGlow(p, 100, 200, 255, 0, 310, 510, -96);
        castGlow[p].fade = 0;
        castGlow[p].fadeRate = 0.05f;
        pushCast(hero, false);
    }
    // Set every frame, but the lightning or the mana check below may drop it to 0 in this same
    // frame, which the pad test then sees.
    hero.castPhase = 1;
    if (slot.id == SpellLightning) {
        lightningFrame(hero, r, slot, hands);
    } else if ((slot.id == SpellConeOfCold || slot.id == SpellBurningHands) && castBlendIn(hero) >= 1.0f) {
        const float cost = costOf(slot);
        r.mana -= cost;
        if (r.mana < cost) {
            playHeroReaction(p, 3);
            hero.castPhase = 0;
        }
        if (hero.loopSound == -1) {
            if (const uint8_t* loop = requireLumpEntry("globsnd.lmp", "burningloop.vag"))
                hero.loopSound = playSound2D(loop, 1.0f, 1.0f);
            repeatSound(hero.loopSound);
        }
        if (slot.id == SpellConeOfCold) {
            if (spellHooks.coneOfColdSpray) spellHooks.coneOfColdSpray(hands, hero.heading, &hero);
        } else if (spellHooks.burningHandsSpray) {
            spellHooks.burningHandsSpray(hands, hero.heading, &hero);
        }
    }
    // The channel goes on only while the magic button is held and the phase is nonzero; letting go
    // or running dry falls through to the teardown.
    if ((pad.held & padActionMasks[p][ActMagic]) && hero.castPhase != 0) return;
    stopLoop(hero);
    if (slot.id == SpellLightning) {
        playOnHero(hero, "spel_cas_lightend.anm");
        r.lightningBolt = nullptr;
        if (spellHooks.releaseLightningArcs) spellHooks.releaseLightningArcs(p);
    }
    // A step of -1 with a negative fade rate fades the hand glow out while the cast channel fades
    // and the hero returns to ready.
    castGlow[p].step = -1;
    castGlow[p].fadeRate = -0.05f;
    topChannelOutRate(hero, -7.0f / 120.0f);
    hero.castPhase = 0;
    hero.heroState = HeroReady;
}

void timedFrame(Player& hero, PlayerRecord& r, const SpellSlot& slot) {
    const int p = indexOf(hero);
    // The first frame picks glow and effect by spell: meteor swarm gets fire colours, every other
    // timed spell the cure's colours and effect.
    if (hero.castPhase == 0) {
        castGlow[p].fade = 0;
        castGlow[p].fadeRate = 0.05f;
        if (slot.id == SpellMeteorSwarm) {
            setGlow(p, 255, 200, 100, 510, 310, 0, -96);
            playOnHero(hero, "spel_cas_meteor.anm");
        } else {
            setGlow(p, 100, 200, 255, 86, 126, 250, -96);
            playOnHero(hero, "spel_cas_curelw.anm");
        }
        pushCast(hero, false);
        hero.castPhase = 1;
    }
    const bool blended = castBlendIn(hero) >= 1.0f;
    // Every eighth tick after blend-in one boulder falls. The four draws from the shared game
    // generator stay in this order, since dropping one would shift every later draw. Each offset
    // is 24 + 16 × (draw % 12), from 24 to 200 units, and the boulder falls at 261 to 300 units
    // down.
    if (slot.id == SpellMeteorSwarm && gameTick % 8 == 0 && blended) {
        const uint32_t r1 = gameRandom(), r2 = gameRandom();
        gameRandom(); // drawn and not used
        const uint32_t r4 = gameRandom();
        const Vec3 at = {hero.position.x + 24 + 16 * float(r1 % 12), hero.position.y + 24 + 16 * float(r2 % 12),
                         hero.position.z + 480};
        const Vec3 v = {-150, -150, float(int32_t(r4 % 40)) - 300};
        if (spellHooks.meteor)
            spellHooks.meteor(requireLumpEntry("equipmnt.lmp", "boulder.vif"), requireLumpEntry("equipmnt.lmp", "boulder.tex"),
                              at, v, int16_t(hero.heading - 0x4000), &hero);
    } else if (slot.id == SpellCureLightWounds && blended && gameTick % 8 == 0) {
        // One hit point per eighth tick, and only when it does not pass the maximum: 9.5 of 10
        // gets nothing. Phase 2 makes the column of light appear once per cast.
        if (r.hitPoints + 1.0f <= r.maxHitPoints) r.hitPoints += 1.0f;
        if (hero.castPhase == 1) {
            if (spellHooks.glowingCylinder) spellHooks.glowingCylinder(hero.position);
            hero.castPhase = 2;
        }
    }
    // Without a clip this ends 60 ticks after the push; with a clip it ends once the clip's
    // in-weight reaches 10 or the clip leaves the stack.
    if (castBlendIn(hero) >= 10.0f) {
        stopLoop(hero);
        castGlow[p].step = -1;
        castGlow[p].fadeRate = -0.05f;
        topChannelOutRate(hero, -7.0f / 120.0f);
        hero.castPhase = 0;
        hero.heroState = HeroReady;
    }
}

void releaseOneShot(Player& hero, PlayerRecord& r, const SpellSlot& slot, const Vec3& hands, const Vec3& forward) {
    const int p = indexOf(hero);
    const int16_t h = hero.heading;
    const Vec3 raised = {hero.position.x, hero.position.y, hero.position.z + 36.0f};
    switch (slot.id) {
    case SpellFireball:
        // Damage is the slot's maxEffect plus 5 per feat level (20 at level 2 gives 30), with 10
        // as the minimum value passed.
        if (spellHooks.sparks) spellHooks.sparks(hands, forward, &hero, slot.maxEffect + 5 * getFeatLevel(p, Feat::Fireball), 10);
        break;
    case SpellMagicMissile: {
        castGlow[p].fadeRate = -0.03f;
        static const int16_t kOffsets[5] = {0, -4000, 4000, -8000, 8000};
        // Missile count is half the hero level rounded up, capped at 5: level 1 gives 1, level 4
        // gives 2, level 9 or more gives 5. Offsets fan out alternately to each side, and only the
        // first missile plays the cast sound.
        const int n = std::clamp((r.level + 1) / 2, 0, 5);
        for (int i = 0; i < n; ++i)
            if (spellHooks.magicMissile) spellHooks.magicMissile(hands, forward, int16_t(h + kOffsets[i]), i == 0, &hero);
        break;
    }
    case SpellAcidArrow: {
        castGlow[p].fadeRate = -0.03f;
        const int L = getFeatLevel(p, Feat::AcidArrow);
        if (spellHooks.acidArrow) spellHooks.acidArrow(hands, forward, h, &hero, slot.minEffect + 5 * L, slot.maxEffect + 5 * L);
        break;
    }
    case SpellCircleOfProtection: {
        // Level 0 counts as 1. The damager lasts (L+1)×60 frames (180 at level 2) and the light
        // lasts L+2 seconds.
        int L = getFeatLevel(p, Feat::CircleOfProtection);
        if (L <= 0) L = 1;
        if (hero.loopSound == -1) playOnHero(hero, "spel_cas_copstart.anm");
        if (spellHooks.fireCircle) spellHooks.fireCircle(hero.position, (L + 1) * 60, 60.0f, &hero);
        const float start[4] = {255, 155, 0, -96};
        lightAt(raised, start, float(L + 2));
        // One maker starts 60 units ahead with heading 0x4000, and three more sit on a 60-unit
        // circle at thirds of a turn (0x5555 apart), each turned 0x717C from its place.
        if (spellHooks.fireTrailMaker) {
            const FireTrailValues first = {1.25f, 0.8f, 2.0f, 0, 0};
            const Vec3 ahead = {hero.position.x + 60, hero.position.y, hero.position.z};
            spellHooks.fireTrailMaker(ahead, 0x4000, nullptr, &hero, first, L);
            const FireTrailValues ring = {0.375f, 0, 2.0f, 0, 0};
            for (int j = 0; j < 3; ++j) {
                const int16_t a = int16_t(j * 0x5555);
                const Vec3 at = {hero.position.x + 60 * cosAngle16(a), hero.position.y + 60 * sinAngle16(a), hero.position.z};
                spellHooks.fireTrailMaker(at, int16_t(a + 0x717C), nullptr, &hero, ring, L);
            }
        }
        break;
    }
    case SpellBallLightning:
        if (spellHooks.ballLightning) spellHooks.ballLightning(hands, h, &hero, getFeatLevel(p, Feat::BallLightning));
        break;
    case SpellMordenSword: {
        const float start[4] = {0, 155, 255, -96};
        lightAt(raised, start, 1.0f);
        const Vec3 above = {hero.position.x, hero.position.y, hero.position.z + 60};
        if (spellHooks.quilletBlade) spellHooks.quilletBlade(above, h, &hero, getFeatLevel(p, Feat::MordenSword) - 1);
        break;
    }
    case SpellOtilukes: {
        const Vec3 v = {350.0f * cosAngle16(h), 350.0f * sinAngle16(h), 0};
        if (spellHooks.iceBall) spellHooks.iceBall(hands, v, &hero, slot.maxEffect + 5 * getFeatLevel(p, Feat::Otilukes));
        break;
    }
    case SpellKnockback: {
        EmitterDef* look = repulsionRingLook();
        // Particles go out every 300 angle units, 219 in all. The int16_t cast wraps values above
        // 32767 to the same direction on the circle.
        for (int32_t a = 0; a < 65536; a += 300) {
            const Vec3 v = {100.0f * cosAngle16(int16_t(a)), 100.0f * sinAngle16(int16_t(a)), 0};
            emitParticle(look, raised, v, 0.0f);
        }
        playOnHero(hero, "spel_cas_repulsion.anm");
        const float start[4] = {0, 155, 255, -96};
        lightAt(raised, start, 0.8f);
        const int L = getFeatLevel(p, Feat::Knockback);
        // Extra damage is trunc((5L)^1.1): level 2 gives trunc(12.59) = 12, level 0 gives 0.
        const int damage = slot.maxEffect + int(std::trunc(std::pow(5.0 * L, 1.1)));
        applyAreaDamage(&hero, &hero.position, damage, 60.0f, 240.0f, 0x100900);
        break;
    }
    default:
        break; // powerattack, infernoarrow and a passive slot release nothing
    }
}

void oneShotFrame(Player& hero, PlayerRecord& r, const SpellSlot& slot, const Vec3& hands, const Vec3& forward) {
    const int p = indexOf(hero);
    if (hero.castPhase == 0) {
        // The first frame takes glow colours and fade rate from the slot; a glow rate that is not
        // a number gives 0 instead.
        castGlow[p].fadeRate = std::isfinite(slot.glowRate) ? slot.glowRate : 0.0f;
        setGlow(p, slot.glowColourA[0], slot.glowColourA[1], slot.glowColourA[2], slot.glowColourB[0],
                slot.glowColourB[1], slot.glowColourB[2], slot.glowColourB[3]);
        hero.castPhase = 1;
        pushCast(hero, true);
    }
    // Release happens once: phase 2 stops a second release while the clip plays on.
    if (castBlendIn(hero) >= 1.0f && hero.castPhase == 1) {
        releaseOneShot(hero, r, slot, hands, forward);
        hero.castPhase = 2;
    }
    // The glow step is set to fade, but the fade rate set on the first frame is kept.
    if (oneShotEnded(hero)) {
        stopLoop(hero);
        castGlow[p].step = -1;
        hero.castPhase = 0;
        hero.heroState = HeroReady;
    }
}

// The state's end of the whirlwind and the quake: when the pushed clip has played.
void endAbilityWhenPlayed(Player& hero) {
    // While bit 0x8 is still set the pushed clip is playing and the state goes on; after that the
    // top channel fades out at 1/12 per frame.
    if (hero.anim.flags & 0x8) return;
    hero.stateStartTick = gameTick;
    if (hero.anim.count > 0) {
        AnimChannel& top = hero.anim.channels[hero.anim.count - 1];
        top.outWeight = 1.0f;
        top.outRate = -1.0f / 12.0f;
    }
    hero.heroState = HeroReady;
}

} // namespace

HeroSpellHooks setHeroSpellHooks(const HeroSpellHooks& hooks) {
    HeroSpellHooks old = spellHooks;
    spellHooks = hooks;
    return old;
}

const HeroSpellHooks& heroSpellHooks() { return spellHooks; }

// Returns true only when the hero enters HeroCast. Refusals, and the abilities that switch state
// or queue an arrow themselves, return false.
bool heroCastStart(Player& hero, const PadState& pad) {
    PlayerRecord& r = recordOf(hero);
    const int p = indexOf(hero);
    if (r.selectedSpell < 0 || r.selectedSpell >= kSpellSlots) return false;
    const SpellSlot& slot = r.spells[r.selectedSpell];
    if (slot.id < 0) return false;
    const uint32_t magic = padActionMasks[p][ActMagic];
    // The four base channels of a hero without clips may be missing: fewer count as none above.
    const bool trigger = slot.costMode == CastTimed ? (pad.pressed & magic) && hero.anim.count <= 4
                                                    : (pad.held & magic) && r.mana > 1.0f;
    if (!trigger) return false;
    const HeroWorldHooks& w = heroWorld();
    const bool peaceful = w.levelFlags && (w.levelFlags() & kLevelPeaceful);
    // Cooldown or a peaceful level blocks the cast; the shout plays only when peace alone blocked
    // it.
    if (peaceful || hero.castCooldown != 0) {
        if (peaceful && hero.castCooldown == 0) playHeroReaction(p, 5);
        return false;
    }
    const ItemInstance* weapon = heroWeapon(r);
    switch (slot.id) {
    case SpellPowerAttack:
        // Power attack is refused while an attack is queued, an extra animation channel plays or
        // weapon style 4 is in use. The whirlwind and the fist need style 2, and the fist also
        // needs a hammer when a weapon is held; holding none passes.
        if (hero.attackQueued || hero.anim.count > 4 || r.weaponStyle == 4) return false;
        break;
    case SpellWhirlwind:
        if (r.weaponStyle != 2) return false;
        break;
    case SpellClangeddinsFist:
        if (r.weaponStyle != 2 || (weapon && !(weapon->modifiers & ItemMod::Hammer))) return false;
        break;
    case SpellMordenSword:
        // One blade at a time; the can't-do sound plays only on the press itself, so holding the
        // button does not repeat it.
        if (liveBladeCount > 0) {
            if (pad.pressed & magic)
                if (const uint8_t* clip = requireLumpEntry("fx.lmp", "game_butn_cantdo.anm"))
                    playEffectOnObject(clip, nullptr, 1.0f);
            return false;
        }
        break;
    default:
        break;
    }
    if (slot.displayGroup == 0) return false;
    const float cost = costOf(slot);
    // Channelled spells are only checked here and pay per frame in channelledFrame.
    if (r.mana < cost) {
        playHeroReaction(p, 3);
        return false;
    }
    if (slot.costMode != CastChannelled) r.mana -= cost;

    switch (slot.id) {
    case SpellBullRush: {
        const uint8_t* model = hero.heroClip(kHeroModelRow);
        const VifHeader view = model ? modelView(model) : VifHeader{};
        // Trails start at attachment points 7 to 11, or at the hero's position when there is no
        // model.
        for (int i = 0; i < 5; ++i) {
            Vec3 at = hero.position, dir;
            if (view) attachmentPosition(view, hero.position, hero.heading, &hero.anim, 7 + i, &at, &dir, 1.0f);
            hero.rushTrails[i] = trailRefOf(createTrail(at, 1, 344, 0.3f, 0, 50, 50, 90, 60));
        }
        hero.stateStartTick = gameTick;
        hero.castCooldown = slot.rechargeFrames;
        playOnHero(hero, "spel_cas_bullstart.anm");
        hero.heroState = HeroRush;
        faceMousePoint(p);
        hero.rushHitDone = 0;
        return false;
    }
    case SpellWhirlwind:
        playOnHero(hero, "spel_cas_whirlwind.anm");
        hero.stateStartTick = gameTick;
        playHeroReaction(p, 9);
        hero.heroState = HeroWhirlwind;
        pushFromDwarfLump(hero, "dha_whirlwind.anm");
        return false;
    case SpellClangeddinsFist:
        hero.stateStartTick = gameTick;
        hero.heroState = HeroQuake;
        faceMousePoint(p);
        pushFromDwarfLump(hero, "dha_quake.anm");
        return false;
    case SpellFlamingArrow:
    case SpellExplodingArrow:
    case SpellMultiShot:
    case SpellShockArrow:
    case SpellIceArrow:
        // A hero not in style 4 switches to weapon set 1 when that set resolves to a weapon. In
        // style 4, a missing quiver equips the last one; otherwise an attack is queued with arrow
        // code 1, 2, 3, 5 or 6 (shock).
        if (r.weaponStyle != 4 && resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), 1))) r.currentWeaponSet = 1;
        if (r.weaponStyle == 4) {
            if (resolveItemRef(&r, r.equipment[SlotQuiver]) == nullptr) {
                equipLastQuiver(p);
            } else {
                hero.attackQueued = 1;
                hero.arrowAbility = slot.id == SpellFlamingArrow ? 1 : slot.id == SpellExplodingArrow ? 2
                                  : slot.id == SpellMultiShot    ? 3 : slot.id == SpellIceArrow     ? 5 : 6;
            }
            quiverWarnings(p);
        }
        // The arrow pays when it flies.
        if (slot.costMode != CastChannelled) r.mana += cost;
        return false;
    default:
        // The slot index is stored so the cast state keeps using this slot even if the selection
        // changes mid-cast.
        hero.castCooldown = slot.rechargeFrames;
        r.castSpellSlot = r.selectedSpell;
        playHeroReaction(p, 10);
        hero.heroState = HeroCast;
        faceMouseFromHands(p);
        return true;
    }
}

void heroCastState(Player& hero, const PadState& pad) {
    PlayerRecord& r = recordOf(hero);
    const int p = indexOf(hero);
    // A stored slot out of range ends the cast at once instead of indexing the spell array.
    if (r.castSpellSlot < 0 || r.castSpellSlot >= kSpellSlots) {
        hero.castPhase = 0;
        hero.heroState = HeroReady;
        return;
    }
    const SpellSlot& slot = r.spells[r.castSpellSlot];
    hero.advanceHeroAnimation(1.0f);
    const Vec3 hands = heroHandPoint(hero);
    // The forward velocity is 240 units along the heading, passed to one-shot releases such as
    // missiles and arrows.
    const Vec3 forward = {240.0f * cosAngle16(hero.heading), 240.0f * sinAngle16(hero.heading), 0};
    hero.move(MoveTurnOnly, pad);
    // A fresh cast sets the glow step to 1; channelled and timed frames may then change it.
    if (hero.castPhase == 0) castGlow[p].step = 1;
    switch (slot.costMode) {
    case CastChannelled: channelledFrame(hero, pad, r, slot, hands); break;
    case CastTimed: timedFrame(hero, r, slot); break;
    default: oneShotFrame(hero, r, slot, hands, forward); break;
    }
}

void stopRushTrails(Player& hero) {
    // Each ribbon is deactivated and its reference cleared, so a second call finds nothing to
    // stop.
    for (TrailRef& ref : hero.rushTrails) {
        if (TrailRibbon* t = resolveTrailRef(ref)) t->active = 0;
        ref = TrailRef::None;
    }
}

void heroRushState(Player& hero, const PadState& pad) {
    const uint8_t* model = hero.heroClip(kHeroModelRow);
    const VifHeader view = model ? modelView(model) : VifHeader{};
    if (view) {
        for (int i = 0; i < 5; ++i) {
            Vec3 at, dir;
            attachmentPosition(view, hero.position, hero.heading, &hero.anim, 7 + i, &at, &dir, 1.0f);
            // The five trails follow the same attachment points they were made at.
            addTrailPoint(resolveTrailRef(hero.rushTrails[i]), at);
        }
        // Particles from the body's points, by the points' sizes cubed, at most 20 a frame.
        static int32_t nextPoint = 0;
        static float owed = 0;
        const int32_t count = modelPointCount(view);
        EmitterDef* look = rushBodyLook();
        int emitted = 0;
        // Points are taken until 20 particles are out; a body whose points have no size stops
        // after a bounded walk.
        for (int visited = 0; count > 0 && emitted < 20 && visited < 64 * count; ++visited) {
            nextPoint = (nextPoint + 1) % count;
            Vec3 at;
            float s = 0;
            modelPointPosition(view, &hero.anim, hero.position, hero.heading, nextPoint, at, &s, 1.0f);
            // Each visited point adds its size cubed, and each particle costs 2.8315e12, so a
            // point of size about 14150 earns roughly one particle. The jitter k for that size is
            // about 5 units.
            owed += s * s * s;
            while (owed > 0 && emitted < 20) {
                owed -= 2.8315e12f;
                const float a1 = randomUnitFloat() - 0.5f, a2 = randomUnitFloat() - 0.5f, a3 = randomUnitFloat() - 0.5f;
                const float b1 = randomUnitFloat() - 0.5f, b2 = randomUnitFloat() - 0.5f, b3 = randomUnitFloat() - 0.5f;
                const float c = randomUnitFloat();
                const float k = s * 0.0003535f;
                emitParticle(look, {at.x + a1 * k, at.y + a2 * k, at.z + a3 * k}, {b1 * 3.14f, b2 * 3.14f, b3 * 3.14f}, c * 0.4f);
                ++emitted;
            }
        }
    }
    // Channel 3 is held fully in with no fade-out while the rush lasts.
    if (hero.anim.count > 3) {
        AnimChannel& sprint = hero.anim.channels[3];
        sprint.inRate = 0.1f;
        sprint.outWeight = 1.0f;
        sprint.outRate = 0;
    }
    hero.advanceHeroAnimation(2.0f);
    hero.move(MoveRush, pad);
    // The move may leave the rush state; the trails stop on that frame.
    if (hero.heroState != HeroRush) stopRushTrails(hero);
}

void heroWhirlwindState(Player& hero) {
    const int32_t t = gameTick - hero.stateStartTick;
    hero.advanceHeroAnimation(1.0f);
    // On ticks 1 and 20, objects in a 96 by 96 by 72 box are gathered into the sweep list, leaving
    // out the hero and anything with a bit of 0x25 set.
    if (t == 1 || t == 20) {
        const Vec3 lo = {hero.position.x - 48, hero.position.y - 48, hero.position.z};
        const Vec3 hi = {hero.position.x + 48, hero.position.y + 48, hero.position.z + 72};
        GameObject* found[256];
        const int n = queryObjectsInBox(&lo, &hi, found, 256);
        unlinkAll(&hero.sweepList);
        for (int i = 0; i < n; ++i)
            if (found[i] != &hero && !(found[i]->flags & 0x25))
                linkMembership(&hero.sweepList, &found[i]->references, found[i]);
    }
    hero.target.clear();
    // The threshold starts at 16384 (a quarter turn) and drops 1642.5 per tick: about -41 at t 10
    // and -16466 at t 20. From t 30 on the value is past the int16 range and wraps.
    const int16_t threshold = int16_t(int32_t(std::trunc(16384.0 - 1642.50626566416 * t)));
    {
        ListWalk walk(&hero.sweepList);
        while (GameObject* o = walk.current()) {
            // Advancing before any unlink keeps the walk valid when the current object is removed.
            walk.advance();
            const int16_t to = headingOfOffset(o->position.x - hero.position.x, o->position.y - hero.position.y);
            // An object whose bearing from the heading exceeds the threshold is unlinked and hit,
            // so each gathered object is hit at most once per gathering.
            if (int16_t(to - hero.heading) > threshold) {
                for (MembershipLink* n = hero.sweepList; n; n = n->next)
                    if (n->owner == o) {
                        unlinkMembership(n);
                        break;
                    }
                hero.meleeHit(o);
            }
        }
    }
    endAbilityWhenPlayed(hero);
}

void heroQuakeState(Player& hero) {
    PlayerRecord& r = recordOf(hero);
    const int p = indexOf(hero);
    const int32_t t = gameTick - hero.stateStartTick;
    hero.advanceHeroAnimation(1.0f);
    // The shout and effect come at tick 30 and the blow at tick 51.
    if (t == 30) {
        playHeroReaction(p, 9);
        playOnHero(hero, "spel_cas_clangadin.anm");
    }
    if (t == 51) {
        const HeroWorldHooks& w = heroWorld();
        const float c = cosAngle16(hero.heading), s = sinAngle16(hero.heading);
        for (int k = 0; k < 8; ++k) {
            // Sixteen draws from the game generator place eight effects within 12 units of a point
            // 36 units ahead.
            const uint32_t r1 = gameRandom(), r2 = gameRandom();
            const Vec3 at = {hero.position.x - 12 + float(r1 % 24) + 36 * c, hero.position.y - 12 + float(r2 % 24) + 36 * s,
                             hero.position.z};
            if (w.spawnEffect) w.spawnEffect(2, at);
        }
        if (w.cameraShake) w.cameraShake(24.0f);
        const int sel = std::clamp<int>(r.selectedSpell, 0, kSpellSlots - 1);
        // Damage uses the selected slot, clamped into range, rather than the slot the cast started
        // with.
        applyAreaDamage(&hero, &hero.position, r.spells[sel].maxEffect, 120.0f, 300.0f, 0x2000);
    }
    endAbilityWhenPlayed(hero);
}

void endHeroChannel(Player& hero) {
    PlayerRecord& r = recordOf(hero);
    if (hero.loopSound != -1) stopSound(hero.loopSound);
    hero.loopSound = -1;
    // The bolt and arcs are released only when the record belongs to this hero or has no player,
    // so another object cannot clear a live hero's bolt.
    if (r.player == &hero || !r.player) {
        r.lightningBolt = nullptr;
        if (spellHooks.releaseLightningArcs) spellHooks.releaseLightningArcs(indexOf(hero));
    }
}
