/*
 * Keeps one installed world pointer; installing returns the old one so a caller can restore it.
 */
#include "objects/interim/world_queries.h"

namespace {
InterimWorld* world = nullptr;
} // namespace

InterimWorld* setInterimWorld(InterimWorld* w) {
    InterimWorld* old = world;
    world = w;
    return old;
}

InterimWorld* interimWorld() { return world; }
