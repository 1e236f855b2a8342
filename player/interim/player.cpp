// Interim: the hero object's appearance refresh until the hero object lands.
#include "player/interim/player.h"

#include "objects/object_flags.h"

namespace {
const Vec3 kOrigin = {0, 0, 0};
} // namespace

Player::Player() : GameObject(&kOrigin, nullptr, nullptr) { flags |= IsHero; }

Player::Player(const Vec3* at, int16_t facing, int32_t index)
    : GameObject(at, nullptr, nullptr), playerIndex(index) {
    flags |= IsHero;
    heading = facing;
}

void Player::takeDamage(int amount, GameObject*, uint32_t damageKinds) {
    damageTaken += amount;
    lastDamageKinds = damageKinds;
}

void refreshHeroAppearance(int) {}
