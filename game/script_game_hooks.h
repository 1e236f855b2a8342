#pragma once
// Wiring of the action strings to the heroes' records and the HUD.

// Installs scriptGameHooks (script/action_string.h): the living-player count and the hero
// front end's help message and input test.
void installScriptGameHooks();
