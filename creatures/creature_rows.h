#pragma once
// The creature family's rows of the level object factory.
class ObjectClassRegistry;

// The monster classes by their level object names.
void registerCreatureRows(ObjectClassRegistry& registry);
