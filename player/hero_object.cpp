// The hero object's life: construction with its class's assets, light, locomotion clips and
// footstep marks, destruction, the damage it books, the light that follows it and the clips
// re-seated after an equipment change.
#include "player/player.h"

#include "anim/anim_channels.h"
#include "anim/anim_clip.h"
#include "creatures/creature_pattern.h"
#include "play/hud_timers.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/hero_assets.h"
#include "player/hero_spells.h"
#include "player/hero_stats.h"
#include "player/hero_world.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "player/recall.h"
#include "port/input/input_script_seam.h"
#include "script/story_globals.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const Vec3 kOrigin = {0, 0, 0};

PlayerRecord& recordOf(const Player& hero) {
    return playerRecords[std::clamp(hero.playerIndex, 0, 1)];
}

uint32_t currentLevelFlags() {
    const HeroWorldHooks& w = heroWorld();
    return w.levelFlags ? w.levelFlags() : 0;
}

AssetTableRow* classTable(int32_t index) {
    const PlayerRecord* r = playerRecordAt(index);
    return heroAssetTable(r ? r->heroClass : 0);
}

// The radius the hero light has in play: the scripts' light factor, smaller with two living
// heroes.
float playRadius(int32_t livingHeroes) {
    float radius = playerLightFactor * 240.0f;
    if (livingHeroes == 2) radius *= 0.66f;
    return radius;
}

// Footstep marks at fractions of the walk (kind 1) and sprint (kind 4) clips of every style.
struct StepFractions {
    float walk[2], sprint[2];
};
constexpr StepFractions kStepFractions[4] = {
    {{0.25f, 0.75f}, {0.45f, 0.95f}},
    {{0.2f, 0.7f}, {0.45f, 0.95f}},
    {{0.25f, 0.75f}, {0.45f, 0.95f}},
    {{0.1f, 0.6f}, {0.35f, 0.75f}},
};

void markFootsteps(Player& hero, int heroClass) {
    const StepFractions& f = kStepFractions[std::clamp(heroClass, 0, 3)];
    for (int style = 0; style < kWeaponStyles; ++style) {
        const struct {
            int clip;
            const float* at;
            uint8_t kind;
        } marks[2] = {{StyleWalk, f.walk, 1}, {StyleSprint, f.sprint, 4}};
        for (const auto& m : marks) {
            const char* name = heroStyleClipName(heroClass, style, m.clip);
            const uint8_t* clip = classClip(hero, name);
            if (!clip) continue;
            const float seconds = float(anmClipLength(clip)) / 60.0f;
            const ClipEventRow row = {name, {m.at[0] * seconds, m.kind}, {m.at[1] * seconds, m.kind}};
            writeClipEvents(hero, &row, 1);
        }
    }
}

// Idle, walk, jog and sprint of the hero's weapon style; on peaceful levels the second idle
// and the walk, jog and sprint of style 0. True when all four exist.
bool standingClips(const Player& hero, bool peaceful, const uint8_t* clips[4]) {
    const int first = kHeroStyleRows + 9 * (peaceful ? 0 : hero.weaponStyle());
    clips[0] = peaceful ? hero.heroClip(kHeroPeacefulIdleRow) : hero.heroClip(first + StyleIdle);
    clips[1] = hero.heroClip(first + StyleWalk);
    clips[2] = hero.heroClip(first + StyleJog);
    clips[3] = hero.heroClip(first + StyleSprint);
    return std::all_of(clips, clips + 4, [](const uint8_t* c) { return c != nullptr; });
}

// The four clips as the base channels, the idle at full weight and the others at 0.
void pushStandingSet(Player& hero, const uint8_t* const clips[4], uint16_t channelFlags) {
    for (int i = 0; i < 4; ++i) {
        const int before = hero.anim.count;
        pushAnimationInstant(hero.anim, clips[i], channelFlags);
        if (hero.anim.count == before) return; // the stack is full
        AnimChannel& channel = hero.anim.channels[hero.anim.count - 1];
        channel.inWeight = channel.outWeight = i == 0 ? 1.0f : 0.0f;
    }
}

} // namespace

Player::Player() : Creature(&kOrigin, 0, nullptr, 13, nullptr) {
    flags |= IsHero;
    radius = 12.0f;
    turnRate = 1.4f;
    idleRemarkAt = 3600;
}

Player::Player(const Vec3* at, int16_t facing, int32_t index, uint8_t preview)
    : Creature(at, facing, classTable(index), 13, nullptr) {
    const uint32_t level = currentLevelFlags();
    const bool peaceful = (level & kLevelPeaceful) != 0;
    isPreview = preview;

    // The carried light: 300 units, smaller on dark levels, and half as bright with 0x2000.
    heroLight.lightSet = 0;
    setPointLightColour(&heroLight, 188, 188, 188, -64);
    setLightRadius(&heroLight, (level & (0x10 | 0x100 | 0x2000)) ? 252.0f : 300.0f);
    if (level & 0x2000)
        for (int16_t& c : heroLight.colour) c = int16_t(c / 2);
    heroLight.position = *at;
    placeLightInGrid(&heroLight);

    flags |= IsHero;
    playerIndex = index;
    PlayerRecord* r = playerRecordAt(index);
    if (preview) {
        // A display copy in "crypt2" darkens the live hero's light while it stands in.
        if (r && r->player && std::strcmp(currentLevelName, "crypt2") == 0)
            setLightRadius(&r->player->heroLight, 0.0f);
    } else if (r) {
        r->player = this;
    }

    radius = 12.0f;
    drawRadius = 48;
    turnRate = 1.4f;
    armour = int16_t(computeArmorClass(index));
    idleRemarkAt = int16_t(index * 2700 + 3600);
    loopSound = -1;
    heroState = HeroReady;

    // Idle, walk, jog and sprint of the weapon style as the four base channels that the
    // locomotion blends; a lump that lacks one leaves the stack empty.
    const uint8_t* base[4];
    if (standingClips(*this, peaceful, base)) pushStandingSet(*this, base, kAnimLoop | kAnimKeep);
    scheduleEveryFrame(this);
    markFootsteps(*this, r ? r->heroClass : 0);

    // A start point with no floor under it (no world) keeps its height.
    const float floor = findHighestFloor(&position, radius);
    if (floor > -1000000.0f) position.z = floor;
    recomputePlayerStats();
    if (r && !preview) {
        std::memset(&r->weaponEffectState, 0, sizeof r->weaponEffectState);
        clearHudPulseCounters(std::clamp(index, 0, 1));
    }
}

Player::~Player() {
    unlinkAll(&sweepList);
    endHeroChannel(*this);
    PlayerRecord* r = playerRecordAt(playerIndex);
    if (r) {
        if (!isPreview && r->player == this) r->player = nullptr;
        r->lightningBolt = nullptr;
        // A display copy gives the live hero back its light, when one still lives: at unload
        // the live hero may have gone first.
        if (isPreview && r->player && r->player != this && std::strcmp(currentLevelName, "crypt2") == 0)
            setLightRadius(&r->player->heroLight, playRadius(playerCount));
    }
    removeLight(&heroLight);
    removeLight(&castLight);
}

void Player::takeDamage(int amount, GameObject* attacker, uint32_t kinds) {
    // A hit without an attacker (a poison cloud) cannot be blocked.
    if (heroState == HeroBlock && !(kinds & 0x40) && attacker) {
        const float dx = attacker->position.x - position.x, dy = attacker->position.y - position.y;
        const double h = heading * (M_PI / 32768.0);
        if (std::sin(h) * dy + std::cos(h) * dx > 0) {
            playBlockSparks();
            kinds &= ~0x200000u;
            if (!(kinds & 0x80000)) return;
            amount /= 2;
        }
    }
    damageTaken = int16_t(std::clamp(damageTaken + amount, -32768, 32767));
    damageKinds |= kinds;
    lastDamageKinds = kinds;
    if (attacker) {
        knockbackHeading = headingOfOffset(position.x - attacker->position.x,
                                           position.y - attacker->position.y);
        GameObject* blamed = blamedAttacker(attacker);
        this->attacker.clear();
        this->attacker.set(blamed);
    }
    lastHitFrame = gameTick;
    // The HUD draws this player's health bar at full brightness on its next frame.
    if (damageTaken != 0) hudHitFlash[std::clamp(playerIndex, 0, kHudPlayers - 1)] |= 1;
    // A test's milestone: the hero was hurt on this frame (its health bar flashes on the next).
    // It names what hurt the hero, so a hurt nobody expects can be traced in a run's log.
    if (amount != 0 && inputScriptLoaded())
        reportMilestone("hero %d hurt by %d (%s, kinds 0x%x)", playerIndex, amount,
                        attacker ? attacker->className() : "nothing", kinds);
}

void Player::updateHeroLight() {
    const HeroWorldHooks& w = heroWorld();
    setLightRadius(&heroLight, playRadius(w.livingHeroCount ? w.livingHeroCount() : 1));
    heroLight.position = {position.x, position.y, position.z + 64.0f};
    moveLightInGrid(&heroLight);
}

void Player::updateCastLight() {
    const CastGlow& glow = castGlow[std::clamp(playerIndex, 0, 1)];
    if (!(glow.fade > 0)) return;
    placeLightInGrid(&castLight);
    const PlayerRecord& r = recordOf(*this);
    float x = position.x, y = position.y;
    if (r.selectedSpell >= 0 && r.selectedSpell < kSpellSlots && recallCountdown == 0) {
        const char* key = r.spells[r.selectedSpell].key;
        if (std::strncmp(key, "burninghands", sizeof r.spells[0].key) == 0 ||
            std::strncmp(key, "coneofcold", sizeof r.spells[0].key) == 0) {
            // The sprays light the air ahead of the hands.
            const double h = heading * (M_PI / 32768.0);
            x += 40.0f * float(std::cos(h));
            y += 40.0f * float(std::sin(h));
        }
    }
    castLight.position = {x, y, position.z + 36.0f};
    moveLightInGrid(&castLight);
    const double wobble = int16_t(uint16_t(gameTick * 6000)) * (M_PI / 32768.0);
    setLightRadius(&castLight, 180.0f + std::trunc(4.0f * float(std::sin(wobble))));
    int16_t colour[4];
    for (int i = 0; i < 4; ++i) colour[i] = int16_t(float(glow.light[i]) * glow.fade);
    setPointLightColour(&castLight, colour[0], colour[1], colour[2], colour[3]);
}

void refreshHeroAppearance(int player) {
    const PlayerRecord* r = playerRecordAt(player);
    Player* hero = r ? r->player : nullptr;
    if (!hero || !(r->hitPoints > 0)) return;
    const uint8_t* clips[4];
    standingClips(*hero, (currentLevelFlags() & kLevelPeaceful) != 0, clips);
    // The next frame poses the new clips from scratch.
    releaseAnimChannels(hero->anim);
    for (int i = 0; i < 4 && i < hero->anim.count; ++i)
        if (clips[i]) hero->anim.channels[i].clip = clips[i];
}

void Player::resetStanding() {
    // Whatever the scene played goes, with its cached poses.
    releaseAnimChannels(anim);
    for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
    anim.count = 0;
    anim.flags = 0;
    const uint8_t* clips[4];
    if (standingClips(*this, (currentLevelFlags() & kLevelPeaceful) != 0, clips))
        pushStandingSet(*this, clips, kAnimLoop | kAnimHold | kAnimKeep);
    heroState = HeroReady;
}

const uint8_t* Player::heroClip(int row) const {
    if (!assets || row < 0) return nullptr;
    // Only rows of the table (the dwarf's is longer) and clips the fix-up accepted.
    const int rows = assets == heroAssetTable(2) ? kDwarfAssetRows
                     : (assets == heroAssetTable(0) || assets == heroAssetTable(1) ||
                        assets == heroAssetTable(3))
                         ? kHeroAssetRows
                         : -1;
    if (rows >= 0 && row >= rows) return nullptr;
    return static_cast<const uint8_t*>(assets[row].data);
}

int Player::weaponStyle() const { return std::clamp<int>(recordOf(*this).weaponStyle, 0, 5); }

const uint8_t* Player::styleClip(int styleRow) const {
    return heroClip(kHeroStyleRows + 9 * weaponStyle() + styleRow);
}
