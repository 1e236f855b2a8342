#pragma once
// The milestone line that tells what a hero carries and where it stands ("krux: hero 0 at
// (x, y, z), gold G, hit points H, items T*N ..."), printed when a level is ready and when a
// game is saved: a player's log, and what the end-to-end test compares across a save and load.

// Nothing for a hero without a live object.
void reportHeroState(int hero);
