// Gold piles: the fall, the glow and sparkles, collection by touch or use, the loot factors.
#include "props/gold.h"

#include "audio/sound_effects.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/text_table.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/ph_prop.h"
#include "props/prop_hooks.h"
#include "props/user_param_prop.h"
#include "anim/anim_clip.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Thrown and placed piles differ only by NotSwept.
constexpr uint32_t kThrownGoldFlags = Leftover | NotSwept | PassThrough | NotAlive; // 0x2000504
constexpr uint32_t kPlacedGoldFlags = Leftover | PassThrough | NotAlive;            // 0x2000104
constexpr uint16_t kFallClipFlags = kAnimKeep | kAnimHold;                           // 0x204

// Resolved once per lump generation.
LumpEntryRef pileModel{-1, "inventry.lmp", "goldpile.vif", nullptr};
LumpEntryRef pileTexture{-1, "inventry.lmp", "goldpile.tex", nullptr};
LumpEntryRef fallClip{-1, "inventry.lmp", "goldpile_fall.anm", nullptr};

// The halo textures of "fx.lmp" when it is loaded (a null texture never draws).
const uint8_t* haloTexture(const char* name) {
    // A lump that is not loaded gives a null texture.
    uint8_t* fx = findLoadedLump("fx.lmp");
    if (!fx) return nullptr;
    LumpEntry entry = findLumpEntry(fx, name);
    return entry ? entry.data() : nullptr;
}

void moveSparkle(Vec3& sparkle, const Vec3& position) {
    Vec3 r;
    randomInUnitSphere(r);
    // Within 8 units of a point 8 above the pile.
    sparkle = Vec3{position.x + (8.0f * r.x), position.y + (8.0f * r.y), position.z + (8.0f * r.z) + 8.0f};
}

float levelDifficultyGrade() {
    float x = levelGrade;
    // For example, grade 10 at difficulty 3 with the flag gives 100.
    if (difficulty == 3) {
        x += 60.0f;
        if (levelFlags & 0x80000) x += 30.0f;
    }
    return x;
}

} // namespace

float goldPileFactor() {
    const float x = levelDifficultyGrade();
    // The 0x200000 flag is tested first. For grade 10 it gives (35 × 0.35 + 0.7) × 0.5 = 6.475;
    // with neither flag the result is (3 + 0.7) × 0.5 = 1.85.
    if (levelFlags & 0x200000) return (((x + 25.0f) * 0.35f) + 0.7f) * 0.5f;
    if (levelFlags & 0x100000) return (((x + 10.0f) * 0.35f) + 0.7f) * 0.5f;
    return ((x * 0.3f) + 0.7f) * 0.5f;
}

float goldScaleFactor() {
    float x = levelDifficultyGrade();
    if (levelFlags & 0x200000)
        x = (x + 25.0f) * 0.3f;
    else if (levelFlags & 0x100000)
        x = (x + 10.0f) * 0.3f;
    else
        x = x * 0.2f;
    // Tower levels give eight times as much.
    const float m = std::strstr(currentLevelName, "tower") ? 14.4f : 1.8f;
    // For example, grade 10 with no flags gives 2.7 × 0.5 × 1.8 = 2.43; a tower level gives 19.44.
    return ((x + 0.7f) * 0.5f) * m;
}

int32_t placedGoldAmount(float factor, uint32_t r, float a) {
    // (r % 5) + 10 lies in 10..14. With a factor of 1.85, r % 5 = 2 and a = 1, the value is 22.2,
    // giving 22.
    const float value = factor * (static_cast<float>((r % 5) + 10) * a);
    int32_t amount;
    // Level data may hold anything: no out-of-range conversion.
    if (!(value >= 1.0f))
        amount = 0;
    else if (value >= 2147483647.0f)
        amount = INT32_MAX;
    else
        amount = static_cast<int32_t>(value);
    // Zero, below one, negative or NaN all come out as 8, so a placed pile is never empty.
    return amount == 0 ? 8 : amount;
}

uint64_t Gold::coinPartMask(int32_t amount) {
    if (amount < 0) return 0;
    // Sets amount + 1 low bits: 0 gives one bit, 3 gives 0b1111. From 62 up the mask stays at 63
    // bits, so the shift never reaches 64.
    if (amount < 63) return (uint64_t(1) << (amount + 1)) - 1;
    return (uint64_t(1) << 63) - 1;
}

Gold::Gold(const Vec3* position, int32_t amountIn) : GameObject(position, nullptr, nullptr) {
    flags |= kThrownGoldFlags;
    amount = amountIn;
    landed = 0;
    spawnTick = gameTick;
    const uint8_t* clip = resolveLumpEntryRef(fallClip);
    // Without the clip the pile lands on its first update.
    if (clip) {
        pushAnimationInstant(animation, clip, kFallClipFlags);
        animation.flags |= kFallClipFlags;
    }
    scheduleEveryFrame(this);
}

// A placed pile starts landed and unscheduled. Its clip time is set to the clip's length so it
// shows the end pose. A "gold" text that atof cannot read gives 0, so the pile holds 8.
Gold::Gold(const Vec3* position, ObjectParams paramsIn) : GameObject(position, nullptr, paramsIn) {
    flags |= kPlacedGoldFlags;
    const char* text = findParam(params, "gold");
    const float a = text ? static_cast<float>(std::atof(text)) : 1.0f;
    const uint32_t r = gameRandom();
    amount = placedGoldAmount(goldPileFactor(), r, a);
    landed = 1;
    spawnTick = gameTick;
    const uint8_t* clip = resolveLumpEntryRef(fallClip);
    if (clip) {
        pushAnimationInstant(animation, clip, kFallClipFlags);
        animation.flags |= kFallClipFlags;
        animation.channels[0].time = static_cast<float>(anmClipLength(clip));
    }
    for (Vec3& s : sparkles) moveSparkle(s, this->position);
}

Gold::~Gold() { releaseAnimChannels(animation); }

void Gold::update() {
    if (landed) return;
    // Only a falling pile gets here, so the coin sound plays only if the fall lasts 18 ticks.
    if (gameTick - spawnTick == 18) playFxOnObject("game_drop_coins.anm", this, 1.0f);
    // A pile without its clip has nothing to play: it lands at once.
    if (animation.count > 0) advanceAnimations(animation, 1.0f, position);
    // Once landed, the pile leaves the schedule and updates stop.
    if (animation.count == 0 || (animation.flags & kAnimHeldAtEnd)) {
        landed = 1;
        unlinkAll(&schedule);
    }
}

void Gold::touch(GameObject* other) {
    if (!landed || !(other->flags & IsHero) || amount == 0) return;
    playFxOnObject("game_pu_coin.anm", this, 1.0f);
    // Without the hook the pile still empties and goes.
    if (propHooks.addGoldWithCoinEffect)
        propHooks.addGoldWithCoinEffect(static_cast<Player*>(other)->playerIndex, position, amount);
    // Zeroing the amount means a second touch before the deletion gives nothing, and drawing
    // stops.
    amount = 0;
    deleteLater();
}

int Gold::interactPrompt(uint16_t* text, int) {
    lastPromptTick = gameTick;
    char16_t buffer[kInteractPromptUnits];
    formatText(buffer, kInteractPromptUnits, lookupText("PickUpGold"), {amount});
    // The copy stops at the terminator or after kInteractPromptUnits units.
    for (int i = 0; i < kInteractPromptUnits; ++i) {
        text[i] = static_cast<uint16_t>(buffer[i]);
        if (!buffer[i]) break;
    }
    return 1;
}

void Gold::interact(int player) {
    if (PlayerRecord* record = playerRecordAt(player)) {
        // The sum is taken in 64 bits and clamped to the int32 range.
        const int64_t sum = int64_t(record->gold) + amount;
        record->gold = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : int32_t(sum));
    }
    delete this;
}

void Gold::draw() {
    if (amount == 0) return;
    const float c = cosAngle16(heading);
    // cos(heading - quarter turn) is sin(heading); together these make a rotation about z.
    const float s = cosAngle16(static_cast<Angle16>(heading - 0x4000));
    const Matrix43 transform = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {position.x, position.y, position.z}}};
    drawModel(resolveLumpEntryRef(pileModel), resolveLumpEntryRef(pileTexture), &position, &transform,
              &animation, coinPartMask(amount));
    // The glow fades in from tick 20 after the pile appeared.
    const int32_t limit = amount < 21 ? amount + 4 : 25;
    int32_t fade = gameTick - spawnTick - 20;
    if (fade < 0) fade = 0;
    if (fade > limit) fade = limit;
    const int32_t capped = amount < 50 ? amount : 50;
    GlowSprite glow{};
    glow.x = position.x;
    glow.y = position.y;
    glow.z = position.z;
    // Amount 10 gives 9648; 50 or more gives 15120.
    glow.size = static_cast<float>((capped * 114) + 6900) * 1.2f;
    glow.depthBias = 12.0f;
    glow.red = 255;
    glow.green = 200;
    glow.blue = 50;
    glow.alpha = static_cast<uint8_t>(fade);
    glow.texture = haloTexture("halo2.tex");
    glow.angle = 0;
    glow.flags = 2;
    queueGlowSprite(glow);
    if (amount < 11) return;
    for (int k = 0; k < 5; ++k) {
        // The five sparkles run 12 ticks apart on a 60-tick cycle. The second modulo keeps the
        // phase non-negative, and at phase 59 the sparkle jumps to a new spot.
        const int32_t p = (((gameTick + (12 * k)) % 60) + 60) % 60;
        if (p == 59) moveSparkle(sparkles[k], position);
        GlowSprite sparkle{};
        sparkle.x = sparkles[k].x;
        sparkle.y = sparkles[k].y;
        sparkle.z = sparkles[k].z;
        // The size peaks at phase 30 (2400) and is zero at phases 0 and 60.
        const float rise = 1.0f - (std::fabs(static_cast<float>(p - 30)) / 30.0f);
        sparkle.size = static_cast<float>(static_cast<int32_t>(rise * 2000.0f)) * 1.2f;
        sparkle.depthBias = 12.0f;
        sparkle.red = 255;
        sparkle.green = 200;
        sparkle.blue = 50;
        // Twice the glow's fade, so at most 50.
        sparkle.alpha = static_cast<uint8_t>(2 * fade);
        sparkle.texture = haloTexture("halo1.tex");
        // Spins 4096 units a tick; each sparkle is offset by 8 ticks.
        sparkle.angle = static_cast<int16_t>(static_cast<uint32_t>(gameTick - (8 * k)) * 4096u);
        sparkle.flags = 2;
        queueGlowSprite(sparkle);
    }
}
