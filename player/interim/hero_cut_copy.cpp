/*
 * Builds cut-scene copies of a hero and rebuilds a hero's standing animation set. createCutPlayer
 * takes a CutHero from the object pool, places it, and borrows the live hero's assets when that
 * player's record holds one. It then links the copy into the object grid. resetHeroStanding
 * releases and zeroes every channel, then pushes up to four standing clips, of which only the
 * first gets weight 1.
 */
#include "player/interim/hero_cut_copy.h"

#include "anim/anim_channels.h"
#include "objects/object_grid.h"
#include "player/player.h"
#include "player/player_record.h"

namespace {

// A hero that only plays its animation: the cut moves it through its events.
struct CutHero final : Player {
    // Each update advances the animation by exactly 1.0; nothing else moves a cut copy.
    void update() override { advanceHeroAnimation(1.0f); }
};

} // namespace

Player* createCutPlayer(const Vec3* position, Angle16 heading, int32_t index) {
    CutHero* hero = createPooledObject<CutHero>();
    if (!hero) return nullptr;
    hero->position = *position;
    hero->heading = heading;
    hero->playerIndex = index;
    hero->heroState = HeroReady;
    // With no record or no live hero, the copy keeps whatever assets the pool gave it.
    if (const PlayerRecord* record = playerRecordAt(index); record && record->player)
        hero->assets = record->player->assets;
    // Relinked only after the position is written, so the grid files the copy where it actually
    // stands.
    relinkInGrid(hero);
    return hero;
}

void resetHeroStanding(Player* hero, bool plainSet) {
    if (!hero) return;
    releaseAnimChannels(hero->anim);
    for (AnimChannel& channel : hero->anim.channels) channel = AnimChannel{};
    hero->anim.count = 0;
    // Each weapon style owns a block of 9 rows after the style rows; e.g. style 2 gives base
    // kHeroStyleRows + 18 and rows base to base + 3.
    const int base = kHeroStyleRows + 9 * hero->weaponStyle();
    const int rows[4] = {plainSet ? 8 : base, base + 1, base + 2, base + 3};
    const int plainRows[4] = {8, 13, 14, 15};
    for (int i = 0; i < 4; ++i) {
        const uint8_t* clip = hero->heroClip(plainSet ? plainRows[i] : rows[i]);
        if (!clip) continue;
        const int before = hero->anim.count;
        pushAnimationInstant(hero->anim, clip, kAnimLoop | kAnimHold | kAnimKeep);
        // A push that adds no channel means the channel list is full, so the remaining clips are
        // not tried.
        if (hero->anim.count == before) break;
        AnimChannel& channel = hero->anim.channels[hero->anim.count - 1];
        // Weight follows the row position i, not the channel slot, so a skipped clip does not pass
        // the full weight on to the next one.
        const float weight = i == 0 ? 1.0f : 0.0f;
        channel.inWeight = channel.outWeight = weight;
    }
    hero->heroState = HeroReady;
}
