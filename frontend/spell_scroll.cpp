// The spell scroll of each player's HUD: the eased step, the fades, the seven boxes with their
// icons and the selected spell's texts.
#include "frontend/spell_scroll.h"

#include "audio/sound_effects.h"
#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/hud.h"
#include "objects/object_tasks.h"
#include "player/hero_stats.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Kept here rather than in the player record. drawSpellScroll moves it by four times the record's
// spellBarFade each frame, and stepRequest sets it to 0 when a request finds the show timer at
// exactly zero, so the scroll fades in from nothing.
int32_t spellScrollAlpha[2] = {};

namespace {

constexpr int32_t kSlots = kSpellSlots;
constexpr int32_t kFullAlpha = 128;
// Alpha lost per slot of distance from the centre box. At full alpha k = 1 gives 85, k = 2 gives
// 42 and k = 3 gives -1, so the outer pair shows only while a step lends it alpha.
constexpr int32_t kBoxAlphaStep = 43;
constexpr int32_t kTextBucket = 3;
constexpr int32_t kBoxBucket = 6;
constexpr int32_t kIconBucket = 7;
constexpr int32_t kTextUnits = 256;
constexpr uint32_t kTextRgb = 0x00464646u;
// A step takes this many frames, because the phase rises by 1/11 each frame.
constexpr int32_t kStepFrames = 11;
constexpr int32_t kBaseLimit = 1000000;
// Box offsets past a screen are clamped: a record's position may lie anywhere.
constexpr int64_t kOffsetLimit = 100000;

// Used both as a bit of a slot's featBit and as the feat passed to getFeatLevel.
// kFlagDimmedByBlade is only a slot bit, and kChainLightningFeat only a feat.
constexpr uint64_t kFlagPerSecondFeat = 0x1000000000ull;
constexpr uint64_t kFlagDimmedByBlade = 0x2000000000ull;
constexpr uint64_t kChainLightningFeat = 0x800000000ull;

// Indexed by spell kind through spellIcon; kinds 6 and 9 share the flaming arrow icon.
const char* const kIconNames[kSpellIconCount] = {
    "icon_burninghands.tex", "icon_fireball.tex",     "icon_curelightwounds.tex",
    "icon_magicmissile.tex", "icon_melfsacidarrow.tex", "icon_bullrush.tex",
    "icon_flamingarrow.tex", "icon_explodingarrows.tex", "icon_multishot.tex",
    "icon_flamingarrow.tex", "icon_healthpotion.tex", "icon_coneofcold.tex",
    "icon_protection.tex",   "icon_meteorswarm.tex",  "icon_whirlwind.tex",
    "icon_quake.tex",        "icon_lightning.tex",    "icon_balllightning.tex",
    "icon_powerattack.tex",  "icon_morden.tex",       "icon_shockarrow.tex",
    "icon_icearrow.tex",     "icon_sphere.tex",       "icon_knockback.tex",
};

LumpEntryRef iconRefs[kSpellIconCount];
LumpEntryRef boxRef;
bool refsMade = false;

// Only sets the references up, once; resolving them is left to the callers.
void makeRefs() {
    if (refsMade) return;
    for (int32_t k = 0; k < kSpellIconCount; ++k) initLumpEntryRef(iconRefs[k], "icons.lmp", kIconNames[k]);
    initLumpEntryRef(boxRef, "hud.lmp", "hudbox.tex");
    refsMade = true;
}

// Wraps any index, negative ones too, into 0..kSlots-1. C++ % keeps the sign of j, so j = -1 first
// gives -1 and then kSlots - 1.
int32_t mod15(int64_t j) {
    const int64_t s = j % kSlots;
    return int32_t(s < 0 ? s + kSlots : s);
}

// The clamped alpha goes in the top byte, over a colour held in the low 24 bits.
uint32_t packAlpha(int32_t alpha, uint32_t rgb) {
    return uint32_t(std::clamp(alpha, 0, 255)) << 24 | rgb;
}

// (5 F)^power, truncated.
int32_t featPower(int32_t level, double power) {
    // Example: level 2 with power 1.1 gives 10^1.1 ≈ 12.59, truncated to 12.
    return int32_t(std::pow(5.0 * level, power));
}

void queueScrollText(const uint8_t* font, int32_t x, int32_t y, bool alignEnd, const char16_t* text,
                     uint32_t colour) {
    if (!font) return;
    // End alignment measures a copy cut to 255 units, with the font selected first so the width is
    // its own. It then moves x left by that width, so the text ends at x.
    if (alignEnd) {
        char16_t copy[kTextUnits];
        int32_t n = 0;
        for (; text[n] && n < kTextUnits - 1; ++n) copy[n] = text[n];
        copy[n] = 0;
        selectTextFont(font);
        x -= textWidth16(copy, n);
    }
    queueTextBegin(font, kTextBucket, 1, colour);
    queueWideText(x, y, text, kTextUnits - 1);
    queueTextEnd();
}

void drawTexts(int32_t p, PlayerRecord& r, int32_t off, int32_t alpha) {
    const SpellSlot& slot = r.spells[r.selectedSpell];
    if (slot.displayGroup == 0) return;
    const uint32_t colour = packAlpha(alpha, kTextRgb);
    const int32_t left = int32_t(tweak::hud_spellname_x);
    const bool right = p == 1;

    // The buffer is one longer than the key, so the name ends with a terminator even when the key
    // fills its array.
    char key[sizeof slot.key + 1] = {};
    std::copy(std::begin(slot.key), std::end(slot.key), key);
    const char* nameKey = key;
    if (slot.id == 16 && getFeatLevel(p, kChainLightningFeat) == 2) nameKey = "chainlightning_name";
    const uint8_t* large = requireLumpEntry("font.lmp", "gamefonta.fnt");
    // Player 0's texts start at the tweak x less the centring offset; player 1's end at off +
    // tweak x + 489.
    queueScrollText(large, right ? off + left + 489 : left - off, 285, right, lookupText(nameKey), colour);

    const uint8_t* small = requireLumpEntry("font.lmp", "gamefontsmall.fnt");
    char16_t energy[kTextUnits];
    // A cost-mode-1 cost is multiplied by 60 and shown as a float. Any other cost is truncated to
    // an integer, and a non-finite one shows as 0.
    if (slot.costMode == 1)
        formatText(energy, kTextUnits, lookupText("SpellEnergyFloat"), {double(slot.manaCost) * 60.0});
    else
        formatText(energy, kTextUnits, lookupText("SpellEnergyInt"), {std::isfinite(slot.manaCost) ? double(int64_t(slot.manaCost)) : 0.0});
    const int32_t smallX = right ? off + left + 490 : left - off;
    queueScrollText(small, smallX, 365, right, energy, colour);

    const SpellDamageLine line = spellDamageLine(p, slot);
    char16_t damage[kTextUnits];
    formatText(damage, kTextUnits, lookupText(line.key), {line.m, line.n});
    queueScrollText(small, smallX, 385, right, damage, colour);
}

void drawBoxes(int32_t p, PlayerRecord& r, const Player* hero, int32_t off, int32_t alpha) {
    const uint8_t* box = resolveLumpEntryRef(boxRef);
    const bool fadingOut = r.spellBarFade < 0;
    const float phase = r.spellBarPhase;
    const int32_t direction = r.spellBarScroll;
    const int32_t bladeCount = liveBladeCount;
    // Seven boxes, k = -3..3 around the base index. Each shows slot mod15(base + k), so the bar
    // wraps round the slot list.
    for (int32_t k = -3; k <= 3; ++k) {
        const int64_t j = int64_t(r.spellBarPosition) + k;
        const SpellSlot& slot = r.spells[mod15(j)];
        const int32_t faded = kFullAlpha - kBoxAlphaStep * std::abs(k);
        // While fading out, every box falls with the scroll alpha; otherwise each is capped by its
        // distance fade. During a step, boxes on the side the bar moves toward gain kBoxAlphaStep
        // × phase and the others lose it: direction 1 at phase 0.5 lifts k = 1 from 85 to 106.5.
        float a = float(fadingOut ? alpha - kBoxAlphaStep * std::abs(k) : std::min(faded, alpha));
        if (direction == 1) a += (k > 0 ? 1.0f : -1.0f) * kBoxAlphaStep * phase;
        if (direction == -1) a += (k < 0 ? 1.0f : -1.0f) * kBoxAlphaStep * phase;
        const int32_t boxAlpha = std::max(0, int32_t(a));
        // d is how far the record's offset lies past this slot's resting offset; positive d shifts
        // x (mirrored for player 1), and any other value is added to y. At rest, k = -1 gives d =
        // 62, so player 0's box moves 62 right; k = 2 gives d = -124, taken off y.
        const int64_t d = std::clamp(int64_t(r.spellBarOffset) - kSpellScrollSlotUnits * j, -kOffsetLimit, kOffsetLimit);
        int32_t dx = 0, dy = 0;
        if (d > 0)
            dx = int32_t(p == 0 ? d : -d);
        else
            dy = int32_t(d);
        if (boxAlpha <= 0) continue;
        const int32_t x = (p == 0 ? int32_t(tweak::hud_qs_x1) - off : int32_t(tweak::hud_qs_x1) + off + 553) + dx;
        // The box is drawn even for an empty slot; only the icon needs a display group and a known
        // kind.
        if (box) queueSprite(box, x, 412 + dy, kBoxBucket, 1, packAlpha(boxAlpha, 0x808080u));
        if (slot.displayGroup == 0) continue;
        const uint8_t* icon = spellIcon(slot.id);
        if (!icon) continue;
        int32_t iconAlpha = boxAlpha;
        // Unless spellBarFlag is set, a hero whose spellBlockCount is at least 1 halves the icon's
        // alpha. A kFlagDimmedByBlade slot while blades are live quarters it, and both together
        // leave one eighth.
        if (!r.spellBarFlag) {
            if (hero && hero->spellBlockCount >= 1) iconAlpha /= 2;
            if ((slot.featBit & kFlagDimmedByBlade) && bladeCount >= 1) iconAlpha /= 4;
        }
        queueSprite(icon, x + 5, 417 + dy, kIconBucket, 1, packAlpha(iconAlpha, 0x808080u));
    }
}

// The frame's first part: a request for the next or previous spell.
void stepRequest(PlayerRecord& r, int32_t& alpha) {
    const int32_t direction = r.spellBarScroll;
    if (direction != 1 && direction != -1) return;
    // Any request restarts the show timer and sets the fade to +4, which is 16 alpha a frame, from
    // 0 to 128 in eight frames.
    if (r.spellBarTimer == 0.0f) alpha = 0;
    r.spellBarTimer = float(kSpellScrollShowFrames);
    r.spellBarFade = 4;
    // Only a fully shown scroll steps. Before that the request is dropped, so it only brings the
    // scroll in.
    if (alpha != kFullAlpha) {
        r.spellBarScroll = 0;
        return;
    }
    // spellBarScroll stays set between frames, so once begun the step advances every frame until
    // it completes.
    r.spellBarPhase += 1.0f / float(kStepFrames);
    const double u = r.spellBarPhase;
    const double base = double(kSpellScrollSlotUnits) * r.spellBarPosition;
    // A smoothstep plus 0.01. At u = 1/11 the offset moves trunc(62 × 0.033) = 2. Near u = 1, 62 ×
    // 1.01 still truncates to a full 62, so the step completes on its eleventh frame.
    const double eased = 3 * u * u - 2 * u * u * u + 0.01;
    r.spellBarOffset = int32_t(std::trunc(base + direction * kSpellScrollSlotUnits * eased));
    if (std::abs(double(r.spellBarOffset) - base) < kSpellScrollSlotUnits) return;
    playEffectOnObject(requireLumpEntry("fx.lmp", "butn_spell_scroll.anm"), nullptr, 1.0f);
    // The selection and base move together and the offset snaps to the new base, so the bar rests
    // exactly on the new slot.
    r.selectedSpell = int8_t(mod15(int64_t(r.selectedSpell) + direction));
    r.spellBarPosition += direction;
    r.spellBarPhase = 0.0f;
    r.spellBarOffset = kSpellScrollSlotUnits * r.spellBarPosition;
    r.spellBarScroll = 0;
}

} // namespace

const uint8_t* spellIcon(int32_t kind) {
    if (kind < 0 || kind >= kSpellIconCount) return nullptr;
    makeRefs();
    return resolveLumpEntryRef(iconRefs[kind]);
}

void resolveSpellScrollTextures() {
    makeRefs();
    for (LumpEntryRef& ref : iconRefs) resolveLumpEntryRef(ref);
    resolveLumpEntryRef(boxRef);
}

// Run every frame before the record is used, because the scroll fields come with the record from a
// save.
void normaliseSpellScroll(PlayerRecord& r) {
    if (r.selectedSpell < 0 || r.selectedSpell >= kSlots) r.selectedSpell = 0;
    if (!std::isfinite(r.spellBarPhase) || r.spellBarPhase < 0.0f || r.spellBarPhase > 1.0f) r.spellBarPhase = 0.0f;
    if (!std::isfinite(r.spellBarTimer)) r.spellBarTimer = 0.0f;
    // Example with 15 slots: base 1,000,016 becomes 11 and the offset falls by 62 × 1,000,005.
    // Offset minus 62 × base, and with it each box's d, is unchanged.
    if (r.spellBarPosition > kBaseLimit || r.spellBarPosition < -kBaseLimit) {
        const int32_t reduced = mod15(r.spellBarPosition);
        const int64_t shift = int64_t(kSpellScrollSlotUnits) * (int64_t(r.spellBarPosition) - reduced);
        r.spellBarOffset = int32_t(std::clamp(int64_t(r.spellBarOffset) - shift, int64_t(INT32_MIN), int64_t(INT32_MAX)));
        r.spellBarPosition = reduced;
    }
}

SpellDamageLine spellDamageLine(int32_t p, const SpellSlot& slot) {
    // Starts as "SpellDamage" with the slot's bounds. The switch adds feat bonuses per kind, and
    // some kinds return a key with no numbers at once.
    const int32_t a = slot.minEffect, b = slot.maxEffect;
    auto f = [p](uint64_t bit) { return getFeatLevel(p, bit); };
    SpellDamageLine line{"SpellDamage", a, b};
    switch (slot.id) {
    case 1: line.m = 10, line.n = b + 5 * f(0x1000); break;
    case 4: line.m = a + 5 * f(0x800), line.n = b + 5 * f(0x800); break;
    case 5: line.m = a + 5 * f(0x8), line.n = b + 5 * f(0x8); break;
    case 6: line.m = a + 5 * f(0x20), line.n = b + featPower(f(0x20), 1.1); break;
    case 7: line.n = b + 5 * f(0x40); break;
    case 8: return {"SpellDamageBow", 0, 0};
    case 13: return {"damagemeteor_explain", a, b};
    case 14: return {"SpellDamageWeapon", 0, 0};
    case 18: return {"PowerSpellDamageWeapon", 0, 0};
    case 19: line.n = b + 20 * f(0x2000000000ull); break;
    // featPower grows faster than 5 per level: at feat level 3, spell 20 gains 15 on the minimum
    // but trunc(15^1.3) = 33 on the maximum.
    case 20: line.m = a + 5 * f(0x4000000000ull), line.n = b + featPower(f(0x4000000000ull), 1.3); break;
    case 21: line.m = a + 5 * f(0x8000000000ull), line.n = b + featPower(f(0x8000000000ull), 1.2); break;
    case 22: line.n = b + 5 * f(0x10000000000ull); break;
    case 23: line.m = 1, line.n = b + featPower(f(0x20000000000ull), 1.1); break;
    default: break;
    }
    // Checked after the switch, so a slot with this bit shows 36 per feat level per second
    // whatever its kind, except kinds 8, 13, 14 and 18, which returned earlier.
    if (slot.featBit & kFlagPerSecondFeat) return {"damagePerSecond", 36 * f(kFlagPerSecondFeat), 0};
    if (slot.id == 2) return {"SpellHeal", line.m, line.n};
    // Per-second lines show only the upper bound. Spells 0 and 11, which the switch leaves alone,
    // add 3 per level of their own feat to it.
    if (slot.costMode == 1 || slot.id == 12 || slot.id == 17) {
        int32_t m = line.n;
        if (slot.id == 0) m += 3 * f(0x400);
        if (slot.id == 11) m += 3 * f(0x4000);
        return {"SpellDamagePerSecond", m, 0};
    }
    return line;
}

void drawSpellScroll(int32_t p) {
    if (p < 0 || p > 1) return;
    PlayerRecord& r = playerRecords[p];
    normaliseSpellScroll(r);
    int32_t& alpha = spellScrollAlpha[p];
    const int32_t off = hudCentringOffset();
    stepRequest(r, alpha);
    // After the timer runs out the fade is -1, 4 alpha a frame, so the scroll takes 32 frames from
    // full to hidden.
    if (r.spellBarTimer <= 0.0f) r.spellBarFade = -1;
    // The timer stops once the scroll has faded out: it would only keep falling, and a
    // record saved while the scroll is hidden then stays the same from frame to frame.
    if (r.spellBarTimer > 0.0f || alpha > 0) r.spellBarTimer -= 1.0f;
    alpha = std::clamp(alpha + 4 * std::clamp(r.spellBarFade, -32, 32), 0, kFullAlpha);
    if (alpha > 0) drawTexts(p, r, off, alpha);
    drawBoxes(p, r, r.player, off, alpha);
}
