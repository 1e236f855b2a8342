// Interim: the hero object's appearance refresh, hit booking and block effect until the hero
// object lands.
#include "player/interim/player.h"

#include "objects/object_flags.h"

namespace {
const Vec3 kOrigin = {0, 0, 0};
} // namespace

Player::Player() : Creature(&kOrigin, 0, nullptr, 0, nullptr) { flags |= IsHero; }

Player::Player(const Vec3* at, int16_t facing, int32_t index)
    : Creature(at, facing, nullptr, 0, nullptr) {
    playerIndex = index;
    flags |= IsHero;
}

void Player::takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) {
    Creature::takeDamage(amount, attacker, damageKinds);
    lastDamageKinds = damageKinds;
}

void Player::playBlockSparks() {}

void refreshHeroAppearance(int) {}

int32_t heroOneShotFlag = 0;
