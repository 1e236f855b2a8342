#pragma once
// The factory rows of the town's people.
class ObjectClassRegistry;

// "TownFemale1", "TownFemale2", "TownMale1", "TownDwarf" and "Guard".
void registerTownRows(ObjectClassRegistry& registry);
