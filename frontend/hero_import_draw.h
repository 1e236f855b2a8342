#pragma once
// The party changer's screens: the party with its two slots, the hero choice of a save, the
// warnings and the new hero's class choice, each in its frame under the changer's title.
#include <cstdint>

// The screen of a step (ImportStep) for the current frame.
void drawPartyChanger(int32_t step);
