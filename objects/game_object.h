#pragma once
// The base of every thing that lives in a level. Objects live in pool blocks: take a block
// with allocPooledObject, build the class in it (createPooledObject does both), delete it
// with `delete` (the virtual destructor), which hands the block back to its pool.
#include "engine/math/vector.h"
#include "objects/membership.h"
#include "objects/object_pool.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// Creation parameters: a null-terminated array of "key=value" strings owned by whoever made
// the object, outliving it. The object keeps the pointer and never copies it.
using ObjectParams = const char* const*;

// One row of a class's asset table. Row 0 names the lump and keeps, in `generation`, the
// lump generation its rows were last resolved at; the rows after it name entries of that
// lump and receive their data. A row with a null name ends the table.
struct AssetTableRow {
    const char* name;
    union {
        const void* data;
        int64_t generation;
    };
};
using AssetTable = AssetTableRow;

// Objects built and not yet destroyed (main thread).
extern int32_t liveGameObjects;

// Row 0 of a static asset table, not yet resolved.
inline constexpr int64_t kAssetsUnresolved = INT64_MIN;
constexpr AssetTableRow assetLumpRow(const char* lump) {
    AssetTableRow row{lump, {nullptr}};
    row.generation = kAssetsUnresolved;
    return row;
}

class GameObject {
public:
    // Zero-filled memory is assumed for everything the base does not set.
    GameObject(const Vec3* position, AssetTable* assets, ObjectParams params);
    virtual ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    virtual void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds);
    virtual void trigger(int on);
    virtual void update();
    virtual void draw();
    virtual void hitWall(const Vec3* contactNormal);
    virtual void touch(GameObject* other);
    virtual void bumped(GameObject** overlapped);
    virtual void pathResult(int ok);
    virtual void notify(int kind, float radius, const Vec3* point, GameObject* source);
    // size: the saved bytes the record holds from `record` on; a class reads no further.
    virtual int restoreState(const void* record, size_t size);
    virtual void beforeSave();
    virtual int saveState(void* record);
    // The prompt an object offers the player's hero (text of kInteractPromptUnits units);
    // non-zero when the action button uses it.
    virtual int interactPrompt(uint16_t* text, int player);
    virtual void interact(int player);
    // The class name the object block writer stores ("class " is put in front of it); a
    // class without a factory row under this name is written but not made again.
    virtual const char* className() const;
    // The target side of resolveHit (objects/hit.h): a plain object takes the rolled damage
    // and counts as hit; creatures resolve the hit in full.
    virtual int receiveHit(GameObject* attacker, int minDamage, int maxDamage, int attack,
                           int bonus, uint32_t weaponFlags, uint32_t hitFlags);
    // Area fire sets a creature burning for that many seconds before its hit; others ignore it.
    virtual void setBurnTime(float seconds);
    // Cut scenes and conversations hold every scheduled object still and let it go again;
    // only creatures that are no heroes take part.
    virtual void holdForScene();
    virtual void releaseFromScene();

    // Writes the object's block record at the address (room for at least the measuring
    // scratch) and returns its length; the string area being written must be open.
    int writeBlockRecord(uint8_t* record);

    // Stores the table and resolves its rows when the lumps changed since the last time.
    void bindResources(AssetTable* table);
    // The integer behind "key=" of the first matching parameter, 0 when none matches.
    int getIntParam(const char* key) const;
    // Fires every "action=" parameter in list order through the action-string runner, on
    // (non-zero) or off (each value negated by a leading "!"). Sources set activePlayer first.
    void runActions(int on);

    // Activation near the view: active while the object lies strictly within the radius of
    // the view focus point (three-dimensional). Only a change moves it: to the AlwaysList when
    // it became active, into the next SlowBucket when it became inactive. Gives the new state.
    static bool updateActivation(GameObject* object, bool wasActive, int radius);

    // Scheduling (the object tasks): into the next SlowBucket; out of every update list and
    // onto the KillList.
    void scheduleEvery60th();
    void deleteLater();
    // Takes the object out of its grid cell to the front of the OutsideList (when it is
    // hidden); gives the node that now follows it there.
    MembershipLink* detachFromGrid();

    // The deleting form of the virtual destructor hands the block back to its pool.
    static void operator delete(void* block) { freePooledObject(block); }
    static void* operator new(size_t, void* block) noexcept { return block; }
    // A constructor abandoned by an exception: the base part is already destroyed again, the
    // block goes back to its pool.
    static void operator delete(void* block, void*) noexcept { freePooledObject(block); }

    ListHead references = nullptr;  // KillList entry and every ObjectRef on this object
    ListHead schedule = nullptr;    // at most one update-list membership
    ListHead gridLink = nullptr;    // exactly one grid cell or OutsideList membership
    uint32_t flags = 0;             // ObjectFlags
    Vec3 position;                  // foot point
    float radius = 24.0f;           // collision radius (x and y)
    float height = 72.0f;           // collision height above position.z
    // Beside the position, so that the draw pass's culling test reads one cache line.
    uint8_t drawRadius = 25;        // half-width of the draw box
    uint8_t drawHeight = 73;        // height of the draw box
    AssetTable* assets = nullptr;
    ObjectParams params = nullptr;
    float verticalSpeed = 0.0f;     // units per second, up positive
    int16_t heading = 0;            // Angle16: faces (cos, sin) of it; 0 faces +x
};

// Takes a block and builds T in it; null (nothing made) when the pools are full.
template <class T, class... Args>
T* createPooledObject(Args&&... args) {
    static_assert(sizeof(T) <= kLargestObjectSize, "objects larger than 2048 bytes cannot exist");
    void* block = allocPooledObject(int(sizeof(T)));
    if (!block) return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}

// Applied to every scheduled object (forEachScheduledObject) when a cut scene is set up or a
// conversation starts, and when they let the creatures go: a creature that is no hero and not
// waiting for another reason is held still (ignores hits, picks no target) and released.
void holdCreatureForScene(GameObject* object);
void releaseCreatureFromScene(GameObject* object);

// The text behind "key=" of the n-th parameter with that key, or null.
const char* findParam(ObjectParams params, const char* key, int n = 0);
