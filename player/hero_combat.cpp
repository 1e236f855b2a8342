// The hero's weapon combat: recovery time, attack and block starts, the bow shot with arrows
// and quivers, the targeting line, the melee chain with its tables and sweeping blows, one
// melee blow, and blocking.
#include "player/hero_combat.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "play/hud_timers.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "player/feats.h"
#include "player/hero_reactions.h"
#include "player/hero_spell_hooks.h"
#include "player/hero_stats.h"
#include "player/hero_world.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "render/glow_sprites.h"
#include "render/vif_model.h"
#include "world/world_sweeps.h"
#include "play/story_flags.h"
#include "script/script_threads.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Style 4 is the bow: it has no chain row or lunge, and the ready state sends it down the shot
// path instead of the swing path.
constexpr int kStyleBow = 4;
// Style 5 (no weapon) reads chain row 4 in meleeChainRow.
constexpr int kStyleNoWeapon = 5;

// Rows by weapon style (4, the bow, has none); the drow hero's row after them.
const MeleeChainRow kChainRows[] = {
    {4, {0, 16, 34, 58, 94, kChainNever}, {0.333f, 0.667f, 1.067f, 1.667f, 0}, {0, 16, 34, 58, 94, kChainNever}, true},
    {3, {0, 19, 52, 88, kChainNever, kChainNever}, {0.433f, 0.967f, 1.633f, 0, 0}, {0, 19, 52, 88, kChainNever, kChainNever}, false},
    {3, {0, 22, 54, 82, kChainNever, kChainNever}, {0.533f, 1.067f, 1.7f, 0, 0}, {0, 22, 54, 82, kChainNever, kChainNever}, false},
    {4, {0, 16, 34, 58, 94, kChainNever}, {0.333f, 0.667f, 1.067f, 1.667f, 0}, {0, 16, 34, 58, 94, kChainNever}, false},
    {1, {0, 12, kChainNever, kChainNever, kChainNever, kChainNever}, {0.32f, 0, 0, 0, 0}, {0, 12, kChainNever, kChainNever, kChainNever, kChainNever}, false},
    {5, {0, 16, 34, 55, 82, 112}, {0.333f, 0.667f, 1.067f, 1.467f, 2.0f}, {0, 16, 34, 55, 82, 112}, false},
};
// Row 5 is chosen for the HeroDrow class before the style is looked at, so his chain ignores the
// weapon style.
constexpr int kDrowChainRow = 5;

// Lunges by class (0..2) and style (0..3); the drow hero lunges the same in every style.
const LungeWindow kLunges[3][4] = {
    {{77.656f, 25.98f, 97.98f}, {48.34f, 40.02f, 90}, {48.4f, 40.02f, 96}, {77.258f, 25.98f, 97.98f}},
    {{67, 25.98f, 97.98f}, {48.34f, 40.02f, 90}, {48.4f, 40.02f, 96}, {59.5f, 25.98f, 97.98f}},
    {{54.096f, 25.98f, 97.98f}, {29.26f, 40.02f, 90}, {28.203f, 40.02f, 96}, {45.252f, 25.98f, 97.98f}},
};
const LungeWindow kDrowLunge = {62.707f, 25.98f, 112.02f};

// The index is clamped to 0..1, so an out-of-range playerIndex reads record 0 or 1 and never
// leaves the two-entry arrays.
PlayerRecord& recordOf(const Player& hero) { return playerRecords[std::clamp(hero.playerIndex, 0, 1)]; }
int indexOf(const Player& hero) { return std::clamp(hero.playerIndex, 0, 1); }

const uint32_t* masksOf(const Player& hero) { return padActionMasks[indexOf(hero)]; }

// Without a levelFlags hook every level counts as not peaceful.
bool peacefulLevel() {
    const HeroWorldHooks& w = heroWorld();
    return w.levelFlags && (w.levelFlags() & kLevelPeaceful);
}

// A missing fx.lmp entry plays nothing.
void playOnHero(Player& hero, const char* name, float volume = 1.0f) {
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", name)) playEffectOnObject(clip, &hero, volume);
}

// "<stem>%d.anm" with a random number 1 to 4.
void playNumberedOnHero(Player& hero, const char* stem) {
    char name[48];
    // gameRandom() % 4 gives 0..3 and the +1 makes it 1..4; for example stem "swsh_sml" and a draw
    // of 6 give "swsh_sml3.anm".
    std::snprintf(name, sizeof name, "%s%d.anm", stem, int(gameRandom() % 4) + 1);
    playOnHero(hero, name);
}

// No weapon counts as no modifiers, so every modifier test below reads false.
uint64_t weaponModifiers(const ItemInstance* weapon) { return weapon ? weapon->modifiers : 0; }

// The difference is cut to 16 bits, so it wraps into -32768..32767 with 0 straight ahead and
// 0x4000 a quarter turn to the positive side.
int16_t relativeAngle(const Player& hero, const GameObject& o) {
    const int16_t to = headingOfOffset(o.position.x - hero.position.x, o.position.y - hero.position.y);
    return int16_t(to - hero.heading);
}

// The quiver slot only counts when it resolves to an item whose type is a quiver.
ItemInstance* quiverOf(PlayerRecord& r) {
    ItemInstance* q = resolveItemRef(&r, r.equipment[SlotQuiver]);
    const ItemType* t = q ? itemTypeOf(q) : nullptr;
    return t && t->kind == KindQuiver ? q : nullptr;
}

const SpellSlot* selectedSlot(PlayerRecord& r) {
    if (r.selectedSpell < 0 || r.selectedSpell >= kSpellSlots) return nullptr;
    return &r.spells[r.selectedSpell];
}

// The per-frame weight of the channels above the base one.
void setUpperChannels(Player& hero, float weight) {
    // Channel 0, the base, is left alone.
    for (int i = 1; i < hero.anim.count; ++i) {
        hero.anim.channels[i].inWeight = weight;
        hero.anim.channels[i].outWeight = weight;
    }
}

void fadeTopChannel(Player& hero, float outWeight, float outRate) {
    if (hero.anim.count == 0) return;
    AnimChannel& top = hero.anim.channels[hero.anim.count - 1];
    // A negative outWeight keeps the channel's current out weight and sets only its rate.
    if (outWeight >= 0) top.outWeight = outWeight;
    top.outRate = outRate;
}

// One arrow of a shot.
void fireArrow(Player& hero, int type, const Vec3& origin, int16_t angle, float vz, int minDamage,
               int maxDamage, const ItemInstance& weapon, uint32_t hitKinds) {
    const EquipmentModelRow* row = equipmentModelRow(0);
    // Horizontal speed is 400 along the angle; for example angle 0x4000 gives a velocity of about
    // (0, 400, vz).
    const Vec3 v = {400.0f * cosAngle16(angle), 400.0f * sinAngle16(angle), vz};
    PlayerRecord& r = recordOf(hero);
    // Without an arrow hook the shot spawns nothing, but releaseArrows still takes arrows and
    // mana.
    if (const auto arrow = heroSpellHooks().arrow)
        arrow(type, row ? row->modelData : nullptr, row ? row->textureData : nullptr, origin, v,
              int16_t(angle - 0x4000), &hero, minDamage, maxDamage, itemEnchantment(weapon),
              int(uint32_t(weapon.modifiers)), r.attackBonus + hero.abilityModifiers[AbilityDEX],
              int(hitKinds));
}

// The arrow volley of the release frame.
void releaseArrows(Player& hero) {
    PlayerRecord& r = recordOf(hero);
    const int p = indexOf(hero);
    ItemInstance* quiver = quiverOf(r);
    // With no quiver nothing happens: no sound, no mana spent, no arrow taken.
    if (!quiver) return;
    const Vec3 origin = {hero.position.x, hero.position.y, hero.position.z + 48.0f};
    const uint32_t spreadDraw = gameRandom();
    // The spread is in 16-bit angle units (65536 to a turn): -250..249 with the Accuracy feat,
    // else -1000..999, about ±5.5 degrees.
    const int32_t spread = (r.learnedFeats & Feat::Accuracy) ? int32_t(spreadDraw % 500) - 250
                                                             : int32_t(spreadDraw % 2000) - 1000;
    const int16_t theta = int16_t(hero.heading + spread);
    const float vz = float(int32_t(gameRandom() % 60) - 30);
    const int a = hero.arrowAbility;
    int n = quiver->count;
    // With ability 3 the MultiShot level comes off the count as well; for example a quiver of 10
    // with MultiShot 2 gives n 8 and left 7, the three arrows fired below.
    if (a == 3) n -= getFeatLevel(p, Feat::MultiShot);
    const int left = std::max(n - 1, 0);

    const ItemInstance* weapon = heroWeapon(r);
    if (!weapon) return;
    const ItemType* wt = itemTypeOf(weapon);
    runActionNow("*arrowShootNotify");
    playNumberedOnHero(hero, "swsh_arrow");

    int lo = 0, hi = 0;
    itemDamageRange(*weapon, &lo, &hi);
    const SpellSlot* slot = selectedSlot(r);
    // Ability arrows take the selected spell slot's effect range in place of the weapon's, plus a
    // feat bonus; without a slot they keep the weapon range and get no bonus.
    if (a != 0 && slot) {
        lo = slot->minEffect;
        hi = slot->maxEffect;
        // trunc((5L)^e); for example FlamingArrow level 2 gives lo +10 and hi +trunc(10^1.1) =
        // +12.
        auto powered = [](int L, double e) { return int(std::trunc(std::pow(5.0 * L, e))); };
        if (a == 1) {
            const int L = getFeatLevel(p, Feat::FlamingArrow);
            lo += 5 * L, hi += powered(L, 1.1);
        } else if (a == 5) {
            const int L = getFeatLevel(p, Feat::IceArrow);
            lo += 5 * L, hi += powered(L, 1.2);
        } else if (a == 6) {
            const int L = getFeatLevel(p, Feat::ShockArrow);
            lo += 5 * L, hi += powered(L, 1.3);
        } else if (a == 2) {
            hi += 5 * getFeatLevel(p, Feat::ExplodingArrow);
        }
    } else if (a == 0) {
        const int e = getFeatLevel(p, Feat::EnchantArrows);
        lo += e, hi += e;
    }
    const uint32_t kinds = wt ? wt->damageKind : 0;
    if (a != 3) {
        // Single shots by an ability arrow drop the DamageMissile bit from the weapon's damage
        // kinds.
        fireArrow(hero, a, origin, theta, vz, lo, hi, *weapon, a ? kinds & ~DamageMissile : kinds);
    } else {
        // MultiShot arrows use the plain weapon range again, whatever the slot set above.
        itemDamageRange(*weapon, &lo, &hi);
        // m is capped at one below the quiver count; m 2 fans three arrows at theta-2048, theta
        // and theta+2048 units, 1/32 of a turn apart.
        const int m = std::min(getFeatLevel(p, Feat::MultiShot), quiver->count - 1);
        if (m <= 0) {
            fireArrow(hero, a, origin, theta, vz, lo, hi, *weapon, kinds);
        } else {
            for (int i = 0; i <= m; ++i)
                fireArrow(hero, a, origin, int16_t(theta - m * 1024 + i * 2048), vz, lo, hi, *weapon, kinds);
        }
    }
    // Mana goes only for abilities 1, 2, 3, 5 and 6, only with a selected slot, and only for a
    // finite cost.
    if ((a >= 1 && a <= 3) || a == 5 || a == 6)
        if (slot && std::isfinite(slot->manaCost)) r.mana -= slot->manaCost;
    hero.arrowAbility = 0;
    // The last arrow empties the quiver slot; the item is taken out of the bag only when the
    // reference, packed as bag * 1000 + index, names the weapons bag.
    if (left == 0) {
        const int32_t ref = r.equipment[SlotQuiver];
        r.equipment[SlotQuiver] = -1;
        if (ref / 1000 == BagWeapons) removeInventoryItem(p, ref % 1000, BagWeapons);
    } else {
        quiver->count = int16_t(left);
    }
}

// Speed of the swing and shot animations from the weapon's haste and the CombatReflexes feat.
float swingSpeed(const Player& hero, const ItemInstance* weapon, int style) {
    // The Superhaste and Speed bonuses, 0.025 per CombatReflexes level and 0.25 for the drow add
    // up, then count three times for styles 1 and 2; for example Speed with CombatReflexes 2 in
    // style 1 gives 1 + 0.175 * 3 = 1.525.
    const PlayerRecord& r = playerRecords[indexOf(hero)];
    const uint64_t mods = weaponModifiers(weapon);
    float k = 0;
    if (mods & ItemMod::Superhaste) k += 4.0f;
    if (mods & ItemMod::Speed) k += 0.125f;
    k += 0.025f * float(getFeatLevel(indexOf(hero), Feat::CombatReflexes));
    if (r.heroClass == HeroDrow) k += 0.25f;
    return 1.0f + k * ((style == 1 || style == 2) ? 3.0f : 1.0f);
}

void chooseSwingTarget(Player& hero, int style) {
    // The search box is 2 * reach wide and reaches 72 units up from the hero's feet; at most 256
    // objects are looked at.
    const float reach = style == 1 ? 58.0f : 48.0f;
    const Vec3 lo = {hero.position.x - reach, hero.position.y - reach, hero.position.z};
    const Vec3 hi = {hero.position.x + reach, hero.position.y + reach, hero.position.z + 72.0f};
    GameObject* found[256];
    const int n = queryObjectsInBox(&lo, &hi, found, 256);
    // The sweep list is emptied before each search, so only objects of this search can take a
    // sweeping blow.
    unlinkAll(&hero.sweepList);
    const float fx = cosAngle16(hero.heading), fy = sinAngle16(hero.heading);
    GameObject* best = nullptr;
    float bestScore = 0;
    for (int i = 0; i < n; ++i) {
        GameObject* o = found[i];
        if (o == &hero || (o->flags & 0x25)) continue;
        const float dx = o->position.x - hero.position.x, dy = o->position.y - hero.position.y;
        const float dist = std::sqrt(dx * dx + dy * dy);
        const float dot = dist > 0 ? (dx * fx + dy * fy) / dist : 0.0f;
        // Objects behind the hero (negative dot) are skipped for the sweep list and for the
        // target.
        if (dot < 0) continue;
        // Style 2 at combo step 2 puts every object of the front half in the box on the sweep
        // list, even those outside the 60-degree cone and the reach.
        if (style == 2 && hero.comboStep == 2) linkMembership(&hero.sweepList, &o->references, o);
        // A target must lie within 60 degrees of the heading (cosine 0.5) and its edge must be
        // closer than reach.
        if (dot < 0.5f || dist - o->radius >= reach) continue;
        // Lower is better; nearness and a centred bearing both count. For example dist 40, radius
        // 10 and dot 1 give 30 - 32 = -2. The <= means a tie goes to the later object.
        const float score = dist - o->radius - 32.0f * dot;
        if (!best || score <= bestScore) {
            best = o;
            bestScore = score;
        }
    }
    // The target is set even when none was found, which clears the previous one.
    hero.target.set(best);
}

} // namespace

const MeleeChainRow* meleeChainRow(int heroClass, int weaponStyle) {
    if (heroClass == HeroDrow) return &kChainRows[kDrowChainRow];
    if (weaponStyle < 0 || weaponStyle > kStyleNoWeapon || weaponStyle == kStyleBow) return nullptr;
    return &kChainRows[weaponStyle == kStyleNoWeapon ? 4 : weaponStyle];
}

const LungeWindow* meleeLunge(int heroClass, int weaponStyle) {
    if (heroClass == HeroDrow) return &kDrowLunge;
    // Non-drow styles 4 and 5 have no lunge.
    if (heroClass < 0 || heroClass > 2 || weaponStyle < 0 || weaponStyle > 3) return nullptr;
    return &kLunges[heroClass][weaponStyle];
}

ItemInstance* heroWeapon(PlayerRecord& r) {
    // Only weapon sets 0 and 1 exist; any other index means no weapon.
    if (r.currentWeaponSet < 0 || r.currentWeaponSet > 1) return nullptr;
    return resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), r.currentWeaponSet));
}

// The checks go in order: no record 0.33 s, drow 0.12, no weapon 0.33, Superhaste 0, a weapon that
// is not a bow (or has no type) 0.15, and a bow 0.33 less 0.05 per CombatReflexes level, floored
// at 0 from level 7 up.
float heroRecoveryTime(int player) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return 0.33f;
    if (r->heroClass == HeroDrow) return 0.12f;
    const ItemInstance* w = heroWeapon(*r);
    if (!w) return 0.33f;
    if (w->modifiers & ItemMod::Superhaste) return 0.0f;
    const ItemType* t = itemTypeOf(w);
    if (!t || t->category != CategoryBow) return 0.15f;
    return std::max(0.33f - 0.05f * float(getFeatLevel(player, Feat::CombatReflexes)), 0.0f);
}

bool canBlock(int player) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return false;
    if (r->heroClass == HeroDrow) return true;
    const ItemInstance* two = resolveItemRef(r, r->equipment[SlotTwoHanded]);
    // A two-handed item decides alone: a bow there rules out blocking even when a shield is worn.
    if (two) {
        const ItemType* t = itemTypeOf(two);
        if (t && t->category == CategoryBow) return false;
        return true;
    }
    return resolveItemRef(r, r->equipment[SlotOneHanded]) || resolveItemRef(r, r->equipment[SlotShield]);
}

void drawAimLine(int player) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r || !r->player || cutScenePlaying || !(r->learnedFeats & Feat::Targetting)) return;
    const Player& hero = *r->player;
    const Vec3 p = {hero.position.x, hero.position.y, hero.position.z + 48.0f};
    const float dx = cosAngle16(hero.heading), dy = sinAngle16(hero.heading);
    auto point = [&](float d) { return Vec3{p.x + d * dx, p.y + d * dy, p.z}; };
    auto segment = [](const Vec3& a, const Vec3& b, uint32_t c0, uint32_t c1) {
        // Each colour's bits 16, 8 and 0 go first and its top byte fourth; the two segments differ
        // only in that top byte, 0x20 to 0x80 over 360 units and 0x80 to 0x00 over the next 72.
        EffectLine line{a.x, a.y, a.z, b.x, b.y, b.z,
                        uint8_t(c0 >> 16), uint8_t(c0 >> 8), uint8_t(c0), uint8_t(c0 >> 24),
                        uint8_t(c1 >> 16), uint8_t(c1 >> 8), uint8_t(c1), uint8_t(c1 >> 24)};
        queueEffectLine(line);
    };
    segment(p, point(360), 0x20404080u, 0x80404080u);
    segment(point(360), point(432), 0x80404080u, 0x00404080u);
}

bool equipLastQuiver(int player) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return false;
    bool found = false;
    InventoryBag& bag = r->bags[BagWeapons];
    // The loop runs over the whole bag and sets the slot at each quiver it finds, so the quiver
    // with the highest index is the one left equipped.
    for (int i = 0; i < kBagCapacity; ++i) {
        const ItemType* t = itemTypeOf(&bag.items[i]);
        if (t && t->kind == KindQuiver) {
            setItemRefFromPointer(itemRefAt(equipmentSlotsRef(r), SlotQuiver), &bag.items[i]);
            found = true;
        }
    }
    return found;
}

void quiverWarnings(int player) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return;
    if (const ItemInstance* q = quiverOf(*r)) {
        // Counts above 20 give no warning; a count of 0 or 1..20 is judged only when a quiver is
        // equipped.
        if (q->count >= 1 && q->count <= 20) hudIndicatorTimers[player][kIndicatorArrowCount] = 240;
    } else {
        playHeroReaction(player, 4);
        hudIndicatorTimers[player][kIndicatorNoArrows] = 120;
    }
}

void refillBlockTimer(PlayerRecord& r) {
    // One frame is added per call; once the timer reaches 0.25 (about 15 frames up from 0) it
    // jumps to 0.5, the exact value the block start asks for.
    r.blockTimer += 1.0f / 60.0f;
    if (r.blockTimer >= 0.25f) r.blockTimer = 0.5f;
}

bool heroAttackAndBlockStart(Player& hero, const PadState& pad) {
    PlayerRecord& r = recordOf(hero);
    const int p = indexOf(hero);
    const uint32_t* masks = masksOf(hero);
    // While an arrow ability is armed the magic button drives the attack, and letting go of it
    // clears the ability.
    const uint32_t mask = hero.arrowAbility ? masks[ActMagic] : masks[ActAttack];
    if (!(pad.held & masks[ActMagic])) hero.arrowAbility = 0;
    const bool peaceful = peacefulLevel();
    bool blockStart = true;
    // On a peaceful level an attack or block press only plays reaction 5; no attack or block
    // starts.
    if (peaceful && ((pad.held & mask) || (pad.pressed & masks[ActBlock]))) {
        playHeroReaction(p, 5);
    } else if (pad.held & mask) {
        blockStart = false;
        if (r.weaponStyle == kStyleBow) {
            hero.attackQueued = 0;
            if (quiverOf(r)) {
                drawAimLine(p);
                // With both analog triggers under 0.13 the bow only aims: upper channels fade, the
                // hero turns and the handler ends without a shot.
                if (analogButtonValue(pad, masks[ActAttack]) < 0.13f &&
                    analogButtonValue(pad, masks[ActMagic]) < 0.13f) {
                    for (int i = 1; i < hero.anim.count; ++i) hero.anim.channels[i].outRate = -7.0f / 60.0f;
                    hero.move(MoveTurnOnly, pad);
                    hero.advanceHeroAnimation(1.0f);
                    return true;
                }
                // A held attack button clears an armed ability, so the shot fires a plain arrow.
                if (pad.held & masks[ActAttack]) hero.arrowAbility = 0;
                hero.heroState = HeroShot;
                faceMouseFromHands(p);
            } else {
                // With no quiver the last one in the bag is equipped and no shot starts this
                // frame.
                equipLastQuiver(p);
            }
            quiverWarnings(p);
        } else if (float(gameTick - hero.stateStartTick) >= hero.attackLength * 60.0f &&
                   (hero.attackQueued || (pad.pressed & masks[ActAttack]))) {
            faceMousePoint(p);
            hero.heroState = HeroSwing;
        }
        if (hero.heroState == HeroShot || hero.heroState == HeroSwing) {
            hero.stateStartTick = gameTick;
            hero.attackQueued = 0;
            hero.comboStep = 0;
            hero.locomotionBlend = 0;
            setUpperChannels(hero, 0.0f);
            // The 0x10 pushed with the attack clip is the flag heroShotState waits to see cleared
            // before it ends.
            if (const uint8_t* clip = hero.styleClip(StyleAttack)) pushAnimation(hero.anim, clip, 0.1f, 0.1f, 0x10);
            return true;
        }
    } else if (blockStart && (hero.blockRequested == 1 || ((pad.pressed & masks[ActBlock]) && !peaceful))) {
        if (!canBlock(p)) {
            showInfoBox("ErrorBlocking", 180);
        } else if (r.blockTimer == 0.5f) {
            faceMousePoint(p);
            hero.heroState = HeroBlock;
        }
    }
    // The refill runs on every frame that doesn't return true above.
    refillBlockTimer(r);
    return false;
}

void heroShotState(Player& hero, const PadState& pad) {
    PlayerRecord& r = recordOf(hero);
    const int p = indexOf(hero);
    const int32_t t = gameTick - hero.stateStartTick;
    drawAimLine(p);
    const uint64_t mods = weaponModifiers(heroWeapon(r));
    // Superhaste adds 4, else Speed adds 0.5; CombatReflexes adds 0.1 a level.
    const float k = (mods & ItemMod::Superhaste) ? 4.0f : (mods & ItemMod::Speed) ? 0.5f : 0.0f;
    float s = 1.0f + k + 0.1f * float(getFeatLevel(p, Feat::CombatReflexes));
    hero.advanceHeroAnimation(s);
    // Freezing scales only the release timing, after the animation has already advanced at full
    // speed.
    if (hero.freezeLevel >= 1 && hero.freezeLevel <= 60) s *= float(60 - hero.freezeLevel) / 60.0f;
    // A hero frozen solid never reaches the release frame.
    if (s > 0 && t == int32_t(std::trunc(10.0f / s))) releaseArrows(hero);
    // The weight is updated after the volley, which may have used up the quiver.
    updateCarriedWeight(p);
    if ((pad.pressed & masksOf(hero)[ActAttack]) && t >= 15) hero.attackQueued = 1;
    hero.move(MoveTurnOnly, pad);
    // The shot ends once the clip's 0x10 flag is gone and attackLength seconds have passed.
    if (!(hero.anim.flags & 0x10) && float(t) >= hero.attackLength * 60.0f) hero.heroState = HeroReady;
}

void heroSwingState(Player& hero, const PadState& pad) {
    PlayerRecord& r = recordOf(hero);
    const int p = indexOf(hero);
    const int32_t t = gameTick - hero.stateStartTick;
    const int style = r.weaponStyle;
    const ItemInstance* weapon = heroWeapon(r);
    float s = swingSpeed(hero, weapon, style);
    hero.advanceHeroAnimation(s);
    if (hero.freezeLevel >= 1 && hero.freezeLevel <= 60) s *= float(60 - hero.freezeLevel) / 60.0f;

    // A script's equip can change the style during a swing: a style without a chain (the bow)
    // ends it at once.
    const MeleeChainRow* row = meleeChainRow(r.heroClass, style);
    // A freeze of 60 makes s zero, which ends the swing the same way.
    if (!row || !(s > 0)) {
        hero.attackQueued = 0;
        fadeTopChannel(hero, 1.0f, -1.0f / 12.0f);
        hero.heroState = HeroReady;
        hero.stateStartTick = gameTick;
        return;
    }
    int32_t hit[6], window[6];
    float endTime[5];
    for (int i = 0; i < 6; ++i) {
        // Hit frames are divided by the speed and truncated; row 0 at s 1.5 gives 0, 10, 22, 38,
        // 62 and 666 for its 999.
        hit[i] = int32_t(std::trunc(float(row->hitFrames[i]) / s));
        // windowsAreHitFrames rows take the scaled hit frames as windows; the others keep the
        // unscaled table.
        window[i] = row->windowsAreHitFrames ? hit[i] : row->windows[i];
    }
    for (int i = 0; i < 5; ++i) endTime[i] = row->endTimes[i] / s;
    const int step = std::clamp<int>(hero.comboStep, 0, row->swings - 1);

    // The target is chosen one frame after the current step's start or hit frame, so step 0 picks
    // at frame 1.
    if (t == hit[step] + 1) chooseSwingTarget(hero, style);
    if (GameObject* target = hero.target.get()) hero.turnToward(0, &target->position);
    hero.move(MoveNone, pad);

    // From the fourth hit frame, a non-drow style-2 swing sweeps: the angle limit starts at a
    // quarter turn (16384) and drops 1800 a frame, so 5 frames in it is 7384, and each listed
    // object past it takes one blow.
    if (style == 2 && r.heroClass != HeroDrow && t >= hit[3]) {
        const int16_t threshold = int16_t((hit[3] - t) * 1800 + 16384);
        ListWalk walk(&hero.sweepList);
        while (GameObject* o = walk.current()) {
            // The walk moves on before the blow, which may remove the current object.
            walk.advance();
            if (relativeAngle(hero, *o) > threshold) {
                // Out of the list first: the blow may end the object.
                for (MembershipLink* n = hero.sweepList; n; n = n->next)
                    if (n->owner == o) {
                        unlinkMembership(n);
                        break;
                    }
                hero.meleeHit(o);
            }
        }
        hero.attackQueued = 0;
    } else {
        // Outside the sweep, each of hit frames 1..5 gives the current target one blow; entry 0,
        // the start, never strikes.
        for (int k = 1; k <= 5; ++k)
            if (t == hit[k]) {
                if (GameObject* target = hero.target.get()) hero.meleeHit(target);
                hero.attackQueued = 0;
            }
    }
    for (int k = 1; k <= 5; ++k) {
        // The whoosh plays 4 frames before each hit frame; with no weapon it is the small set, and
        // a metal weapon adds a second layer.
        if (t == hit[k] - 4) {
            const uint64_t mods = weaponModifiers(weapon);
            if (!weapon || (mods & ItemMod::SmallWeapon)) playNumberedOnHero(hero, "swsh_sml");
            else if (mods & ItemMod::LargeWeapon) playNumberedOnHero(hero, "swsh_lrg");
            else playNumberedOnHero(hero, "swsh_med");
            if (mods & ItemMod::Metal) playNumberedOnHero(hero, "swsh_mtl");
        }
        // The shout plays 7 frames before each hit frame, picked by style through kShouts.
        if (t == hit[k] - 7) {
            static const int kShouts[6] = {17, 14, 13, 16, 17, 15};
            playHeroReaction(p, kShouts[std::clamp(style, 0, 5)]);
        }
    }
    // A press after the current step's window, while a target is held, adds a swing up to the
    // row's count; a queued value of 2 is kept.
    if ((pad.pressed & masksOf(hero)[ActAttack]) && t > window[step] && hero.target.get()) {
        hero.comboStep = int8_t(std::min(step + 1, row->swings - 1));
        if (hero.attackQueued != 2) hero.attackQueued = 1;
        hero.blockRequested = 0;
    }
    const int now = std::clamp<int>(hero.comboStep, 0, row->swings - 1);
    // The chain ends at the end time of the step reached; for example row 1 at s 1 and step 0 ends
    // at 0.433 * 60, about 26 frames.
    if (float(t) >= endTime[now] * 60.0f) {
        hero.attackQueued = 0;
        fadeTopChannel(hero, 1.0f, -1.0f / 12.0f);
        hero.heroState = HeroReady;
        hero.stateStartTick = gameTick;
    }
}

void Player::meleeHit(GameObject* victim) {
    if (!victim) return;
    PlayerRecord& r = recordOf(*this);
    const int p = indexOf(*this);
    Vec3 from = {position.x, position.y, position.z + 36.0f};
    Vec3 along = {victim->position.x - position.x, victim->position.y - position.y,
                  victim->position.z - position.z};
    // A world sweep from 36 units up toward the victim that hits anything (result 0 or above)
    // means the blow does no damage.
    if (currentWorld && sweepWorld(currentWorld, &from, &along, 1.0f, 3) >= 0) return;

    int lo = 1, hi = 2, e = 0;
    uint32_t kinds = 1, bits = 0;
    if (const ItemInstance* w = heroWeapon(r)) {
        if (const ItemType* t = itemTypeOf(w)) {
            e = itemEnchantment(*w);
            const float f = itemMaterialFactor(*w);
            const int low = (w->modifiers & ItemMod::MaximisedDamage) ? t->maxDamage : t->minDamage;
            // Both ends are material factor times (damage + enchantment), rounded; factor 1.5,
            // damage 4..8 and enchantment 1 give 8..14. MaximisedDamage makes the low end use the
            // maximum too.
            lo = int(std::trunc(f * float(low + e) + 0.5f));
            hi = int(std::trunc(f * float(t->maxDamage + e) + 0.5f));
            kinds = t->damageKind;
            bits = uint32_t(w->modifiers);
        }
    }
    int attackValue = r.attackBonus;
    // The STR modifier is added only with weapon set 0.
    const int x = r.currentWeaponSet == 0 ? abilityModifiers[AbilitySTR] : 0;
    // The drow's range replaces any weapon's, but STR and CloseQuarters still add to it.
    if (r.heroClass == HeroDrow) lo = 28, hi = 47;
    const int32_t t = gameTick - stateStartTick;
    uint32_t hitFlags = kinds | 0x1000;
    // Late in a style 1 or style 3 chain (60 frames or more) the blow's flags change.
    if (heroState == HeroSwing && r.weaponStyle == 1 && t >= 60) hitFlags |= 0x4000;
    if (heroState == HeroSwing && r.weaponStyle == 3 && t >= 60) hitFlags = (hitFlags & ~0x1000u) | 0x2000;
    const int c = getFeatLevel(p, Feat::CloseQuarters);
    lo += c + x;
    hi += c + x;
    attackValue += c;
    if (r.heroClass == HeroDrow) {
        bits |= 0x40000;
        // Draws 0..32 of 0..99 add FrostBurst, 33 chances in 100.
        if (gameRandom() % 100 < 33) bits |= uint32_t(ItemMod::FrostBurst);
    }
    resolveHit(victim, this, lo, hi, attackValue, e, bits, hitFlags);
}

void heroBlockState(Player& hero, const PadState& pad) {
    PlayerRecord& r = recordOf(hero);
    const int p = indexOf(hero);
    hero.advanceHeroAnimation(1.0f);
    const bool shield = resolveItemRef(&r, r.equipment[SlotShield]) != nullptr;
    // The block holds while the button is held and there is a shield, timer left or ImprovedBlock.
    if ((pad.held & masksOf(hero)[ActBlock]) &&
        (shield || r.blockTimer > 0 || getFeatLevel(p, Feat::ImprovedBlock) != 0)) {
        // blockAnimActive makes the block clip start only once per block.
        if (!hero.blockAnimActive) {
            hero.blockAnimActive = 1;
            if (const uint8_t* clip = hero.styleClip(StyleBlock)) pushAnimationBlendIn(hero.anim, clip, 0.1f, 1);
        }
        // The timer drains a frame's worth each frame; with no shield a full 0.5 lasts 30 frames.
        r.blockTimer -= 1.0f / 60.0f;
        hero.move(MoveTurnOnly, pad);
        return;
    }
    // Letting go zeroes the timer, so the next block must wait for a refill from 0.
    r.blockTimer = 0;
    hero.blockAnimActive = 0;
    hero.blockRequested = 0;
    // A -1 out weight keeps the top channel's weight and sets only its fade rate.
    fadeTopChannel(hero, -1.0f, -1.0f / 12.0f);
    hero.heroState = HeroReady;
}

Vec3 heroHandPoint(Player& hero) {
    if (const uint8_t* model = hero.heroClip(kHeroModelRow)) {
        const VifHeader view = modelView(model);
        if (view) {
            Vec3 a, b, dir;
            attachmentPosition(view, hero.position, hero.heading, &hero.anim, 0, &a, &dir, 1.0f);
            attachmentPosition(view, hero.position, hero.heading, &hero.anim, 1, &b, &dir, 1.0f);
            // The point is halfway between attachments 0 and 1; without a model view it falls back
            // to 36 units above the feet.
            return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
        }
    }
    return {hero.position.x, hero.position.y, hero.position.z + 36.0f};
}

void faceMouseFromHands(int player) {
    // The front end's rule on the mouse too: in a two-player game it belongs to its screens.
    if (player != 0 || !mouseKeyboardActive || !keyboardMouseActive()) return;
    Player* hero = playerRecords[0].player;
    const HeroWorldHooks& w = heroWorld();
    if (!hero || !w.mouseGroundPoint) return;
    const Vec3 q = heroHandPoint(*hero);
    Vec3 m;
    if (!w.mouseGroundPoint(&m, q)) return;
    // atan2(dx, dy) measures the angle from +y; 10430.378 (65536 / 2π) turns radians into 16-bit
    // units, and 0x4000 minus that gives the heading from +x used by cosAngle16 and sinAngle16.
    const double a = std::atan2(double(m.x - q.x), double(m.y - q.y));
    if (!std::isfinite(a)) return;
    hero->heading = int16_t(0x4000 - wholeAngleUnits(10430.378 * a));
}
