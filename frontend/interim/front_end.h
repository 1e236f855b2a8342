#pragma once
// Interim: the front end's services that the game flow calls, until the animation viewer and
// the hero import land: the least forms (empty calls).
#include <cstdint>

void startAnimationViewer(int argc, char** argv);
// The heroes of a party change (none until hero import exists).
int32_t applyCharacterImport();
