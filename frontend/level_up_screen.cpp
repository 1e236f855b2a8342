// The hero screens on the statsPanels record: character sheet, quest page, ability and feat
// pages of the level-up and of the inventory's feat tab.
#include "frontend/level_up_screen.h"

#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/text_table.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/virtual_controls.h"
#include "input/menu_buttons.h"
#include "play/play_state.h"
#include "player/experience.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/hero_world.h"
#include "frontend/item_panel.h"
#include "player/item_sounds.h"
#include "player/item_values.h"
#include "frontend/level_up.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "frontend/shop.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/tex_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The colours are packed as alpha, blue, green, red from the top byte down. kDim is kBright at
// half alpha and half intensity.
constexpr uint32_t kBright = 0x80464646u, kDim = 0x40232323u;
constexpr const char* kSelectSound = "game_lvl_select.anm";

// Each channel is truncated to an integer and shifted into its byte. For example, r=g=b=70 and
// a=128 give 0x80464646, which is kBright.
uint32_t tweakColour(float r, float g, float b, float a) {
    return uint32_t(int32_t(a)) << 24 | uint32_t(int32_t(b)) << 16 | uint32_t(int32_t(g)) << 8 |
           uint32_t(int32_t(r));
}
uint32_t frameColour() {
    return tweakColour(tweak::stats_exitborder_ro, tweak::stats_exitborder_go, tweak::stats_exitborder_bo,
                       tweak::stats_exitborder_ao);
}
uint32_t highlightColour() {
    return tweakColour(tweak::stats_levelup_rr, tweak::stats_levelup_rg, tweak::stats_levelup_rb,
                       tweak::stats_levelup_ra);
}

// Returns the height drawWrappedText16 reports, or 0 when there is no font or text. questPage adds
// these heights up to stack its entries.
int32_t wrapped(int32_t x, int32_t y, const char16_t* text, int32_t width, int32_t clipTop,
                int32_t clipBottom, int32_t lineHeight, uint32_t colour, int32_t bucket = kPanelBucket) {
    const uint8_t* font = panelFont();
    if (!font || !text) return 0;
    queueTextBegin(font, bucket, 1, colour);
    selectTextFont(font);
    const int32_t h = drawWrappedText16(x, y, text, width, clipTop, clipBottom, lineHeight, colour);
    queueTextEnd();
    return h;
}

// Both sizes are 0 when the cursor texture is missing.
void cursorSize(int32_t* w, int32_t* h) {
    const uint8_t* c = inventoryTexture("cursorright.tex");
    *w = c ? texWidth(c) : 0;
    *h = c ? texHeight(c) : 0;
}

// The six ability lines (1 to 6) of every page but the quests.
void drawAbilityLines(int32_t player, bool levelUpLayout) {
    // Ability a goes on line a+1, so the six lines fall at y 287 to 372 in steps of 17.
    static const char* const keys[6] = {"StatStrength",  "StatIntelligence", "StatWisdom",
                                        "StatDexterity", "StatConstitution", "StatCharisma"};
    const PlayerRecord& r = playerRecords[player];
    for (int32_t a = 0; a < 6; ++a)
        drawStatLine(player, lookupText(keys[a]), r.abilities[a], a + 1, false, levelUpLayout);
}

void refreshArmour(int32_t player) {
    PlayerRecord& r = playerRecords[player];
    // computeArmorClass is narrowed to int16 and stored on the hero. Nothing happens when the
    // record has no hero.
    if (r.player) r.player->armour = int16_t(computeArmorClass(player));
}

int8_t abilityModifierOf(int32_t player, int32_t ability) {
    const Player* hero = playerRecords[player].player;
    // A record without a hero gives 0 for every modifier.
    return hero ? hero->abilityModifiers[ability] : 0;
}

// Counts rows up to the first "END" name, capped at kFeatRows. For example, a class whose "END" is
// at index 7 has 7 rows.
int32_t classRows(int32_t heroClass) {
    int32_t n = 0;
    while (n < kFeatRows && std::strcmp(featTable[heroClass][n].nameKey, "END") != 0) ++n;
    return n;
}

// Clears the cursor, scroll and motion so the next page opens at its first row.
void resetCursor(ItemPanel& R) {
    R.cursorRow = 0;
    R.scrollOffset = 0;
    R.motionPhase = 0;
    R.motion = 0;
    R.topRow = 0;
}

void abilityPage(int32_t player, ItemPanel& R) {
    PlayerRecord& P = playerRecords[player];
    const PanelInput in = panelInput(player);
    char16_t help[256];
    formatText(help, 256, lookupText("Choose"), {helpBarAcceptGlyph});
    queuePanelText(R.x + 160, 32, lookupText("LevelUp"), kBright, true);
    queueWindowFrame(18, 25, 292, 407, kPanelBucket, frameColour(), nullptr, 0, 0);
    wrapped(R.x + 30, 62, lookupText("abilityAdjust"), 266, 0, 480, 21, kBright);
    // Six rows, 17 pixels apart.
    scrollPanelList(player, 6, 17, R);
    int32_t w = 0, h = 0;
    cursorSize(&w, &h);
    if (const uint8_t* c = inventoryTexture("cursorleft.tex")) {
        // The cursor swings ±10 pixels. The player term shifts the phase by 1.5 radians, so the
        // two players' cursors move out of step.
        const int32_t bob = int32_t(10.0f * std::sin(float(frameCounter.load()) * 0.1f + float(player) * 1.5f));
        queueSprite(c, R.x - bob - w + 230, R.scrollOffset - h / 2 + 300, kPanelBucket, 1, 0x80808080u);
    }
    // The bar follows scrollOffset: row i, at offset 17i, is covered from 291+17i to 309+17i.
    queueFilledRect(R.x + 18, R.scrollOffset + 291, R.x + 309, R.scrollOffset + 309, kPanelBucket,
                    highlightColour());
    int32_t chosen = -1;
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t y = 291 + 17 * i;
        // Hovering over a row moves the cursor and offset to it. A left press on the hovered row
        // picks it on this frame.
        if (panelMouseMode() && isMouseInBox(R.x + 18, y, 291, 18)) {
            R.cursorRow = i;
            R.scrollOffset = 17 * i;
            if (mouseLeftPressed()) chosen = i;
        }
    }
    static const char* const texts[6][3] = {
        {"StrengthUp", "PlusOneMeleeAttack", "PlusOneDamage"},
        {"IntelligenceUp", "PlusArcaneEnergy", nullptr},
        {"WisdomUp", "FasterExp", nullptr},
        {"DexterityUp", "PlusOneRangedAttack", "PlusOneArmorClass"},
        {"ConstitutionUp", "PlusOneHitPoint", "FasterRegen"},
        {"CharismaUp", "BetterBuy", nullptr},
    };
    // The clamp keeps a stray cursorRow inside the six description rows.
    const int32_t line = std::clamp(R.cursorRow, 0, 5);
    drawWindowFrame(330, 297, 135, frameColour());
    static const int32_t ys[3] = {301, 351, 376};
    for (int32_t k = 0; k < 3; ++k) {
        const char* key = texts[line][k];
        if (!key) continue;
        // The constitution and charisma texts wrap at 268 pixels, "FasterRegen" at 276, and all
        // others at 266.
        int32_t width = line == AbilityCON || line == AbilityCHA ? 268 : 266;
        if (std::strcmp(key, "FasterRegen") == 0) width = 276;
        wrapped(R.x + 342, ys[k], lookupText(key), width, 0, 480, 21, kBright, kDetailBucket);
    }
    drawHelpLine(help);
    // Accept picks the cursor row only when no click has already picked a row this frame.
    if ((in.pressed & panelAcceptMask) && chosen < 0) chosen = line;
    // Picking raises the base ability by 1 and recomputes the stats. abilityChosen becomes 1, so
    // runLevelUpScreen shows the feat page from the next frame on, starting at the top.
    if (chosen >= 0) {
        playFxSound(kSelectSound);
        abilityChosen = 1;
        P.baseAbilities[chosen] += 1;
        recomputePlayerStats();
        resetCursor(R);
    }
    // The ability lines are drawn after any change, so the raised value shows on the same frame.
    drawAbilityLines(player, true);
}

// Mode 3 with two players shows the detail box only while one inventory panel is closed and
// the shop is not open; it moves left when only the first player's panel is closed.
bool detailBoxShown(int32_t mode, int32_t* offset) {
    *offset = 0;
    // The level-up and single-player screens always show the box, with offset 0.
    if (mode == ScreenLevelUp || playerCount < 2) return true;
    const bool firstClosed = inventoryPanels[0].panelState == 2;
    const bool secondClosed = inventoryPanels[1].panelState == 2;
    if (shopRunning || !(firstClosed || secondClosed)) return false;
    if (firstClosed && !secondClosed) *offset = -320;
    return true;
}

void featPage(int32_t player, int32_t mode, ItemPanel& R) {
    PlayerRecord& P = playerRecords[player];
    PanelInput in = panelInput(player);
    // On the inventory's feat tab the page sits in the player's column, 66 pixels lower; on the
    // level-up it sits at x 0 and y 0.
    const int32_t x = mode == ScreenFeats ? 320 * player : 0;
    const int32_t top = mode == ScreenFeats ? 66 : 0;
    const int32_t heroClass = std::clamp(P.heroClass, 0, kHeroClasses - 1);
    int32_t w = 0, h = 0;
    cursorSize(&w, &h);

    char16_t heading[128];
    // The heading is the point count followed by the matching text, appended up to 127 characters
    // and terminated. For example, 2 points gives "2 " plus "PointsLeft".
    formatTextNarrow(heading, 128, "%d ", {P.featPoints});
    const char* pointsKey = P.featPoints == 1 ? "PointLeft" : P.featPoints > 1 ? "PointsLeft" : "NoPoints";
    int32_t len = 0;
    while (heading[len]) ++len;
    const char16_t* tail = lookupText(pointsKey);
    for (int32_t i = 0; tail[i] && len < 127; ++i) heading[len++] = tail[i];
    heading[len] = 0;
    queuePanelText(x + 160, top + 32, heading, kBright, true);
    queueWindowFrame(x + 18, top + 25, 292, 407 - top, kPanelBucket, frameColour(), nullptr, 0, 0);

    const int32_t n = classRows(heroClass);
    scrollPanelList(player, n, 22, R);
    // The list scrolls only after the cursor passes row 8 (176/22) on the feat tab or row 12
    // (264/22) on the level-up. Mouse mode scrolls by topRow instead, and the result never goes
    // below 0.
    int32_t s = R.scrollOffset - (mode == ScreenFeats ? 176 : 264);
    if (panelMouseMode()) s = R.topRow * 22;
    s = std::max(s, 0);

    bool rowClicked = false;
    const int32_t lightningRank = getFeatLevel(player, Feat::Lightning);
    for (int32_t i = 0; i < n; ++i) {
        const FeatRow& f = featTable[heroClass][i];
        // Rows that would start at y 480 or lower are skipped entirely.
        const int32_t y = top + 80 + 22 * i - s - h / 2;
        if (y >= 480) continue;
        const int32_t rank = P.featLevels[i];
        // A zero mask means no prerequisite. Otherwise only the mask's low 32 bits are tested
        // against the learned feats, and the prerequisite is met if any of them is set.
        const bool unmet = f.prerequisiteMask != 0 && !(uint64_t(uint32_t(f.prerequisiteMask)) & P.learnedFeats);
        // Rows already at maximum rank are never dimmed; other rows are dimmed when they cost more
        // than the points left or their prerequisite is unmet.
        const bool dim = rank < f.maximumRank && (P.featPoints < featCost(player, i) || unmet);
        // Once Lightning has a rank, its row shows the chain-lightning name.
        const char* nameKey = f.featBit == Feat::Lightning && lightningRank >= 1 ? "chainlightning_name" : f.nameKey;
        const uint8_t* font = panelFont();
        if (font) {
            queueTextBegin(font, kPanelBucket, 1, dim ? kDim : kBright);
            queueTextClip(x + 27, std::max(top + 60, 60), x + 323, 420);
            queueWideText(x + 27, y, lookupText(nameKey), 1023);
            queueTextEnd();
        }
        // There is one gem per possible rank: ranks held show a full slot and the rest show an
        // empty one, all clipped to the list area.
        for (int32_t j = 0; j < f.maximumRank; ++j) {
            const uint8_t* box = requireLumpEntry("hud.lmp", j < rank ? "slotfull.tex" : "slotempty.tex");
            if (!box) continue;
            queueSpriteClipped(box, x + int32_t(tweak::stats_gem_x) + 19 * j, y + int32_t(tweak::stats_gem_y),
                               kPanelBucket, 1, 0x80808080u, x + 57, mode == ScreenLevelUp ? 70 : top + 60,
                               x + 323, 420, 0, 0);
        }
        // Hover is checked only for rows from topRow to 15 (level-up) or 12 rows below it.
        const int32_t limit = mode == ScreenLevelUp ? 15 : 12;
        if (panelMouseMode() && i >= R.topRow && i <= R.topRow + limit &&
            isMouseInBox(x + 19, top - s + 68 + 22 * i, 276, 24)) {
            // A press on the already selected row counts as a buy. Hovering over another row
            // selects it and plays the tab sound.
            if (i == R.cursorRow) {
                rowClicked = rowClicked || mouseLeftPressed();
            } else {
                R.cursorRow = i;
                R.scrollOffset = 22 * i;
                playFxSound(kTabSound);
            }
        }
    }
    if (n == 0) {
        wrapped(R.x + 30, 360 - h / 2, lookupText("noTeach"), 266, 0, 480, 21, kBright);
    } else {
        const int32_t barTop = top - s + R.scrollOffset + 68;
        // The highlight bar is not drawn once its top reaches 400.
        if (barTop < 400)
            queueFilledRect(x + 19, barTop, x + 308, top - s + R.scrollOffset + 92, kPanelBucket, highlightColour());
        // The clamp keeps the detail box on a real row even if cursorRow is beyond the class's
        // rows.
        const int32_t row = std::clamp(R.cursorRow, 0, n - 1);
        const FeatRow& f = featTable[heroClass][row];
        const int32_t rank = P.featLevels[row];
        const bool unmet = f.prerequisiteMask != 0 && !(uint64_t(uint32_t(f.prerequisiteMask)) & P.learnedFeats);
        int32_t d = 0;
        if (detailBoxShown(mode, &d)) {
            drawWindowFrame(d + 330, 247, 185, frameColour());
            // The next-rank line shows for feats with more than one rank and for MeteorSwarm and
            // ClangeddinsFist, and only until the rank is full.
            if ((f.maximumRank > 1 || f.featBit == Feat::MeteorSwarm || f.featBit == Feat::ClangeddinsFist) &&
                rank < f.maximumRank)
                drawNextRankInfo(row, player, d);
            if (unmet) {
                wrapped(d + 342, 284, lookupText("PrereqDesc"), 266, 0, 480, 21, kBright, kDetailBucket);
            } else {
                // The chain-lightning description replaces the usual one only at Lightning rank
                // exactly 1.
                const char* descKey = f.featBit == Feat::Lightning && lightningRank == 1 ? "chainlightning_desc"
                                                                                         : f.descriptionKey;
                wrapped(d + 342, 304, lookupText(descKey), 266, 0, 480, 21, kBright, kDetailBucket);
            }
            if (rank < f.maximumRank) {
                char16_t cost[128];
                const char16_t* label = lookupText("FeatCost");
                int32_t k = 0;
                // At most 100 characters of the label are copied, which leaves room for the number
                // formatted after it.
                for (; label[k] && k < 100; ++k) cost[k] = label[k];
                formatTextNarrow(cost + k, size_t(128 - k), " %d ", {featCost(player, row)});
                queuePanelText(d + 342, 252, cost, kBright, false, kDetailBucket);
            }
        }
        // A click on the selected row buys like accept (through the first pad's pressed word).
        if (rowClicked) {
            padStates[0].pressed |= panelAcceptMask;
            if (player == 0) in.pressed |= panelAcceptMask;
        }
        const int32_t cost = featCost(player, row);
        // A buy needs a met prerequisite, accept this frame, a rank below maximum and enough
        // points.
        if (!unmet && (in.pressed & panelAcceptMask) && rank < f.maximumRank && P.featPoints >= cost) {
            // A spell needs a free slot: with all 15 taken the purchase is refused, nothing spent.
            if (!learnFeat(f.featBit, player)) {
                playFxSound(kRefusalSound);
            } else {
                // Points, rank and stats change only after learnFeat succeeds.
                P.featPoints -= cost;
                playFxSound(kSelectSound);
                P.featLevels[row] = int8_t(P.featLevels[row] + 1);
                recomputePlayerStats();
                updateCarriedWeight(player);
            }
        }
    }
    if (mode == ScreenLevelUp) {
        char16_t help[256];
        formatText(help, 256, lookupText("ChooseDone"), {helpBarAcceptGlyph, menuBackGlyph});
        drawHelpLine(help);
        // Back clears abilityChosen and sets panelState 2, so on the next frame runLevelUpScreen
        // runs the close sequence.
        if (in.pressed & panelBackMask) {
            abilityChosen = 0;
            R.panelState = 2;
        }
    } else if (player == 0 && playerCount > 1 && inventoryPanels[1].panelState == 2) {
        drawButtonHelpBar(1, inventoryPanels[0], HelpJoin);
    }
}

void characterSheet(int32_t player) {
    const PlayerRecord& P = playerRecords[player];
    const int32_t xs = 320 * player;
    queuePanelText8(xs + 160, 105, P.name, kBright, true);
    static const char* const classKeys[4] = {"HumanArcaneArcher", "ElvenSorceress", "DwarvenFighter", "DrowRanger"};
    char16_t line[256];
    char classText[96] = "";
    const char16_t* cls = lookupText(classKeys[std::clamp(P.heroClass, 0, 3)]);
    // The class name is narrowed to 8-bit text for snprintf. Characters at 0x80 or above become
    // '?', and at most 95 are copied.
    for (int32_t i = 0; cls[i] && i < 95; ++i) classText[i] = cls[i] < 0x80 ? char(cls[i]) : '?', classText[i + 1] = 0;
    char levelAndClass[128];
    std::snprintf(levelAndClass, sizeof levelAndClass, "%d %s", int(P.level), classText);
    formatText(line, 256, lookupText("StatLevelDescription"), {levelAndClass});
    queuePanelText(xs + 160, 122, line, kBright, true);
    // Lines -7 to -1 fill y 151 to 253. Health (185), energy (202) and damage (253) are queued
    // directly at those same steps because each shows two numbers.
    drawStatLine(player, lookupText("StatExperience"), P.experience, -7, true, false);
    drawStatLine(player, lookupText("StatNextLevel"), sheetNextLevelExperience(player), -6, true, false);
    char numbers[48];
    const char16_t* health = lookupText("StatHealth");
    queuePanelText(xs + 128 - panelTextWidth(health), 185, health, kBright);
    std::snprintf(numbers, sizeof numbers, "%d/%d", int(P.hitPoints), int(P.maxHitPoints));
    queuePanelText8(xs + 134, 185, numbers, kBright);
    const char16_t* energy = lookupText("StatEnergy");
    queuePanelText(xs + 128 - panelTextWidth(energy), 202, energy, kBright);
    std::snprintf(numbers, sizeof numbers, "%d/%d", int(P.mana), int(P.maxMana));
    queuePanelText8(xs + 134, 202, numbers, kBright);
    drawStatLine(player, lookupText("StatArmor"), P.player ? P.player->armour : 0, -3, true, false);
    const SheetCombat c = sheetCombat(player);
    // The attack line shows c.attack minus 10.
    drawStatLine(player, lookupText("StatBaseAttack"), c.attack - 10, -2, true, false);
    const char16_t* damage = lookupText("StatDamage");
    queuePanelText(xs + 128 - panelTextWidth(damage), 253, damage, kBright);
    std::snprintf(numbers, sizeof numbers, "%d-%d", c.damageLow, c.damageHigh);
    queuePanelText8(xs + 134, 253, numbers, kBright);
}

void sheetBonuses(int32_t player) {
    const PlayerRecord& P = playerRecords[player];
    const int32_t xs = 320 * player + 159;
    const int32_t cls = std::clamp(P.heroClass, 0, 3);
    // The per-class constants follow classKeys: archer, sorceress, fighter, drow. For example, a
    // sorceress with intelligence raised 2 above her start shows 5·2+8 = 18.
    static const int32_t energyK[4] = {2, 8, 0, 4}, expK[4] = {3, 3, 0, 9}, chaK[4] = {0, 10, 0, 10};
    auto raised = [&](int a) { return P.abilities[a] - P.startingAbilities[a]; };
    const int8_t str = abilityModifierOf(player, AbilitySTR);
    const int32_t values[6] = {str,
                               5 * raised(AbilityINT) + energyK[cls],
                               3 * raised(AbilityWIS) + expK[cls],
                               abilityModifierOf(player, AbilityDEX),
                               abilityModifierOf(player, AbilityCON),
                               5 * raised(AbilityCHA) + chaK[cls]};
    static const char* const keys[6] = {"StatHitDamage",   "StatMaxEnergyBonus", "StatExpBonus",
                                        "StatArmorBonus",  "StatHealthBonus",    "StatCharismaBonus"};
    char16_t text[256];
    for (int32_t i = 0; i < 6; ++i) {
        // The hit-damage line shows the strength modifier twice (hit and damage).
        if (i == 0) formatText(text, 256, lookupText(keys[i]), {values[0], values[0]});
        else formatText(text, 256, lookupText(keys[i]), {values[i]});
        queuePanelText(xs, 287 + 17 * i, text, kBright);
    }
}

void questPage(int32_t player) {
    PlayerRecord& P = playerRecords[player];
    ItemPanel& R = statsPanels[player];
    const int32_t x = 320 * player + R.x + 24;
    const int32_t count = std::clamp(P.questCount, 0, kQuestCapacity);
    scrollPanelList(player, count, 40, R);
    int32_t sum = 0;
    char key[33];
    for (int32_t i = 0; i < count; ++i) {
        const QuestEntry& q = P.quests[i];
        // Each key is copied into a 33-byte buffer and terminated at 32 bytes, so a full-length
        // key still ends in a zero.
        std::memcpy(key, q.titleKey, 32);
        key[32] = 0;
        // Each title sits 22 pixels below the previous one, plus the heights of all earlier
        // bodies. Its body starts 24 pixels below the title.
        const int32_t y = 97 + 22 * i + sum - R.scrollOffset;
        wrapped(x, y, lookupText(key), 300, 82, 450, 21, 0x80464646u);
        std::memcpy(key, q.bodyKey, 32);
        key[32] = 0;
        sum += wrapped(x, y + 24, lookupText(key), 300, 82, 450, 21, 0x802D2D2Du);
    }
    // With no quests, the centred "NoQuests" text is the page's only content.
    if (count == 0) queuePanelText(320 * player + 160, 240, lookupText("NoQuests"), kBright, true);
}

} // namespace

int32_t sheetNextLevelExperience(int32_t player) {
    // player & 1 limits the index to 0 or 1, and the level is clamped to the table's range.
    return ExperienceTable[std::clamp(int32_t(playerRecords[player & 1].level), 0, kExperienceLevels - 1)];
}

SheetCombat sheetCombat(int32_t player) {
    PlayerRecord& P = playerRecords[player & 1];
    // Only the low bit of currentWeaponSet picks the weapon. Without a typed weapon, the 1-2
    // bare-hand damage stays.
    const ItemInstance* weapon = resolveWeaponSlot(itemRefAt(weaponSetsRef(&P), P.currentWeaponSet & 1));
    SheetCombat c{P.attackBonus, 1, 2};
    if (weapon && itemTypeOf(weapon)) {
        int lo = 0, hi = 0;
        itemElementalDamageRange(*weapon, &lo, &hi);
        c.damageLow = lo;
        c.damageHigh = hi;
        c.attack += itemLevel(*weapon);
    }
    const int32_t str = abilityModifierOf(player, AbilitySTR);
    // Set 0 adds the strength modifier and the close-quarters rank to both damage bounds and to
    // attack. Any other set adds the dexterity modifier to attack only.
    if (P.currentWeaponSet == 0) {
        const int32_t quarters = getFeatLevel(player, Feat::CloseQuarters);
        c.damageLow += str + quarters;
        c.damageHigh += str + quarters;
        c.attack += str + quarters;
    } else {
        c.attack += abilityModifierOf(player, AbilityDEX);
    }
    // The drow's damage ignores the weapon and close quarters. For example, a strength modifier of
    // 3 gives 31-61.
    if (P.heroClass == HeroDrow) {
        c.damageLow = str + 28;
        c.damageHigh = str + 58;
    }
    return c;
}

void drawStatLine(int32_t player, const char16_t* label, int32_t value, int32_t line, bool leftAligned,
                  bool levelUpLayout) {
    // The label is right-aligned to end at d. The number starts at d+6, or is right-aligned to end
    // at d+23.
    const int32_t d = levelUpLayout ? 128 : 320 * player + 128;
    const int32_t y = 270 + 17 * line;
    queuePanelText(d - panelTextWidth(label), y, label, kBright);
    char16_t number[24];
    formatTextNarrow(number, 24, "%d", {value});
    queuePanelText(leftAligned ? d + 6 : d + 23 - panelTextWidth(number), y, number, kBright);
}

NextRankText nextRankText(int32_t row, int32_t player) {
    NextRankText t{};
    t.unitKey = nullptr;
    const PlayerRecord& P = playerRecords[player & 1];
    const int32_t heroClass = std::clamp(P.heroClass, 0, kHeroClasses - 1);
    // Out-of-range rows return the zeroed text with a null unit, which drawNextRankInfo treats as
    // no line.
    if (row < 0 || row >= kFeatRows) return t;
    const uint64_t bit = featTable[heroClass][row].featBit;
    const int32_t r = P.featLevels[row];
    auto narrow = [&](const char* format, std::initializer_list<TextArg> args) {
        formatTextNarrow(t.value, 128, format, args);
    };
    auto wide = [&](const char* key, std::initializer_list<TextArg> args) {
        formatText(t.value, 128, lookupText(key), args);
    };
    // r is the current rank, and each value is for the next one. For example, FlamingArrow at r=1
    // gives 20 to int(10^1.1)+15 = 27. Feats not listed leave the value empty.
    auto power = [](int32_t base, float e) { return int32_t(std::pow(float(base), e)); };
    using namespace Feat;
    if (bit == MordenSword) narrow("1-%d", {20 * r + 20}), t.unitKey = "Dmg";
    else if (bit == BurningHands) wide("damagePerSecond", {3 * (r + 1) + 11});
    else if (bit == BallLightning) wide("damagePerSecond", {36 * (r + 1)});
    else if (bit == ConeOfCold) wide("damagePerSecond", {3 * (r + 1) + 15});
    else if (bit == AcidArrow) narrow("%d-%d", {5 * r + 8, 5 * r + 18}), t.unitKey = "Dmg";
    else if (bit == Otilukes) narrow("1-%d", {5 * r + 20}), t.unitKey = "Dmg";
    else if (bit == CircleOfProtection) wide(r == 0 ? "LongerDuration" : "LongersDuration", {r + 1});
    else if (bit == Dodge) narrow("+1", {}), t.unitKey = "ArmorBonus";
    else if (bit == Endurance) narrow("+15", {}), t.unitKey = "Pounds";
    else if (bit == Toughness) narrow("+3", {}), t.unitKey = "HitPoints";
    else if (bit == BullRush) narrow("%d-%d", {5 * r + 13, 5 * r + 21}), t.unitKey = "Dmg";
    else if (bit == ClangeddinsFist) narrow("%d-%d", {1, 40}), t.unitKey = "Dmg";
    else if (bit == MultiShot) wide("Arrows", {r + 2});
    else if (bit == MeteorSwarm) wide("meteor_explain", {1, 40});
    else if (bit == Willpower) narrow("+5", {}), t.unitKey = "Mana";
    else if (bit == Meditation) narrow("%d%%", {25 * r + 125});
    else if (bit == Regeneration) narrow("%d%%", {50 * r + 150});
    else if (bit == CombatReflexes) wide("SpeedIncreases", {});
    else if (bit == DeathBlow) narrow("+%d", {2 * r + 2}), t.unitKey = "Dmg";
    else if (bit == ImprovedCritical) narrow("%d%%", {5 * r + 5});
    else if (bit == CloseQuarters) narrow("+%d/+%d", {r + 1, r + 1});
    else if (bit == ShieldExpert) narrow("+%d", {r + 1});
    else if (bit == EnchantArrows) narrow("+%d", {r + 1}), t.unitKey = "Dmg";
    else if (bit == ExplodingArrow) narrow("1-%d", {5 * r + 15}), t.unitKey = "Dmg";
    else if (bit == Fireball) narrow("10-%d", {5 * r + 25}), t.unitKey = "Dmg";
    else if (bit == FlamingArrow) narrow("%d-%d", {5 * r + 15, power(5 * r + 5, 1.1f) + 15}), t.unitKey = "Dmg";
    else if (bit == ShockArrow) narrow("%d-%d", {5 * r + 30, power(5 * r + 5, 1.3f) + 40}), t.unitKey = "Dmg";
    else if (bit == IceArrow) narrow("%d-%d", {5 * r + 20, power(5 * r + 5, 1.2f) + 20}), t.unitKey = "Dmg";
    else if (bit == Knockback) narrow("1-%d", {power(5 * r + 5, 1.1f) + 5}), t.unitKey = "Dmg";
    else if (bit == DeflectMissiles) narrow("%d%%", {5 * r + 5});
    else if (bit == Lightning)
        wide(getFeatLevel(player, Lightning) > 0 ? "chainlightning_name" : "lightning_name", {});
    return t;
}

void drawNextRankInfo(int32_t row, int32_t player, int32_t c) {
    wrapped(c + 342, 270, lookupText("NextLevel"), 266, 0, 480, 21, kBright, kDetailBucket);
    const NextRankText t = nextRankText(row, player);
    // With an empty value only "NextLevel" is drawn. The unit follows 7 pixels after the value's
    // measured width.
    if (!t.value[0]) return;
    queuePanelText(c + 440, 270, t.value, kBright, false, kDetailBucket);
    if (t.unitKey)
        queuePanelText(c + 447 + panelTextWidth(t.value), 270, lookupText(t.unitKey), kBright, false, kDetailBucket);
}

void runLevelUpScreen(int32_t player, int32_t mode) {
    if (player < 0 || player > 1) return;
    ItemPanel& R = statsPanels[player];
    // The arrow buttons are drawn with the hot zone under the mouse, or -1 when there are no
    // virtual controls.
    if (mode == ScreenFeats || (mode == ScreenLevelUp && keyboardMouseActive())) {
        const VirtualControls* c = VirtualControls::s_pInstance;
        drawArrowButtons(c ? findHotZoneUnderMouse(c->zones) : -1, -10, 250, -10, 250);
    }
    // The closing frame runs closeLevelUp and then draws only the ability lines.
    if (mode == ScreenLevelUp && R.panelState == 2) {
        closeLevelUp(player);
        drawAbilityLines(player, true);
        return;
    }
    if (mode == ScreenQuests) {
        questPage(player);
        refreshArmour(player);
        return;
    }
    if (mode == ScreenSheet) {
        characterSheet(player);
        drawAbilityLines(player, false);
        sheetBonuses(player);
        refreshArmour(player);
        return;
    }
    // On the level-up, levels that are multiples of 4 (4, 8, 12…) show the ability page until a
    // point is spent, then the feat page.
    if (mode == ScreenLevelUp && abilityChosen == 0 && playerRecords[player].level % 4 == 0) {
        abilityPage(player, R);
        refreshArmour(player);
        return;
    }
    featPage(player, mode, R);
}
