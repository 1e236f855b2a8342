#pragma once
// The 64-slot table that maps "callName" values to level objects. A slot keeps the key text
// (the object's own parameter text, not copied) and the object; deleting an object leaves a
// tombstone (key, no object) that only the same name reuses. Emptied only as a whole.
#include <cstdint>

class GameObject;

inline constexpr int kNameSlots = 64;

extern const char* nameKeys[kNameSlots];
extern GameObject* nameObjects[kNameSlots];

// The home slot of a name.
int nameHash(const char* name);
// Stores the name and object in the first free slot of the probe. With all 64 keys in use
// and no tombstone of that name, the name is refused (reported) and false comes back.
bool registerName(const char* name, GameObject* object);
// Turns the object's slot for the name into a tombstone; an absent object changes nothing.
void unregisterName(const char* name, GameObject* object);
// Stores up to max objects registered under the name, in slot order; returns the count.
int findObjectsByName(const char* name, GameObject** out, int max);
// Every key and object back to null.
void clearNameTable();
