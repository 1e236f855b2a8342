#pragma once
// The front end's answers to the calls made from below it: the hero rules' message boxes,
// info texts and HUD counters (player/player_hooks.h) and the engine's disk error screen.
// Installed once at start-up.
void installFrontEndHooks();
