/*
 * Accepts a position and kind and plays nothing.
 */
#include "objects/interim/random_effect_anim.h"

void playRandomEffectAnim(const Vec3&, int32_t) {}
