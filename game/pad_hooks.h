#pragma once
// Wiring of the pad builder to the game: its hooks, and the button maps and key bindings of
// the configuration.

// Installs the pad builder's hooks (game start-up).
void installPadInputHooks();
// Copies both players' button maps (the defaults when `defaultButtons`) and the key bindings
// of the configuration record into the builder's tables.
void copyPadBindings(bool defaultButtons);
// Installs the hero code's calls into the level, the camera, the view and the effects.
void installHeroWorldHooks();
// The hero screens' calls into the camera and the level's characters.
void installHeroScreenHooks();
// Installs the hero's spells' calls into the props (game/hero_spell_hooks.cpp).
void installHeroSpellHooks();
