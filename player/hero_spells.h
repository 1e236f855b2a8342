#pragma once
// The hero's spells and abilities: the cast start of the ready state (refusals, cost, the bow
// abilities that arm the next arrow), the cast state with its channelled, timed and one-shot
// modes, and the ability states: bull rush, whirlwind and the ground blow.

struct Player;
struct PadState;
struct EmitterDef;

// The cast start; true when the cast state began (the ready handler ends there).
bool heroCastStart(Player& hero, const PadState& pad);

void heroCastState(Player& hero, const PadState& pad);
void heroRushState(Player& hero, const PadState& pad);
void heroWhirlwindState(Player& hero);
void heroQuakeState(Player& hero);

// Ends a running channel at once (a stagger, a death, the hero's end): the loop sound stops,
// the bolt and the arcs are let go and the glow fades.
void endHeroChannel(Player& hero);
// The rush's trails stop growing.
void stopRushTrails(Player& hero);

// The particle looks of the casts (built on first use): the lightning's sparks, the
// repulsion ring and the rush's body particles.
EmitterDef* lightningSparkLook();
EmitterDef* repulsionRingLook();
EmitterDef* rushBodyLook();
