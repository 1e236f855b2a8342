// The use prompt of the usable object beside a hero and its use; the weapon-set switch and
// the spell bar's scroll requests.
#include "player/interaction.h"

#include "engine/format_text.h"
#include "engine/text_table.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "player/hero_world.h"
#include "player/inventory.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "script/action_signals.h"
#include "script/game_vars.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cmath>

// Per-player prompt text, rebuilt on every call; promptAlpha is its fade, 0..128.
char16_t promptText[2][kPromptUnits] = {};
int32_t promptAlpha[2] = {};

namespace {

// Stops at cap so an unterminated buffer is never read past it.
size_t length16(const char16_t* t, size_t cap) {
    size_t n = 0;
    while (n < cap && t[n]) ++n;
    return n;
}

// Appends b to a (both of kPromptUnits units), cut to fit.
void append16(char16_t* a, const char16_t* b) {
    // Capping at kPromptUnits - 1 keeps the final terminator inside a; if only 3 units are left, a
    // 10-unit b adds just 3.
    size_t n = length16(a, kPromptUnits - 1);
    for (size_t i = 0; b[i] && n < kPromptUnits - 1; ++i) a[n++] = b[i];
    a[n] = 0;
}

int32_t promptWidth(char16_t* text) {
    const HeroWorldHooks& w = heroWorld();
    return w.textWidth ? w.textWidth(text) : 0;
}

} // namespace

void Player::updateInteraction(const PadState& pad) {
    const int i = std::clamp(playerIndex, 0, 1);
    const HeroWorldHooks& w = heroWorld();
    mouseOverUsable = 0;
    promptText[0][0] = promptText[1][0] = 0;
    bool shown = false;

    GameObject* found[256];
    const Vec3 lo = {position.x - 48, position.y - 48, position.z - 60};
    const Vec3 hi = {position.x + 48, position.y + 48, position.z + 60};
    const int n = queryObjectsInBox(&lo, &hi, found, 256);
    GameObject* o = nullptr;
    float best = 0;
    // The nearest usable object by straight-line distance wins, within 48 units across and 60 up
    // or down; on a tie the first one found stays.
    for (int k = 0; k < n; ++k) {
        if (!(found[k]->flags & Usable)) continue;
        const float dx = found[k]->position.x - position.x, dy = found[k]->position.y - position.y,
                    dz = found[k]->position.z - position.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!o || d < best) {
            o = found[k];
            best = d;
        }
    }
    if (o) {
        uint16_t t[kPromptUnits] = {};
        const int usable = o->interactPrompt(t, i);
        // A text of a single space counts as no prompt.
        const bool single = t[0] == u' ' && t[1] == 0;
        if (t[0] != 0 && !single) {
            char16_t* buffer = promptText[i];
            // A usable object's prompt starts with the button glyph, placed after the player label
            // in a two-player game; otherwise the prompt is just the object's text.
            if (usable) {
                const uint32_t mask = padActionMasks[i][ActAction];
                const char16_t glyph = char16_t(w.buttonGlyph ? w.buttonGlyph(int32_t(mask)) : 0);
                if (const char16_t* format = lookupText("PlayerIndex")) {
                    formatText(promptText[0], kPromptUnits, format, {1});
                    formatText(promptText[1], kPromptUnits, format, {2});
                }
                if (playerCount > 1) {
                    buffer[2] = 8;
                    buffer[3] = glyph;
                    buffer[4] = 0;
                } else {
                    buffer[0] = glyph;
                    buffer[1] = 0;
                }
            } else {
                buffer[0] = 0;
            }
            char16_t wide[kPromptUnits];
            // The object's 16-bit units are copied and the last is forced to 0, so append16 always
            // meets a terminator.
            for (size_t k = 0; k < kPromptUnits; ++k) wide[k] = char16_t(t[k]);
            wide[kPromptUnits - 1] = 0;
            // Bounded: the object's text is cut to what the buffer still holds.
            append16(buffer, wide);

            // mouseOverUsable needs player 0's prompt and the mouse's ground point within 50 units
            // of the object.
            if (promptText[0][0] && w.mouseGroundPoint) {
                Vec3 m;
                if (w.mouseGroundPoint(&m, o->position)) {
                    const float dx = m.x - o->position.x, dy = m.y - o->position.y,
                                dz = m.z - o->position.z;
                    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 50.0f) mouseOverUsable = 1;
                }
            }
            char16_t measured[kPromptUnits];
            for (;;) {
                // Each pass measures a copy, since the width hook may convert its text in place.
                std::copy(buffer, buffer + kPromptUnits, measured);
                if (promptWidth(measured) <= 550) break;
                const size_t len = length16(buffer, kPromptUnits - 1);
                if (len < 4) {
                    buffer[0] = 0;
                    break;
                }
                // Each pass drops one unit and ends the text in three dots: "Open chest" becomes
                // "Open c..." and then "Open ...". Text under 4 units that is still too wide is
                // dropped.
                buffer[len - 4] = buffer[len - 3] = buffer[len - 2] = u'.';
                buffer[len - 1] = 0;
            }
            // Fades in 8 per frame and is full after 16 frames.
            promptAlpha[i] = std::min(promptAlpha[i] + 8, 128);
            shown = true;
        }
        // Use works on a press whether or not a prompt was shown, and activePlayer is set before
        // interact runs.
        if (usable && (pad.pressed & padActionMasks[i][ActAction])) {
            activePlayer = i;
            o->interact(i);
        }
    }
    // Without a prompt this frame the fade drops 8 per frame, and drawing stops at 0.
    if (!shown) promptAlpha[i] = std::max(promptAlpha[i] - 8, 0);
    if (promptAlpha[i] != 0 && w.drawPrompt) w.drawPrompt(i, promptText[i], promptAlpha[i]);
}

void Player::updateWeaponSwitch(const PadState& pad) {
    const int i = std::clamp(playerIndex, 0, 1);
    PlayerRecord& r = playerRecords[i];
    const uint32_t* masks = padActionMasks[i];
    const uint32_t level = heroWorld().levelFlags ? heroWorld().levelFlags() : 0;
    if (!(level & kLevelPeaceful)) {
        // Switching only happens in ready or stagger; a press in any other state is remembered and
        // applied as one step forward once the hero is free.
        const bool free = heroState == HeroReady || heroState == HeroStagger;
        const bool w1 = pad.pressed & masks[ActWeapon1], w2 = pad.pressed & masks[ActWeapon2];
        if (!free && (w1 || w2)) r.weaponSwitchPending = 1;
        if (free) {
            int step = 0;
            if (r.weaponSwitchPending) {
                r.weaponSwitchPending = 0;
                step = 1;
            } else if (w1) {
                step = -1;
            } else if (w2) {
                step = 1;
            }
            if (step != 0) {
                if (getGameVar("bowEquipped")) runActionNow("*weaponSwitchNotify");
                // With two sets, (set + step + 2) % 2 flips the set: 0 with -1 gives 1. Up to
                // three flips look for a set holding a weapon; with neither armed it ends on the
                // other set.
                for (int k = 0; k < 3; ++k) {
                    r.currentWeaponSet = int8_t((r.currentWeaponSet + step + 2) % 2);
                    if (resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), r.currentWeaponSet))) break;
                }
                ItemInstance* weapon = resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), r.currentWeaponSet));
                // The weapon is equipped only if it is not already in equipment slot 0 or 1.
                if (weapon && weapon != resolveItemRef(&r, r.equipment[1]) &&
                    weapon != resolveItemRef(&r, r.equipment[0]))
                    equipItem(i, weapon, 0);
            }
        }
    }
    // A scroll request is only made while magic is not held, no cast runs and no earlier request
    // is pending; holding the button sets it again once it is back at 0.
    if ((pad.held & masks[ActMagic]) || heroState == HeroCast || r.spellBarScroll != 0) return;
    if (pad.held & masks[ActSpellUp]) r.spellBarScroll = 1;
    else if (pad.held & masks[ActSpellDown]) r.spellBarScroll = -1;
}
