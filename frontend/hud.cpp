// Each player's HUD: bars, status frame, indicators, counters and the level-up offer.
#include "frontend/hud.h"

#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/front_end_flags.h"
#include "frontend/inventory_screen.h"
#include "frontend/spell_scroll.h"
#include "frontend/virtual_controls.h"
#include "play/pause.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/experience.h"
#include "frontend/level_up.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/input/input_devices.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "script/action_string.h"
#include "play/story_flags.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Each player's fade of the three counters (health potions, mana potions, arrows, in that order),
// kept within 0..128 by drawCounters.
int32_t hudCounterAlphas[kHudPlayers][3] = {};
// Fades in by 4 per frame up to 128 while a level is owed; set back to 0 when the level-up screen
// opens.
int32_t levelUpIconAlpha[kHudPlayers] = {};
int32_t healthPotionCount[kHudPlayers] = {};
int32_t manaPotionCount[kHudPlayers] = {};

namespace {

constexpr int32_t kBarFull = 129;
constexpr int32_t kHudBucketFrame = 6;
constexpr int32_t kHudBucketBars = 7;
constexpr uint32_t kCounterRgb = 0x004080E4u; // red E4, green 80, blue 40
constexpr uint32_t kInventoryButton = 0x2000;
constexpr int32_t kCounterY[3] = {168, 193, 143};
const char* const kIndicatorIcons[4] = {"nocamera.tex", "nohealth.tex", "nomana.tex", "noarrows.tex"};
const char* const kCounterIcons[3] = {"counthealth.tex", "countmana.tex", "countarrows.tex"};

// Clamps grey and alpha to 0..255, then puts grey into all three colour bytes and alpha into the
// top byte; e.g. rgba(300, 0x80) gives 0x80FFFFFF.
uint32_t rgba(int32_t grey, int32_t alpha) {
    const uint32_t g = uint32_t(std::clamp(grey, 0, 255));
    return uint32_t(std::clamp(alpha, 0, 255)) << 24 | g << 16 | g << 8 | g;
}

// The name is formatted into a 32-byte buffer, cut if longer; e.g. ("bar_red%02d.tex", 3) looks up
// "bar_red03.tex" in hud.lmp.
const uint8_t* hudPicture(const char* pattern, int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, number);
    return requireLumpEntry("hud.lmp", name);
}

// An index outside 0..kHudPlayers-1 gives null, as does a record with no player.
Player* liveHero(int32_t player) {
    if (player < 0 || player >= kHudPlayers) return nullptr;
    return playerRecords[player].player;
}

bool heroAlive(const Player* hero, const PlayerRecord& record) {
    return hero && !(hero->flags & NotAlive) && record.hitPoints > 0.0f;
}

// The items of the quiver, or none.
int32_t arrowCount(PlayerRecord& record) {
    // A quiver whose item type is negative counts as empty.
    const ItemInstance* quiver = resolveItemRef(&record, record.equipment[SlotQuiver]);
    return quiver && quiver->type >= 0 ? quiver->count : 0;
}

int32_t experienceBarLength(const PlayerRecord& record) {
    // The level byte is read as unsigned and held at kExperienceLevels - 1 so the upper threshold
    // stays in the table; drawPlayerHud calls this only for a level of 1 or more.
    const int32_t level = std::min<int32_t>(uint8_t(record.level), kExperienceLevels - 1);
    const float low = float(ExperienceTable[level - 1]);
    const float high = float(ExperienceTable[level]);
    // The bar shows progress within the current level; e.g. thresholds 100 and 300 with 200
    // experience give barLength(100, 200, 129) = 64.
    return barLength(float(record.experience) - low, high - low, kBarFull);
}

// A screen may open only when none is open, the game is not paused, no script holds the camera and
// no cut scene plays.
bool screensMayOpen() {
    return !screenOpen && !isGamePaused() && !scriptOwnsCamera && !cutScenePlaying;
}

void queueBar(const char* pattern, int32_t p, int32_t base, int32_t y, int32_t length,
              int32_t rightFrom, int32_t clipTop, uint32_t colour) {
    // One of 11 animated frames, moving on every 4 ticks.
    const uint8_t* bar = hudPicture(pattern, (gameTick / 4) % 11);
    if (!bar) return;
    // The left player's bar is clipped from base + 36 to base + 36 + length, so it fills
    // rightward; the right player's is clipped from base + rightFrom - length, so it fills
    // leftward.
    if (p == 0)
        queueSpriteClipped(bar, base + 36, y, kHudBucketBars, 1, colour, base + 36, clipTop,
                           base + 36 + length, 112, 0, 0);
    else
        queueSpriteClipped(bar, base + 13, y, kHudBucketBars, 1, colour, base + rightFrom - length,
                           clipTop, base + 200, 112, 0, 0);
}

// A healing or mana trail beside its bar.
void queueTrail(int32_t p, int32_t base, int32_t length, float timeLeft, float perFrame,
                float maximum, int32_t y, uint32_t colour) {
    // The negated test also rejects NaN.
    if (!(timeLeft > 0.0f)) return;
    // The amount still to come, timeLeft x perFrame x 60, as a length against maximum; e.g. 2, 0.5
    // and maximum 120 give barLength(60, 120, 129) = 64.
    const int32_t t = barLength(timeLeft * perFrame * 60.0f, maximum, kBarFull);
    if (p == 0) {
        // The trail starts where the bar ends, stopped at x 180 on the left and 460 on the right.
        const int32_t x0 = base + 36 + length;
        queueFilledRect(x0, y + 12, std::min(x0 + t, 180), y + 16, kHudBucketBars, colour);
    } else {
        const int32_t x0 = base + 139 - length;
        queueFilledRect(x0, y + 12, std::max(x0 - t, 460), y + 16, kHudBucketBars, colour);
    }
}

// s is -1 for the left player and 1 for the right, so off moves each counter toward its own edge.
void drawCounters(int32_t q, int32_t off, int32_t s, int32_t grey) {
    PlayerRecord& record = playerRecords[q];
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
    for (int32_t k = 0; k < 3; ++k) {
        int32_t& timer = hudIndicatorTimers[q][kIndicatorHealthPotionCount + k];
        int32_t& alpha = hudCounterAlphas[q][k];
        // Above 81 the counter fades in, below 38 it fades out, and in between it holds.
        if (timer > 81) alpha += 4;
        if (timer < 38) alpha -= 4;
        alpha = std::clamp(alpha, 0, 128);
        const int32_t count = k == 0 ? healthPotionCount[q] : k == 1 ? manaPotionCount[q] : arrowCount(record);
        const int32_t y = kCounterY[k];
        // An empty counter is not drawn, but its fade and timer still move.
        if (count > 0) {
            char text[24];
            // The left player's text reads "x 3" beside its icon; the right player's "3 x" is
            // right-aligned to 601 + off.
            std::snprintf(text, sizeof text, q == 0 ? "x %d" : "%d x", count);
            queueTextBegin(font, kHudBucketFrame, 1, uint32_t(alpha) << 24 | kCounterRgb);
            selectTextFont(font);
            const int32_t x = q == 0 ? s * off + 42 : 601 + off - textWidth8(text);
            queueText(x, y + 1, text);
            queueTextEnd();
            if (const uint8_t* icon = requireLumpEntry("icons.lmp", kCounterIcons[k]))
                queueSprite(icon, 564 * q + s * off + (q == 0 ? 10 : 42), y, kHudBucketBars, 1,
                            rgba(grey, alpha));
        }
        // The timer counts down to 0; a negative timer is left as it is.
        if (timer > 0) --timer;
    }
}

void offerLevelUp(int32_t q, int32_t off, int32_t grey) {
    PlayerRecord& record = playerRecords[q];
    Player* hero = liveHero(q);
    // Once the level reaches the earned level, nothing is drawn and the fade stays where it was.
    if (!heroAlive(hero, record) || uint8_t(record.level) >= uint8_t(record.earnedLevel)) return;
    int32_t& alpha = levelUpIconAlpha[q];
    alpha = std::min(alpha + 4, 128);
    // Player 0 with a usable mouse gets a different icon, placed 20 right and 6 down of the usual
    // spot.
    if (q == 0 && mouseUsable()) {
        if (const uint8_t* icon = requireLumpEntry("add_texture.lmp", "levelUp2.tex"))
            queueSprite(icon, int32_t(tweak::hud_levelup_x) - off + 20, int32_t(tweak::hud_levelup_y) + 6,
                        kHudBucketBars, 1, rgba(grey, alpha));
    } else if (const uint8_t* icon = requireLumpEntry("icons.lmp", "levelup.tex")) {
        // The right player's icon moves left on wide windows, as the left player's does.
        queueSprite(icon, 576 * q + int32_t(tweak::hud_levelup_x) - off, int32_t(tweak::hud_levelup_y),
                    kHudBucketBars, 1, rgba(grey, alpha));
    }
    const InputDevices* devices = InputDevices::s_pInstance;
    // The keyboard key counts only for player 0, read from the first input slot.
    const bool levelKey = q == 0 && devices && keyJustPressed(devices->slots.data()[0], kLevelUpKey);
    // The inventory button also opens the level-up screen. This runs before offerInventory and
    // sets screenOpen, so when a level is owed a press opens only the level-up screen.
    if (((padStates[q].pressed & kInventoryButton) || levelKey) && screensMayOpen()) {
        screenOpen = 1;
        startLevelUp(q);
        alpha = 0;
    }
}

void offerInventory(int32_t q) {
    PlayerRecord& record = playerRecords[q];
    if (!heroAlive(liveHero(q), record) || !(padStates[q].pressed & kInventoryButton) || !screensMayOpen())
        return;
    // A refused opening sets no flags.
    if (openInventory(q) != 0) return;
    screenOpen = 1;
    screenFade = std::min(screenFade, 0);
    // The "*inventoryOnNotify" action runs once for each player whose first bag holds at least one
    // item, so it can run twice in one opening.
    for (int32_t r = 0; r < std::clamp(playerCount, 0, kHudPlayers); ++r)
        if (playerRecords[r].bags[0].count >= 1) {
            currentThreadIndex = -1;
            runActionString(currentScript, "*inventoryOnNotify");
        }
}

} // namespace

// E.g. an 800-wide virtual screen gives 80; one narrower than 640 gives a negative offset.
int32_t hudCentringOffset() { return (virtualScreenWidth() - 640) / 2; }

// E.g. (50, 200, 129) gives 0.25 x 129 = 32.25, cut to 32. A value above the maximum gives the
// full length, and a negative value gives 0.
int32_t barLength(float value, float maximum, int32_t full) {
    if (!(maximum > 0.0f)) return 0;
    const float ratio = value / maximum;
    if (std::isnan(ratio)) return 0;
    return int32_t(float(full) * std::clamp(ratio, 0.0f, 1.0f));
}

void hudTask() {
    // No HUD at all is drawn on the level "snowpeak".
    if (std::strcmp(currentLevelName, "snowpeak") == 0) return;
    drawPlayerHud(0);
    if (playerCount == 2) drawPlayerHud(1);
    drawGoldCoins();
}

void drawPlayerHud(int32_t p) {
    if (inventoryOpen || cutSceneUiActive || menuSceneActive() || scriptOwnsCamera) return;
    Player* hero = liveHero(p);
    if (!hero) return;
    PlayerRecord& record = playerRecords[p];
    const int32_t off = hudCentringOffset();
    // With off = 80 the left frame sits at -66 and the right one at 529, each hugging its window
    // edge.
    const int32_t base = p == 0 ? 14 - off : 449 + off;

    int32_t light = 128;
    // Bit 0 of the hit flash brightens the red bar for one frame and is cleared here, so one hit
    // shows once.
    if (hudHitFlash[p] & 1) {
        light = 255;
        hudHitFlash[p] &= ~1;
    }
    const int32_t health = barLength(record.hitPoints, record.maxHitPoints, kBarFull);
    queueBar("bar_red%02d.tex", p, base, 35, health, 142, 12, rgba(light, 0x80));
    queueTrail(p, base, health, record.healTime, record.healPerFrame, record.maxHitPoints,
               int32_t(tweak::hud_healingbar_y), 0x80000060u);
    const int32_t mana = barLength(record.mana, record.maxMana, kBarFull);
    queueTrail(p, base, mana, record.manaTime, record.manaPerFrame, record.maxMana,
               int32_t(tweak::hud_energybar_y), 0x805A4632u);
    if (uint8_t(record.level) >= 1)
        queueBar("bar_green%02d.tex", p, base, 43, experienceBarLength(record), 143, p == 0 ? 12 : 0,
                 0x80808080u);
    // While the hero's spell block count is 1 or more, the mana bar is dimmed to alpha 0x2A.
    queueBar("bar_blue%02d.tex", p, base, 53, mana, 142, 12,
             rgba(0xAC, hero->spellBlockCount >= 1 ? 0x2A : 0x80));
    if (const uint8_t* frame = hudPicture("hud_statusbar%02d.tex", 0))
        queueSpriteClipped(frame, base, 12, kHudBucketFrame, 1, 0x80808080u, base, 0, 1000, 1000,
                           p == 1 ? 1 : 0, 0);

    // Indicators of every player, in each player's call: in a two-player game the timers run
    // down twice as fast.
    const int32_t pulse = int32_t(25.0f * cosAngle16(Angle16(uint16_t((gameTick - 16) * 1024))));
    const int32_t grey = 103 + pulse;
    // Player 0 is handled even when playerCount is 0.
    for (int32_t q = 0; q < std::clamp(playerCount, 1, kHudPlayers); ++q) {
        const int32_t s = q == 0 ? -1 : 1;
        for (int32_t i = 0; i < 4; ++i) {
            int32_t& timer = hudIndicatorTimers[q][i];
            // A zero timer hides the indicator; a negative one keeps it shown without counting
            // down.
            if (timer == 0) continue;
            if (const uint8_t* icon = requireLumpEntry("icons.lmp", kIndicatorIcons[i]))
                queueSprite(icon, int32_t(tweak::hud_levelup_x) + 43 + 400 * q + s * off + 37 * i,
                            int32_t(tweak::hud_levelup_y) + 7, kHudBucketBars, 1, rgba(grey, 0x80));
            if (timer > 0) --timer;
        }
        drawCounters(q, off, s, grey);
        offerLevelUp(q, off, grey);
        offerInventory(q);
    }
    drawSpellScroll(p);
}
