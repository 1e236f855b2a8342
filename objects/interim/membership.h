#pragma once
// Interim stand-in for membership links and the game object base until the object model
// provides them: an object joins a list through a pair of nodes, one in the list and one in
// the object's own list, so that deleting the object empties every list it is in.
#include "engine/math/vector.h"

struct GameObject;

struct MembershipLink {
    MembershipLink* next = nullptr;  // null next: an empty head
    MembershipLink* prev = nullptr;
    GameObject* owner = nullptr;
    MembershipLink* partner = nullptr;
};

void linkMembership(MembershipLink* listHead, MembershipLink* objectList, GameObject* object);
void unlinkMembership(MembershipLink* node);
void unlinkAll(MembershipLink* head);
// The owner of the first node of a list, or null.
GameObject* firstLinkedObject(const MembershipLink* head);

struct GameObject {
    Vec3 position{0, 0, 0};
    MembershipLink memberships;
    GameObject() = default;
    explicit GameObject(Vec3 p) : position(p) {}
    virtual ~GameObject() { unlinkAll(&memberships); }
};
