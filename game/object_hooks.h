#pragma once
// Wiring of the object model to the game: the factory's rows and "Zap", the scene light of a
// block read, and the view the object draw walk culls against.
class ObjectClassRegistry;

// Installs the object model's hooks (game start-up, before any object is made).
void installObjectHooks();
// Adds the game's rows; each class family adds its registration call here.
void registerLevelObjectRows(ObjectClassRegistry& registry);
