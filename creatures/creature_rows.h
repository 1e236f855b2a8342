#pragma once
// The creature family's rows of the level object factory.
class ObjectClassRegistry;

// "BugBear", "Gnoll", "Umberhulk".
void registerCreatureRows(ObjectClassRegistry& registry);
