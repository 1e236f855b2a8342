/*
 * Keeps circular doubly linked lists whose heads start empty with a null next and become a
 * self-looped ring on first insert. A membership allocates two heap nodes, one per list, each
 * naming the other, so unlinking either node frees both.
 */
#include "objects/interim/membership.h"

namespace {

void insertAfterHead(MembershipLink* head, MembershipLink* node) {
    // A never-used head is first turned into an empty ring, so the splice below always has a valid
    // head->next.
    if (!head->next) head->next = head->prev = head;
    node->next = head->next;
    node->prev = head;
    head->next->prev = node;
    head->next = node;
}

void detach(MembershipLink* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

// Both empty forms count as empty: a never-used head and a ring pointing back at itself.
bool isEmpty(const MembershipLink* head) { return !head->next || head->next == head; }

} // namespace

void linkMembership(MembershipLink* listHead, MembershipLink* objectList, GameObject* object) {
    auto* inList = new MembershipLink();
    auto* inObject = new MembershipLink();
    inList->owner = object;
    inList->partner = inObject;
    inObject->partner = inList;
    insertAfterHead(listHead, inList);
    insertAfterHead(objectList, inObject);
}

void unlinkMembership(MembershipLink* node) {
    MembershipLink* partner = node->partner;
    detach(node);
    if (partner) detach(partner);
    delete node;
    // The partner is deleted even though only the list-side node was passed in.
    delete partner;
}

// Always takes the first node, because each unlink changes head->next.
void unlinkAll(MembershipLink* head) {
    while (!isEmpty(head)) unlinkMembership(head->next);
}

GameObject* firstLinkedObject(const MembershipLink* head) {
    return isEmpty(head) ? nullptr : head->next->owner;
}
