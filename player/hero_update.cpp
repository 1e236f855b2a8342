// The hero object's construction, its per-frame state machine (ready, jump, stagger and dead
// here; the attack and block states in hero_combat.cpp, the cast and ability states in
// hero_spells.cpp), and its upkeep: the damage reaction, regeneration and footsteps.
#include "player/player.h"

#include "audio/anim_sounds.h"
#include "engine/math/gamerandom.h"
#include "play/pause.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_combat.h"
#include "player/hero_spells.h"
#include "player/hero_stats.h"
#include "player/hero_world.h"
#include "player/hero_reactions.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "player/potions.h"
#include "player/recall.h"
#include "render/water.h"
#include "script/conversation.h"
#include "play/story_flags.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cmath>

// Set by the cheat so it works once; nothing here clears it.
int32_t heroOneShotFlag = 0;
// One glow per player: level moves 3 per frame by step and is held to 0..80, and fade moves by
// fadeRate and is held to 0..1, both in update.
CastGlow castGlow[2] = {};
int32_t heroesInvulnerable = 0;

namespace {

// All members start null; every use here checks its hook first, so the hero runs with none
// installed.
HeroWorldHooks worldHooks{};

// Indices outside 0..1 are clamped, so an odd playerIndex uses a real record rather than reading
// out of bounds.
PlayerRecord& recordOf(const Player& hero) {
    return playerRecords[std::clamp(hero.playerIndex, 0, 1)];
}

// The record's float as the int16 hit points of the creature, saturated (records come from
// saves; a huge or non-finite value must not overflow the conversion).
uint32_t levelFlagsNow() { return worldHooks.levelFlags ? worldHooks.levelFlags() : 0; }

int16_t saturatedHitPoints(float value) {
    if (!(value == value)) return 0;
    return int16_t(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
}

// One potion-time step toward 0.
float stepTowardZero(float t) {
    // Each call moves 1/60 toward zero; a result at or below 0.01 snaps to 0, so 0.015 ends at 0
    // rather than a tiny negative.
    if (t > 0.01f) t -= 1.0f / 60.0f;
    else if (t < -0.01f) t += 1.0f / 60.0f;
    return t <= 0.01f ? 0.0f : t;
}

void pushStyle(Player& hero, int row, float blendIn, float blendOut, uint16_t flags) {
    // A style row without a clip pushes nothing, so the caller's state change still happens
    // without an animation.
    if (const uint8_t* clip = hero.styleClip(row)) pushAnimation(hero.anim, clip, blendIn, blendOut, flags);
}

} // namespace

HeroWorldHooks setHeroWorldHooks(const HeroWorldHooks& hooks) {
    // The previous hooks are returned so a caller can put them back.
    HeroWorldHooks old = worldHooks;
    worldHooks = hooks;
    return old;
}
const HeroWorldHooks& heroWorld() { return worldHooks; }

uint8_t Player::advanceHeroAnimation(float dt) {
    // A freeze level from 1 to 60 slows the animation by (60 - level)/60: 30 runs it at half speed
    // and 60 stops it; 0 or anything above 60 leaves full speed.
    if (freezeLevel >= 1 && freezeLevel <= 60) dt *= float(60 - freezeLevel) / 60.0f;
    return advanceAnimations(anim, dt, position);
}

void Player::playFootstep() {
    if (playRandomEffectAnim) playRandomEffectAnim(position, wading);
}

// The hit-reaction stagger: HeroStagger, the shout, the top channel cut, the reaction clip.
static void stagger(Player& hero) {
    hero.stateStartTick = gameTick;
    hero.heroState = HeroStagger;
    playHeroReaction(hero.playerIndex, 11);
    // The top channel is only told to fade out when more than four channels are stacked; its out
    // weight is capped at 1, so the fade takes at most 12 frames.
    if (hero.anim.count > 4) {
        AnimChannel& top = hero.anim.channels[hero.anim.count - 1];
        top.outRate = -1.0f / 12.0f;
        if (top.outWeight > 1.0f) top.outWeight = 1.0f;
    }
    pushStyle(hero, StyleHit, 0.1f, 0.1f, 8);
}

void Player::processDamage() {
    PlayerRecord& r = recordOf(*this);
    // The knockback bits are checked in order, so when several are set the first listed wins: 100
    // before 150 before 200.
    if (damageKinds & 0x200000) {
        float speed = 0;
        if (damageKinds & 0x1000) speed = 100;
        else if (damageKinds & 0x2000) speed = 150;
        else if (damageKinds & 0x100000) speed = 200;
        if (speed > 0) {
            knockbackSpeed = speed;
            stagger(*this);
        }
    }
    if (damageTaken > 0 && heroState != HeroDead) {
        // With the debug switch the damage becomes 0, though the steps below still run.
        if (heroesInvulnerable) damageTaken = 0;
        r.hitPoints -= float(damageTaken);
        const Vec3 chest = {position.x, position.y, position.z + 36.0f};
        if (damageKinds & (0x1 | 0x4 | 0x8)) {
            if (worldHooks.spawnBlood) worldHooks.spawnBlood(chest);
            // Gore one time in eight (the seed's bits 16 to 18).
            gameSeed = GameRandom::step(gameSeed);
            if (((gameSeed >> 16) & 7) == 0 && worldHooks.spawnGore) worldHooks.spawnGore(chest);
        }
        // The dissolve hook only runs when the killing hit carries bit 0x10.
        if ((damageKinds & 0x10) && r.hitPoints <= 0)
            if (worldHooks.dissolve) worldHooks.dissolve(this, heroClip(kHeroModelRow));
        damageTaken = 0;
        flags |= HitFlash;
        // Death clamps hit points to 0, sets NotAlive and NotSolid, and starts HeroDead with the
        // death clip when the model has one; the other hero reacts only if it is alive.
        if (r.hitPoints <= 0) {
            r.hitPoints = 0;
            flags |= NotAlive;
            if (const uint8_t* death = heroClip(kHeroDeathRow))
                pushAnimation(anim, death, 0.5f, 0.0f, 0x206);
            stateStartTick = gameTick;
            heroState = HeroDead;
            flags |= NotSolid;
            if (playerCount > 1) {
                const int other = playerIndex == 0 ? 1 : 0;
                if (playerRecords[other].hitPoints > 0) playHeroReaction(other, 2);
            }
        } else if (!(damageKinds & 0x400000) && heroState != HeroStagger && heroState != HeroJump) {
            // A fresh roll of 0..255 staggers the hero when it is below 40, about one hit in six
            // (class 3: below 2, under one in a hundred); hits with bit 0x400000, or a hero
            // already staggering or jumping, never roll.
            gameSeed = GameRandom::step(gameSeed);
            const uint32_t roll = (gameSeed >> 16) & 0xFF;
            if (roll < (r.heroClass == 3 ? 2u : 40u)) stagger(*this);
        }
    }
    // Cleared on every call, so a damage kind is only acted on in the frame it arrived.
    damageKinds = 0;
}

void Player::regenerateHealth() {
    PlayerRecord& r = recordOf(*this);
    const int p = std::clamp(playerIndex, 0, 1);
    // Natural regeneration only runs while alive and below maximum. Per frame it adds 0.0001 of
    // the maximum plus 0.0001 per CON modifier point, plus 0.00065 per Regeneration feat level and
    // per magic worth of each regenerating item. Example: a maximum of 100 and modifier 2, nothing
    // else, gives 0.0102 per frame.
    if (r.hitPoints > 0 && r.hitPoints < r.maxHitPoints) {
        float rate = 0.0001f * r.maxHitPoints + 0.0001f * abilityModifiers[AbilityCON];
        if (r.learnedFeats & Feat::Regeneration)
            rate += 0.00065f * float(getFeatLevel(p, Feat::Regeneration));
        for (int s = 0; s < kEquipSlots; ++s) {
            const ItemInstance* item = resolveItemRef(&r, r.equipment[s]);
            if (item && (item->modifiers & ItemMod::HealthRegeneration))
                rate += 0.00065f * float(itemMagicWorth(*item));
        }
        r.hitPoints = std::min(r.hitPoints + rate, r.maxHitPoints);
    }
    // A potion's heal adds healPerFrame on each call until healTime reaches 0, and still respects
    // the maximum.
    if (r.healTime > 0) {
        r.hitPoints = std::min(r.hitPoints + r.healPerFrame, r.maxHitPoints);
        r.healTime = stepTowardZero(r.healTime);
    }
    if (r.manaTime > 0) {
        r.mana = std::min(r.mana + r.manaPerFrame, r.maxMana);
        r.manaTime = stepTowardZero(r.manaTime);
    }
}

void Player::regenerateMana() {
    PlayerRecord& r = recordOf(*this);
    const int p = std::clamp(playerIndex, 0, 1);
    // Also returns when mana is NaN, since the comparison fails.
    if (!(r.mana < r.maxMana)) return;
    // Same scheme as health, using INT, the Meditation feat and magic-regenerating items, at
    // 0.000575 per level or worth.
    float rate = 0.0001f * r.maxMana + 0.0001f * abilityModifiers[AbilityINT];
    if (r.learnedFeats & Feat::Meditation)
        rate += 0.000575f * float(getFeatLevel(p, Feat::Meditation));
    for (int s = 0; s < kEquipSlots; ++s) {
        const ItemInstance* item = resolveItemRef(&r, r.equipment[s]);
        if (item && (item->modifiers & ItemMod::MagicRegeneration))
            rate += 0.000575f * float(itemMagicWorth(*item));
    }
    r.mana = std::min(r.mana + rate, r.maxMana);
}

namespace {

// The cheat: the exact button word, once per game, for both heroes.
void cheatCheck(Player& hero, const PadState& pad) {
    // The held word must equal the cheat buttons exactly, so holding any extra button prevents it.
    if (pad.held != kHeroCheatButtons || heroOneShotFlag) return;
    playHeroReaction(hero.playerIndex, 7);
    heroOneShotFlag = 1;
    for (int i = 0; i < std::clamp(playerCount, 0, 2); ++i) {
        PlayerRecord& r = playerRecords[i];
        r.gold = 124;
        // Class 3 keeps its level, hit points, mana and experience; every class gets the gold and
        // the feats.
        if (r.heroClass != 3) {
            r.level = r.earnedLevel = 7;
            r.attackBonus = 20;
            r.hitPoints = r.maxHitPoints = 150;
            r.mana = r.maxMana = 150;
            r.experience = 21000;
        }
        if (r.heroClass != 1) learnFeat(Feat::bit(10), i);
        if (r.heroClass == 2)
            for (int b : {31, 33, 3}) learnFeat(Feat::bit(b), i);
        for (int b : {9, 36, 12, 11, 40, 14, 15, 16, 5, 6, 39, 38, 7, 2, 1, 4}) learnFeat(Feat::bit(b), i);
        // Every feat row is set to level 1 before the three raises.
        for (int8_t& level : r.featLevels) level = 1;
        raiseFeatLevel(i, Feat::bit(9), 5);
        raiseFeatLevel(i, Feat::bit(35), 0);
        raiseFeatLevel(i, Feat::bit(38), 2);
    }
}

void readyState(Player& hero, const PadState& pad) {
    PlayerRecord& r = recordOf(hero);
    const uint32_t jump = padActionMasks[std::clamp(hero.playerIndex, 0, 1)][ActJump];
    // A jump needs the button pressed this frame (not held) and ground contact.
    if ((pad.pressed & jump) && r.groundTimer > 0) {
        const uint32_t level = worldHooks.levelFlags ? worldHooks.levelFlags() : 0;
        if (!(level & kLevelNoJumping)) {
            hero.jumpStarted = 1;
            hero.jumpLaunched = 0;
            hero.jumpShouted = 0;
            if (const uint8_t* clip = hero.styleClip(StyleJump))
                pushAnimationBlendIn(hero.anim, clip, 0.1f, 0x44);
            hero.heroState = HeroJump;
            return;
        }
        // On a no-jumping level the press falls through to the attack and walk below, skipping the
        // cast start this frame; class 1 gives no complaint.
        if (r.heroClass != 1) playHeroReaction(hero.playerIndex, 5);
    } else if (r.groundTimer > 0 && heroCastStart(hero, pad)) {
        return;
    }
    // An attack or block takes the frame before walking.
    if (heroAttackAndBlockStart(hero, pad)) return;
    const uint8_t steps = hero.move(MoveWalk, pad);
    if (steps & (kWalkStep | kRunStep)) hero.playFootstep();
}

void jumpState(Player& hero, const PadState& pad) {
    const AnimChannel* top = hero.anim.count > 0 ? &hero.anim.channels[hero.anim.count - 1] : nullptr;
    const bool noClip = !hero.styleClip(StyleJump);
    // The launch comes when the jump clip passes time 4.02, or at once when there is no jump clip;
    // jumpLaunched keeps this true in later frames.
    if ((top && top->time >= 4.02f) || hero.jumpLaunched || (noClip && hero.jumpStarted)) {
        // The shout, the splash and the upward speed happen once per jump, guarded by jumpShouted.
        if (!hero.jumpShouted) {
            if (hero.wading) {
                const Vec3 below = {hero.position.x, hero.position.y, hero.position.z - 32.0f};
                disturbWater(&below, 3000.0f, 24.0f);
            }
            playHeroReaction(hero.playerIndex, 12);
            hero.jumpShouted = 1;
            hero.verticalSpeed = 360.0f;
            hero.position.z += 0.02f;
        }
        hero.jumpLaunched = 1;
    }
    // Gravity only brakes the rise here: 360 less 13.5 per frame reaches 0 after 27 frames, and it
    // stops once verticalSpeed is no longer positive.
    if (hero.verticalSpeed > 0) hero.verticalSpeed -= 13.5f;
    hero.move(MoveWalk, pad);
}

void fadeCastGlow(const Player& hero) {
    CastGlow& glow = castGlow[std::clamp(hero.playerIndex, 0, 1)];
    // A step of -1 drains the glow level 3 per frame and the fade 0.05 per frame in update, so a
    // full glow is gone within 27 frames.
    glow.step = -1;
    glow.fadeRate = -0.05f;
}

void staggerState(Player& hero) {
    // A stagger during a cast ends the channel and its glow.
    if (hero.castPhase) {
        fadeCastGlow(hero);
        endHeroChannel(hero);
    }
    stopRushTrails(hero);
    if (hero.castPhase || hero.blockAnimActive) {
        // The channel below the top (the cast or block pose) fades at 7/120 per frame instead of
        // stopping at once.
        if (hero.anim.count > 1) hero.anim.channels[hero.anim.count - 2].outRate = -7.0f / 120.0f;
        hero.castPhase = 0;
        hero.blockAnimActive = 0;
    }
    hero.advanceHeroAnimation(1.0f);
    // Without a pushed one-shot (no clip) the stagger ends at once.
    if (!(hero.anim.flags & 0x8)) {
        // Returning to ready drops any armed arrow ability and queued attack so they do not fire
        // after the hit.
        hero.arrowAbility = 0;
        hero.attackQueued = 0;
        hero.stateStartTick = gameTick;
        hero.heroState = HeroReady;
    }
}

void deadState(Player& hero) {
    // Called on each dead frame, not only the first.
    endHeroChannel(hero);
    fadeCastGlow(hero);
    // The decal is placed once, exactly 90 ticks after death, and only with the hook installed.
    if (gameTick - hero.stateStartTick == 90 && worldHooks.addFloorDecal) {
        const int16_t angle = int16_t(gameRandom());
        const float size = 25.0f + float(gameRandom() % 10);
        const bool elf = recordOf(hero).heroClass == 1;
        // Headings are 16-bit angles with 32768 units for pi, so 7000 units is about 38 degrees;
        // class 1's pool sits 1 unit along its heading, every other class's 40 units along that
        // turned heading.
        const int16_t dir = int16_t(elf ? hero.heading : hero.heading - 7000);
        const float reach = elf ? 1.0f : 40.0f;
        const double a = dir * (M_PI / 32768.0);
        const Vec3 at = {hero.position.x + float(std::cos(a)) * reach,
                         hero.position.y + float(std::sin(a)) * reach, hero.position.z};
        worldHooks.addFloorDecal(at, angle, size);
    }
    hero.advanceHeroAnimation(1.0f);
}

} // namespace

void Player::update() {
    PlayerRecord& r = recordOf(*this);
    // The afflictions, knockback, int16 hit points and light update every frame before any early
    // return below, including the mode path.
    updateAfflictions(heroClip(kHeroModelRow));
    applyKnockback(1.0f);
    continuousCastFlag = 0;
    hitPoints = saturatedHitPoints(r.hitPoints);
    updateHeroLight();

    if (spawnGrace) {
        --spawnGrace;
        // The hero is shown again once fewer than 20 grace frames remain.
        if (spawnGrace < 20) flags &= ~Hidden;
    }

    const PadState& own = padStates[std::clamp(playerIndex, 0, 1)];
    if (r.hitPoints > 0) {
        const bool quiet = !scriptOwnsCamera && !cutScenePlaying && !menuPaused &&
                           (!modalPauseFlag || activeConversation);
        if (quiet && own.held == 0) {
            // Idle remarks need a quiet screen and no held buttons; the next threshold is
            // (playerIndex*45 + 60 + 0..29) * 60 frames, which is 3600..5340 for player 0 and
            // 6300..8040 for player 1.
            if (++idleFrames > idleRemarkAt) {
                playHeroReaction(playerIndex, 1);
                idleRemarkAt = int16_t((playerIndex * 45 + 60 + int(gameRandom() % 30)) * 60);
                idleFrames = 0;
            }
        } else if (!quiet) {
            idleFrames = 0;
        }
    }
    if (castCooldown > 0) --castCooldown;
    // Below 40% health, and outside cut scenes, the pad pulses twice every 64 ticks: a stronger
    // pulse at 0 and a weaker one at 20.
    if (!cutScenePlaying && r.hitPoints > 0 && r.maxHitPoints > 0 &&
        r.hitPoints / r.maxHitPoints < 0.4f) {
        if (gameTick % 64 == 0) startPadRumble(playerIndex, 0.12f, 1.0f);
        else if (gameTick % 64 == 20) startPadRumble(playerIndex, 0.09f, 1.0f);
    }

    // A nonzero mode skips input, regeneration, damage and the state machine: state 0 only
    // animates, and state 1 walks toward its goal (class 2 animating at double speed).
    if (mode != 0) {
        if (heroState == 0) {
            advanceHeroAnimation(1.0f);
        } else if (heroState == 1) {
            const uint8_t events = advanceHeroAnimation(r.heroClass == 2 ? 2.0f : 1.0f);
            if (events & 1) playFootstep();
            headForGoal();
        }
        return;
    }

    const ItemInstance* weapon =
        resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), std::clamp<int>(r.currentWeaponSet, 0, 1)));
    // Every eighth AI frame, the enchantment glow moves 0.1 toward 1 if any of up to 64 objects
    // within 240 units on each axis matches the flag test, and otherwise toward 0.
    if (onAiFrame(8)) {
        GameObject* found[64];
        const Vec3 lo = {position.x - 240, position.y - 240, position.z - 240};
        const Vec3 hi = {position.x + 240, position.y + 240, position.z + 240};
        const int n = queryObjectsInBox(&lo, &hi, found, 64);
        bool enemy = false;
        for (int i = 0; i < n; ++i) enemy |= (found[i]->flags & 0x34) == 0x10;
        enchantGlow = enemy ? std::min(enchantGlow + 0.1f, 1.0f) : std::max(enchantGlow - 0.1f, 0.0f);
    }
    // The wielded weapon's enchantments, brighter near enemies (a script's camera hides them
    // outside cut scenes).
    if (weapon && (!scriptOwnsCamera || cutScenePlaying) && worldHooks.weaponEnchantEffects)
        worldHooks.weaponEnchantEffects(*weapon, &r.weaponEffectState, position, heading,
                                        heroClip(kHeroModelRow), &anim, enchantGlow,
                                        heroState == HeroSwing);

    // While input is blocked the state handlers still run but see the neutral pad, so states
    // finish without new input.
    const bool blocked = inputLockFrames || activeConversation || scriptOwnsCamera || spawnGrace ||
                         recallCountdown;
    const PadState& pad = blocked ? neutralPad : own;
    // Checked against the possibly neutral pad, so the cheat cannot fire while input is blocked.
    cheatCheck(*this, pad);
    CastGlow& glow = castGlow[std::clamp(playerIndex, 0, 1)];
    glow.fade = std::clamp(glow.fade + glow.fadeRate, 0.0f, 1.0f);
    glow.level = std::clamp(glow.level + 3 * glow.step, 0, 80);
    // The walk velocity starts from zero each frame.
    moveVelocity[0] = moveVelocity[1] = 0;
    attackLength = heroRecoveryTime(playerIndex);

    const uint32_t* masks = padActionMasks[std::clamp(playerIndex, 0, 1)];
    // Potions trigger on a press, not a hold, and work in every state.
    if (pad.pressed & masks[ActHealth]) drinkPotion(playerIndex, 0);
    if (pad.pressed & masks[ActMana]) drinkPotion(playerIndex, 1);

    if (!(flags & NotAlive)) {
        regenerateHealth();
        regenerateMana();
        const float kill = worldHooks.killHeight ? worldHooks.killHeight() : -1.0e30f;
        // Falling below the kill height sets 10000 damage with no damage kinds, so the death goes
        // through processDamage without blood or knockback; invulnerable heroes stay visible and
        // take no damage.
        if (position.z < kill) {
            if (!heroesInvulnerable) flags |= Hidden;
            damageTaken = 10000;
            damageKinds = 0;
        }
        processDamage();
        // Weapon switching and use prompts are only updated for a living hero with no input lock,
        // conversation or script camera.
        if (!inputLockFrames && !activeConversation && !scriptOwnsCamera) {
            updateWeaponSwitch(pad);
            updateInteraction(pad);
        }
    }

    // The block is only recorded as a request here.
    if ((pad.pressed & masks[ActBlock]) && !(levelFlagsNow() & kLevelPeaceful) && canBlock(playerIndex))
        blockRequested = 1;

    // Exactly one handler runs per frame, chosen by the state at this point; a state changed
    // inside a handler takes effect next frame.
    switch (heroState) {
    case HeroShot: heroShotState(*this, pad); break;
    case HeroSwing: heroSwingState(*this, pad); break;
    case HeroReady: readyState(*this, pad); break;
    case HeroStagger: staggerState(*this); break;
    case HeroDead: deadState(*this); break;
    case HeroJump: jumpState(*this, pad); break;
    case HeroCast: heroCastState(*this, pad); break;
    case HeroBlock: heroBlockState(*this, pad); break;
    case HeroRush: heroRushState(*this, pad); break;
    case HeroWhirlwind: heroWhirlwindState(*this); break;
    case HeroQuake: heroQuakeState(*this); break;
    default: break; // a value outside the states runs no handler
    }
    // The cast light updates after the handler, so it sees this frame's state.
    updateCastLight();
}
