// Interim: the hero object's appearance refresh until the hero object lands.
#include "player/interim/player.h"

#include "objects/object_flags.h"

namespace {
const Vec3 kOrigin = {0, 0, 0};
} // namespace

Player::Player() : GameObject(&kOrigin, nullptr, nullptr) { flags |= IsHero; }

void refreshHeroAppearance(int) {}
