// Gold given with a flying amount, and the gold counters.
#include "frontend/hud.h"

#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/font/text.h"
#include "frontend/front_end_flags.h"
#include "player/player_record.h"
#include "render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A slot is free while its amount is 0.
CoinSprite coinSprites[kCoinSlots] = {};
// While this is null, the depth stays 0 and every amount is paid at once.
HudViewTransform hudViewTransform = nullptr;
// Gold that has arrived, paid into the record by about an eighth each frame.
int32_t pendingGold[kHudPlayers] = {};
// Set to 60 each frame while a coin of that player flies; the counter fades in while the timer is
// above 0.
int32_t goldCounterTimer[kHudPlayers] = {};
int32_t goldCounterAlpha[kHudPlayers] = {};

namespace {

constexpr int32_t kGoldBucket = 6;
constexpr float kTargetY = 125.0f;
constexpr uint32_t kGoldRgb = 0x004080E4u; // red E4, green 80, blue 40

// Adds in 64 bits and clamps to the int32 range; an unknown player gets nothing.
void addGold(int32_t player, int64_t amount) {
    PlayerRecord* record = playerRecordAt(player);
    if (!record) return;
    const int64_t sum = int64_t(record->gold) + amount;
    record->gold = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

float targetX(int32_t player) {
    const int32_t off = hudCentringOffset();
    return player == 0 ? float(38 - off) : float(602 + off);
}

uint32_t goldColour(int32_t alpha) { return uint32_t(std::clamp(alpha, 0, 255)) << 24 | kGoldRgb; }

} // namespace

// llabs on a 64-bit value also handles INT32_MIN. put stops at size - 1, so the output is cut but
// always terminated. E.g. 1234567: n = 7, and commas go before i = 1 and i = 4.
void formatGold(int32_t gold, char* out, int32_t size) {
    if (!out || size <= 0) return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%lld", std::llabs(int64_t(gold)));
    const int32_t n = int32_t(std::strlen(digits));
    int32_t w = 0;
    auto put = [&](char c) {
        if (w < size - 1) out[w++] = c;
    };
    if (gold < 0) put('-');
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) put(',');
        put(digits[i]);
    }
    out[w] = 0;
}

void addGoldWithCoinEffect(int32_t player, Vec3 position, int32_t amount) {
    CoinSprite* slot = nullptr;
    // The first free slot is taken.
    for (CoinSprite& c : coinSprites)
        if (c.amount == 0) {
            slot = &c;
            break;
        }
    if (!slot) {
        addGold(player, amount);
        return;
    }
    float x = 0.0f, y = 0.0f, d = 0.0f;
    if (hudViewTransform) hudViewTransform(position, x, y, d);
    // Behind the camera or far off screen: paid at once, the slot stays free.
    if (!(d >= 20.0f) || std::fabs(x) > 700.0f * d || std::fabs(y) > 300.0f * d || amount == 0) {
        addGold(player, amount);
        return;
    }
    // The projected point is mapped onto the 640 x 480 screen, with x halved against the depth.
    slot->x = x / d * 0.5f + 320.0f;
    slot->y = y / d + 240.0f;
    slot->z = 0.0f;
    slot->amount = amount;
    slot->player = std::clamp(player, 0, kHudPlayers - 1);
    // k scales a sideways start speed along (dy, -dx)/e, at right angles to the line to the
    // counter, so the amount curves as it flies.
    const float k = (float(gameRandom()) / 65536.0f - 0.5f) * 9.0f;
    const float dx = targetX(slot->player) - slot->x, dy = kTargetY - slot->y;
    const float e = std::sqrt(dx * dx + dy * dy);
    slot->vx = e > 0.0f ? dy / e * k : 0.0f;
    slot->vy = e > 0.0f ? -dx / e * k : 0.0f;
    slot->vz = 0.0f;
}

void drawGoldCoins() {
    if (inventoryOpen || cutSceneUiActive) return;
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
    queueTextBegin(font, kGoldBucket, 1, 0x804080E4u);
    selectTextFont(font);
    for (CoinSprite& c : coinSprites) {
        if (c.amount == 0) continue;
        const int32_t owner = std::clamp(c.player, 0, kHudPlayers - 1);
        goldCounterTimer[owner] = 60;
        const float tx = targetX(owner);
        const float dx = std::fabs(tx - c.x), dy = std::fabs(kTargetY - c.y);
        // A cheap distance estimate; e.g. dx 30 and dy 40 give 70 - 10 = 60.
        const float f = dx + dy - 0.333f * std::min(dx, dy);
        char text[16];
        std::snprintf(text, sizeof text, "%d", c.amount);
        // The amount fades as it nears the counter and vanishes at distance 30.
        queueTextColour(goldColour(int32_t(std::clamp(f - 30.0f, 0.0f, 128.0f))));
        queueText(int32_t(c.x), int32_t(c.y), text);
        c.x += c.vx;
        c.y += c.vy;
        c.z += c.vz;
        const float target[3] = {tx, kTargetY, 0.0f};
        float* position[3] = {&c.x, &c.y, &c.z};
        float* velocity[3] = {&c.vx, &c.vy, &c.vz};
        for (int axis = 0; axis < 3; ++axis) {
            float& v = *velocity[axis];
            // Each axis gains 0.006366 of the remaining distance, then loses about 8.8% of its
            // speed, which pulls the amount onto the target.
            v = (target[axis] - *position[axis]) * 0.006366f + v;
            v = v - v * 0.0877659f;
        }
        // Within 30 the amount is banked into pendingGold and the slot is freed.
        if (f < 30.0f) {
            pendingGold[owner] += c.amount;
            c = CoinSprite{};
        }
    }
    const int32_t off = hudCentringOffset();
    for (int32_t p = 0; p < kHudPlayers; ++p) {
        if (pendingGold[p] > 0) {
            // The step is rounded up: 100 pays 13, then 87 pays 11, and so on. It is never 0 while
            // gold is pending, so the payment always finishes.
            const int32_t step = int32_t((int64_t(pendingGold[p]) + 7) / 8);
            addGold(p, step);
            pendingGold[p] -= step;
        }
        if (goldCounterTimer[p] > 0) {
            --goldCounterTimer[p];
            goldCounterAlpha[p] = std::min(goldCounterAlpha[p] + 4, 128);
        } else {
            goldCounterAlpha[p] = std::max(goldCounterAlpha[p] - 4, 0);
        }
        if (goldCounterAlpha[p] <= 0) continue;
        const PlayerRecord* record = playerRecordAt(p);
        char text[24];
        formatGold(record ? record->gold : 0, text, sizeof text);
        queueTextColour(goldColour(goldCounterAlpha[p]));
        // The right counter is right-aligned to 602 + off.
        queueText(p == 0 ? 38 - off : 602 + off - textWidth8(text), int32_t(kTargetY), text);
    }
    queueTextEnd();
    const uint8_t* coin = requireLumpEntry("inventry.lmp", "gold03.tex");
    for (int32_t p = 0; p < kHudPlayers && coin; ++p)
        if (goldCounterAlpha[p] > 0)
            queueSprite(coin, p == 0 ? 4 - off : 605 + off, 130, kGoldBucket, 1,
                        uint32_t(goldCounterAlpha[p]) << 24 | 0x808080u);
}
