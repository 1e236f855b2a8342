#pragma once
// The script commands on monster slots, named objects and their animations (handlers declared
// in script/native_commands.h).
class GameObject;
struct AnimChannelStack;

// The animation stack an object keeps (a creature's, or a prop's own), or null for objects
// that have none.
AnimChannelStack* objectAnimStack(GameObject* object);
