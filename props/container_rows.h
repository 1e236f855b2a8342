#pragma once
// The container family's rows of the level object factory.
class ObjectClassRegistry;

// "Container" (bare, for saved state) and the 31 named containers.
void registerContainerRows(ObjectClassRegistry& registry);
