#pragma once
// Shared set-up for the object model tests: fresh pools, link nodes, grids, lists, names and
// clocks before each test; every object deleted after it.
#include "camera/camera.h"
#include "render/view.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "objects/game_object.h"
#include "objects/name_table.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "input/pad_state.h"
#include "render/view_frustum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A game object that logs what is done to it.
class LoggedObject : public GameObject {
public:
    LoggedObject(const Vec3& p, std::vector<std::string>* log, const char* tag,
                 ObjectParams params = nullptr)
        : GameObject(&p, nullptr, params), log_(log), tag_(tag) {}
    ~LoggedObject() override {
        if (log_) log_->push_back(std::string("delete ") + tag_);
    }
    void update() override {
        ++updates;
        if (log_) log_->push_back(std::string("update ") + tag_);
        if (onUpdate) onUpdate(this);
    }
    void draw() override {
        ++draws;
        if (log_) log_->push_back(std::string("draw ") + tag_);
    }
    void touch(GameObject* other) override { touched.push_back(other); }

    int updates = 0;
    int draws = 0;
    std::vector<GameObject*> touched;
    void (*onUpdate)(LoggedObject* self) = nullptr;
    GameObject* other = nullptr; // for updates that act on another object

private:
    std::vector<std::string>* log_;
    const char* tag_;
};

inline Vec3 v3(float x, float y, float z = 0) { return Vec3{x, y, z}; }

// The centre of grid cell (column, row).
inline Vec3 cellCentre(int column, int row, float z = 0) {
    return Vec3{column * 128.0f - 4480.0f + 64.0f, row * 128.0f - 4480.0f + 64.0f, z};
}

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { resetObjectModel(); }
    void TearDown() override {
        destroyAllObjects();
        resetObjectModel();
    }

    static void resetObjectModel() {
        initObjectPools();
        initLinkPool();
        initObjectManager();
        initListHead(&alwaysList);
        for (ListHead& b : partBuckets) initListHead(&b);
        for (ListHead& b : slowBuckets) initListHead(&b);
        initListHead(&killList);
        partBucketCursor = slowBucketCursor = 0;
        transientPropCount = 0;
        thinColumn = thinRow = 0;
        deferredDrawList.count = 0;
        gameTick = 0;
        settleFrames = 0;
        nextLevelName[0] = '\0';
        fullScreenFlag = 0;
        menuPaused = 0;
        viewFocusPoint = Vec3{0, 0, 0};
        std::memset(padStates, 0, sizeof padStates);
        // Every plane passes everything until a test sets a frustum.
        for (int i = 0; i < 6; ++i) setViewPlane(i, 0, 0, 0, 0);
        cameraEye = Vec3{0, 0, 0};
    }

    LoggedObject* make(const Vec3& p, const char* tag = "o", ObjectParams params = nullptr) {
        return createPooledObject<LoggedObject>(p, &log, tag, params);
    }

    // An 8-byte aligned copy, kept for the test: objects may keep pointers into it.
    uint8_t* keep(const std::vector<uint8_t>& bytes) {
        kept.emplace_back((bytes.size() + 7) / 8 + 1);
        std::memcpy(kept.back().data(), bytes.data(), bytes.size());
        return reinterpret_cast<uint8_t*>(kept.back().data());
    }

    std::vector<std::string> log;
    std::vector<std::vector<uint64_t>> kept;
};

// The objects of every grid and list in walk order, those of class T.
template <class T = GameObject>
std::vector<T*> objectsOf() {
    std::vector<T*> out;
    forEachObject([](GameObject* o, void* c) {
        if (T* t = dynamic_cast<T*>(o)) static_cast<std::vector<T*>*>(c)->push_back(t);
    }, &out);
    return out;
}

// The objects of a list in order (cursors skipped).
inline std::vector<GameObject*> listObjects(ListHead head) {
    std::vector<GameObject*> out;
    for (MembershipLink* n = head; n; n = n->next)
        if (n->owner) out.push_back(n->owner);
    return out;
}
