#pragma once
// The factory rows of the placed level props: switches, doors, plates, levers, reflectors,
// the init script launcher, timers, counters, blockers and falling platforms.
class ObjectClassRegistry;

// "Switch", "DoorSwing", "DoorSecret", "VineDoor", "RollDoor", "FloorSwitch", "FallPlatform",
// "FallPlatformMaze", "Lever", "PokeReflector", "InitScriptLauncher", "Timer", "Counter",
// "Blocker".
void registerLevelLogicRows(ObjectClassRegistry& registry);
