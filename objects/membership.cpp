/*
 * Carves a fixed pool of link nodes into a free list on first use. Each membership takes two nodes
 * from it: the list-side node holds the owner and the object-side node holds none, and each names
 * the other as its partner. Lists are singly linked forward, and each node points back at the
 * field that points at it, so any node unlinks in constant time. Ordinary links must leave
 * kKillListReserve nodes free. Walks place a cursor node after the current member. Static list
 * heads are registered in groups, so that carving the pool clears them and program exit unlinks
 * them.
 */
#include "objects/membership.h"

#include "kot/system/assert.h"
#include "objects/game_object.h"

#include <cstdlib>

namespace {

MembershipLink linkNodes[kLinkNodeCount];
MembershipLink* freeNodes = nullptr;
int freeCount = 0;
bool poolCarved = false;

// Address range check: cursors and other nodes outside the array are unlinked but never pushed on
// the free list.
bool isPoolNode(const MembershipLink* node) {
    return node >= linkNodes && node < linkNodes + kLinkNodeCount;
}

// Entries that read or take from the pool call this first, so the pool is carved on first use
// without an explicit init.
void carveIfNeeded() {
    if (!poolCarved) initLinkPool();
}

// There is no empty check: callers first make sure freeCount covers every pop.
MembershipLink* popNode() {
    MembershipLink* node = freeNodes;
    freeNodes = node->next;
    --freeCount;
    return node;
}

// The free list reuses next. Clearing prevNext marks the node as unlinked, which detach and unlink
// test for.
void pushFree(MembershipLink* node) {
    node->next = freeNodes;
    node->prevNext = nullptr;
    node->partner = nullptr;
    node->owner = nullptr;
    freeNodes = node;
    ++freeCount;
}

// Inserts node at the front of the list behind the field `at` (a head or a node's `next`).
void insertAfterField(MembershipLink** at, MembershipLink* node) {
    // Example: with head -> A, inserting N sets N.next = A, A.prevNext = &N.next, N.prevNext =
    // head, and the head then points at N.
    node->next = *at;
    if (*at) (*at)->prevNext = &node->next;
    node->prevNext = at;
    *at = node;
}

MembershipLink* makeMembership(ListHead* list, ListHead* objectSide, GameObject* owner,
                               int keep) {
    carveIfNeeded();
    // Two nodes plus keep must be free: with keep 64, 66 free nodes still link and 65 refuse.
    if (freeCount < 2 + keep) {
        // Reported once: a level that outgrows the pool would report every frame otherwise.
        static bool reported = false;
        if (!reported) {
            reported = true;
            KOT::assertFailed("link node pool exhausted", __FILE__, __LINE__, nullptr);
        }
        return nullptr;
    }
    MembershipLink* a = popNode();
    MembershipLink* b = popNode();
    insertAfterField(list, a);
    a->owner = owner;
    insertAfterField(objectSide, b);
    // The object-side node has no owner, so walks over that list skip it.
    b->owner = nullptr;
    a->partner = b;
    b->partner = a;
    // The list-side node is returned; its partner is reached through partner.
    return a;
}

} // namespace

namespace {
// Declared ahead because initLinkPool, defined above the static head code, clears those heads.
void clearStaticListHeads();
} // namespace

void initLinkPool() {
    // The static list heads name nodes of the pool being forgotten: they start empty again.
    clearStaticListHeads();
    // Each node is reset and chained to the next; the last one ends the free list with null.
    for (int i = 0; i < kLinkNodeCount; ++i) {
        linkNodes[i] = MembershipLink{};
        linkNodes[i].next = i + 1 < kLinkNodeCount ? &linkNodes[i + 1] : nullptr;
    }
    freeNodes = linkNodes;
    freeCount = kLinkNodeCount;
    poolCarved = true;
}

int freeLinkNodeCount() {
    carveIfNeeded();
    return freeCount;
}

bool membershipAvailable() {
    carveIfNeeded();
    // Uses the same threshold as linkMembership, so true means the next ordinary link succeeds.
    return freeCount >= 2 + kKillListReserve;
}

void initListHead(ListHead* head) { *head = nullptr; }

namespace {

// Groups of static list heads, filled during static start-up (one thread, constant-initialised
// storage), emptied by one exit-list entry.
constexpr int kMaxStaticListGroups = 16;
ListHeadGroup staticListGroups[kMaxStaticListGroups];
int staticListGroupCount = 0;

void clearStaticListHeads() {
    for (int g = 0; g < staticListGroupCount; ++g)
        for (int i = 0; i < staticListGroups[g].count; ++i) staticListGroups[g].heads[i] = nullptr;
}

void unlinkStaticListHeads() {
    for (int g = 0; g < staticListGroupCount; ++g)
        for (int i = 0; i < staticListGroups[g].count; ++i) unlinkAll(&staticListGroups[g].heads[i]);
}

} // namespace

bool buildStaticListHeads(std::initializer_list<ListHeadGroup> groups) {
    // The exit handler is registered on a call that finds no group recorded yet.
    if (staticListGroupCount == 0) std::atexit(unlinkStaticListHeads);
    for (const ListHeadGroup& group : groups) {
        for (int i = 0; i < group.count; ++i) initListHead(&group.heads[i]);
        KOT_ASSERT_TEXT(staticListGroupCount < kMaxStaticListGroups, "static list head groups");
        // Groups past the sixteenth are reported and not recorded, so initLinkPool does not clear
        // them and exit does not unlink them.
        if (staticListGroupCount < kMaxStaticListGroups) staticListGroups[staticListGroupCount++] = group;
    }
    return true;
}

MembershipLink* linkMembership(ListHead* list, ListHead* objectSide, GameObject* owner) {
    return makeMembership(list, objectSide, owner, kKillListReserve);
}

MembershipLink* linkMembershipFromReserve(ListHead* list, ListHead* objectSide,
                                          GameObject* owner) {
    return makeMembership(list, objectSide, owner, 0);
}

void detachListNode(MembershipLink* node) {
    // A node with a null prevNext is not in a list, so a second detach does nothing.
    if (!node->prevNext) return;
    *node->prevNext = node->next;
    if (node->next) node->next->prevNext = node->prevNext;
    node->next = nullptr;
    node->prevNext = nullptr;
}

GameObject* unlinkMembership(MembershipLink* node) {
    if (!node) return nullptr;
    GameObject* owner = node->owner;
    // An unlinked node keeps its partner and stays out of the pool; only its owner is given back.
    if (!node->prevNext) return owner;
    detachListNode(node);
    MembershipLink* partner = node->partner;
    // A cursor has no partner, so only the node itself is detached.
    if (partner) {
        detachListNode(partner);
        if (isPoolNode(partner)) pushFree(partner);
    }
    // The given node ends on top of the free list.
    if (isPoolNode(node)) pushFree(node);
    return owner;
}

void unlinkAll(ListHead* head) {
    MembershipLink* node = *head;
    // next is read before the unlink, because pushing the node on the free list overwrites its
    // next.
    while (node) {
        MembershipLink* next = node->next;
        unlinkMembership(node);
        node = next;
    }
}

// Walks the whole list, so the cost grows with its length.
MembershipLink* lastListNode(ListHead* head) {
    MembershipLink* node = *head;
    while (node && node->next) node = node->next;
    return node;
}

void appendListNode(ListHead* head, MembershipLink* node) {
    MembershipLink* last = lastListNode(head);
    // On an empty list the node goes into the head field; otherwise it goes into the last node's
    // next field.
    insertAfterField(last ? &last->next : head, node);
}

void pushListNode(ListHead* head, MembershipLink* node) { insertAfterField(head, node); }

// The cursor goes right after the first node with an owner, which makes that node current. With
// none, the cursor stays unlinked and the walk is already over.
void beginListWalk(MembershipLink* cursor, ListHead* head) {
    cursor->owner = nullptr;
    cursor->partner = nullptr;
    MembershipLink* node = *head;
    while (node && !node->owner) node = node->next;
    if (!node) {
        cursor->next = nullptr;
        cursor->prevNext = nullptr;
        return;
    }
    insertAfterField(&node->next, cursor);
}

MembershipLink* listWalkCurrent(const MembershipLink* cursor) {
    // `next` comes first, so the field before the cursor is the current node itself.
    return cursor->prevNext ? reinterpret_cast<MembershipLink*>(cursor->prevNext) : nullptr;
}

void advanceListWalk(MembershipLink* cursor) {
    // The next owned node is found before the cursor leaves, since the cursor's next is its only
    // forward link. Nodes deleted during the visit have already been spliced out around the
    // cursor.
    MembershipLink* node = cursor->next;
    while (node && !node->owner) node = node->next;
    detachListNode(cursor);
    // With no owned node left, the cursor stays detached and listWalkCurrent gives null.
    if (node) insertAfterField(&node->next, cursor);
}

void endListWalk(MembershipLink* cursor) { detachListNode(cursor); }

void forEachInList(ListHead* head, void (*function)(GameObject*, void*), void* context) {
    ListWalk walk(head);
    // advance must follow each call before current is read again. After the current object is
    // deleted, the cursor's prevNext names the field before it rather than an owned node.
    while (GameObject* object = walk.current()) {
        function(object, context);
        walk.advance();
    }
}

void ObjectRef::set(GameObject* target) {
    // Any previous target is dropped first. The holder's head then gets the node owned by the
    // target, and the target's references list gets the partner. A refused link leaves head_ null,
    // so get gives null.
    unlinkAll(&head_);
    if (target) linkMembership(&head_, &target->references, target);
}
