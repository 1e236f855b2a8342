#pragma once
// The factory rows of the town's people.
class ObjectClassRegistry;

// "TownFemale1", "TownFemale2", "TownMale1", "TownDwarf", "Guard", the 24 named talking
// characters ("Bartender" ... "DeadDwarf") and the plain "NPC".
void registerTownRows(ObjectClassRegistry& registry);
