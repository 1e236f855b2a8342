/*
 * Holds one installed hook set; installing swaps it in and returns the set it replaced.
 */
#include "player/hero_screen_hooks.h"

namespace {
HeroScreenHooks hooks{};
}

HeroScreenHooks setHeroScreenHooks(const HeroScreenHooks& h) {
    const HeroScreenHooks old = hooks;
    hooks = h;
    return old;
}

const HeroScreenHooks& heroScreens() { return hooks; }
