#pragma once
// Membership links: an object joins a list through a pair of nodes, one in the list and one
// in a list head inside the object, each naming the other. Removing either node removes
// both, so clearing an object's own heads takes it out of every list and empties every
// reference to it. Walks put a cursor node into the list so that the visited object may
// delete itself, or others, during the walk. Main thread only.
#include <cstddef>
#include <initializer_list>

class GameObject;

struct MembershipLink {
    MembershipLink* next;       // next node of the list, null at the end
    MembershipLink** prevNext;  // the field that points at this node (previous node or head)
    MembershipLink* partner;    // the other node of the membership; null for a cursor
    GameObject* owner;          // list-side node: the member; null object-side and in a cursor
};

// The walk back from a node reads the previous node through prevNext.
static_assert(offsetof(MembershipLink, next) == 0);

// A list head is one pointer to the first node; empty is null.
using ListHead = MembershipLink*;

inline constexpr int kLinkNodeCount = 6096;
// Nodes that only the KillList may take, so that deleting an object later never fails.
inline constexpr int kKillListReserve = 64;

// Chains every node of the link pool into its free list; every membership is forgotten and
// the static list heads are empty again.
void initLinkPool();
int freeLinkNodeCount();
// True while an ordinary membership can be made (two nodes above the KillList reserve).
bool membershipAvailable();

void initListHead(ListHead* head);

// A run of list heads: one head (count 1) or an array of them.
struct ListHeadGroup {
    ListHead* heads;
    int count;
};
// For list heads that are globals built before the main routine: every head of the groups
// is set empty now, and at a normal exit every membership still on them goes back to the
// link pool (a static array, still in place then), group by group in the order given.
// Gives true, to initialise a namespace-scope flag.
bool buildStaticListHeads(std::initializer_list<ListHeadGroup> groups);
// Pushes a new membership of owner at the front of list, its partner at the front of
// objectSide; returns the list-side node. When the pool cannot spare two nodes above the
// reserve the membership is refused (reported once) and null comes back.
MembershipLink* linkMembership(ListHead* list, ListHead* objectSide, GameObject* owner);
// The same, allowed to dip into the reserve: for the KillList only.
MembershipLink* linkMembershipFromReserve(ListHead* list, ListHead* objectSide,
                                          GameObject* owner);
// Unlinks the node and its partner and returns both to the pool; gives the node's owner.
// A node that is not linked is left alone; a node outside the pool (a cursor) is only
// unlinked.
GameObject* unlinkMembership(MembershipLink* node);
// Removes every membership hanging on the head.
void unlinkAll(ListHead* head);
// The last node of a list, or null when it is empty.
MembershipLink* lastListNode(ListHead* head);
// Appends a free-standing node (unlinked, partner kept) at the tail of a list.
void appendListNode(ListHead* head, MembershipLink* node);
// Takes a node out of its list without touching its partner or the pool.
void detachListNode(MembershipLink* node);
// Pushes a free-standing node at the front of a list.
void pushListNode(ListHead* head, MembershipLink* node);

// Walk protocol: beginListWalk; while listWalkCurrent gives a node, act on its owner, then
// advanceListWalk; finally endListWalk. Nodes with a null owner (other cursors) are skipped.
void beginListWalk(MembershipLink* cursor, ListHead* head);
MembershipLink* listWalkCurrent(const MembershipLink* cursor);
void advanceListWalk(MembershipLink* cursor);
void endListWalk(MembershipLink* cursor);

// The walk protocol as a scope: the cursor lives in the walker's frame.
class ListWalk {
public:
    explicit ListWalk(ListHead* head) { beginListWalk(&cursor_, head); }
    ~ListWalk() { endListWalk(&cursor_); }
    ListWalk(const ListWalk&) = delete;
    ListWalk& operator=(const ListWalk&) = delete;

    // The current object, null when the walk is over.
    GameObject* current() const {
        MembershipLink* node = listWalkCurrent(&cursor_);
        return node ? node->owner : nullptr;
    }
    void advance() { advanceListWalk(&cursor_); }

private:
    MembershipLink cursor_{};
};

// Calls function(object, context) for every object on the list, walking with a cursor: the
// function may delete objects, itself included.
void forEachInList(ListHead* head, void (*function)(GameObject*, void*), void* context);

// A reference from one object (the holder) to another (the target): a list head holding at
// most one node whose owner is the target, its partner on the target's `references`. When
// the target is destroyed the reference empties itself.
class ObjectRef {
public:
    ObjectRef() = default;
    // Names the target at once: `ObjectRef self(this)` before running actions that may delete
    // the object, then `self.get() == this` says whether it lives.
    explicit ObjectRef(GameObject* target) { set(target); }
    ~ObjectRef() { clear(); }
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;

    GameObject* get() const { return head_ ? head_->owner : nullptr; }
    // Names the target (or nothing). A refused membership leaves the reference empty.
    void set(GameObject* target);
    void clear() { unlinkAll(&head_); }
    ListHead* head() { return &head_; }

private:
    ListHead head_ = nullptr;
};
