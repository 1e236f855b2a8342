#pragma once
// Test classes for object block reading and writing, in a registry of their own.
#include "object_fixture.h"

#include "level/level_markers.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "render/scene_light.h"

#include <cstring>

// Records the state address it was given and saves a fixed number of bytes.
class BlockThing : public GameObject {
public:
    BlockThing(const Vec3* p, int16_t h, ObjectParams params) : GameObject(p, nullptr, params) {
        heading = h;
    }
    const char* className() const override { return "Thing"; }
    int restoreState(const void* record, size_t size) override {
        restoredFrom = record;
        restoredSize = size;
        if (size >= sizeof restoredValue) std::memcpy(&restoredValue, record, sizeof restoredValue);
        return 4;
    }
    int saveState(void* record) override {
        if (saveBytes >= 4) std::memcpy(record, &value, 4);
        for (int i = 4; i < saveBytes; ++i) static_cast<uint8_t*>(record)[i] = uint8_t(i);
        return saveBytes;
    }
    const void* restoredFrom = nullptr;
    size_t restoredSize = 0;
    int32_t restoredValue = 0;
    int32_t value = 0;
    int saveBytes = 4;
};

// A class only code makes: written, but without a row.
class CodeOnly : public GameObject {
public:
    explicit CodeOnly(const Vec3* p) : GameObject(p, nullptr, nullptr) {}
    const char* className() const override { return "CodeOnly"; }
};

class BlockTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        objectParamPool.nextFree = 0;
        recordBudget = 1 << 20;
        registry.add("Thing", [](const Vec3& p, int16_t h, ObjectParams params) -> GameObject* {
            return createPooledObject<BlockThing>(&p, h, params);
        });
        registerMarkerRows(registry);
    }

    // The objects of every grid and list, in walk order.
    static std::vector<GameObject*> allObjects() { return objectsOf(); }

    ObjectClassRegistry registry;
};
