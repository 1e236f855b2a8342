// The object tasks and the box query against plain loops over a std::vector of the same
// objects doing the same work, measured alternately in one run; each ratio is the object
// model's time over the vector loop's. Goals: runObjects at most 3 times the loop (the kill
// list, the cursor nodes of the walk and the update flags around the same calls), drawObjects
// at most 1.25 times, the grid's box query at most an eighth of a scan over every object
// (about a sixteenth in a release build).
#include "bench/support/bench_timing.h"
#include "render/view.h"
#include "objects/game_object.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "render/view_frustum.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kObjects = 900;

class CountingObject : public GameObject {
public:
    explicit CountingObject(const Vec3& p) : GameObject(&p, nullptr, nullptr) {}
    void update() override { ++updates; }
    void draw() override { ++draws; }
    int updates = 0;
    int draws = 0;
};

// 900 objects spread over the grid, all updated every frame; a frustum over a 1536-unit
// square around the origin.
struct World {
    World() {
        initObjectPools();
        initLinkPool();
        initObjectManager();
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 16) / 65536.0f;
        };
        for (int i = 0; i < kObjects; ++i) {
            const Vec3 p{next() * 8800.0f - 4400.0f, next() * 8800.0f - 4400.0f, 0.0f};
            CountingObject* o = createPooledObject<CountingObject>(p);
            scheduleEveryFrame(o);
            objects.push_back(o);
        }
        setViewPlane(0, 1, 0, 0, 768);
        setViewPlane(1, -1, 0, 0, 768);
        setViewPlane(2, 0, 1, 0, 768);
        setViewPlane(3, 0, -1, 0, 768);
        setViewPlane(4, 0, 0, 1, 1000);
        setViewPlane(5, 0, 0, -1, 1000);
        cameraEye = Vec3{0, 0, 500};
    }
    ~World() { destroyAllObjects(); }
    std::vector<GameObject*> objects;
};

World& world() {
    static World w;
    return w;
}

void vectorUpdate(const std::vector<GameObject*>& objects) {
    for (GameObject* o : objects)
        if (!(o->flags & CutSceneHeld)) o->update();
}

void vectorDraw(const std::vector<GameObject*>& objects) {
    for (GameObject* o : objects) {
        if (o->flags & Hidden) continue;
        const float r = o->drawRadius;
        const CullBox box{o->position.x - r, o->position.x + r, o->position.y - r,
                          o->position.y + r, o->position.z,     o->position.z + o->drawHeight};
        if (cullBox(box, 0x8000) != 0) o->draw();
    }
}

const Vec3 kBoxMin{-256, -256, -100};
const Vec3 kBoxMax{256, 256, 100};

int gridQuery() {
    GameObject* out[128];
    return queryObjectsInBox(&kBoxMin, &kBoxMax, out, 128);
}

int vectorQuery(const std::vector<GameObject*>& objects) {
    GameObject* out[128];
    int n = 0;
    for (GameObject* o : objects) {
        const Vec3& p = o->position;
        if (kBoxMin.x > p.x + o->radius || p.x - o->radius > kBoxMax.x) continue;
        if (kBoxMin.y > p.y + o->radius || p.y - o->radius > kBoxMax.y) continue;
        if (p.z > kBoxMax.z || kBoxMin.z > p.z + o->height) continue;
        if (n < 127) out[n++] = o;
    }
    out[n] = nullptr;
    benchmark::DoNotOptimize(out);
    return n;
}

template <class A, class B>
void modelVsVector(benchmark::State& state, const char* ours, double goal, A&& model, B&& plain) {
    double a = 0, b = 0;
    for (auto _ : state) {
        a += benchSeconds(model);
        b += benchSeconds(plain);
    }
    reportRatio(state, double(state.iterations()), PerUnit::Nanoseconds, ours, a, "vector", b, goal);
}

void BM_RunObjectsVsVector(benchmark::State& state) {
    World& w = world();
    modelVsVector(state, "runObjects", 3.0, [] { runObjects(); }, [&] { vectorUpdate(w.objects); });
}

void BM_DrawObjectsVsVector(benchmark::State& state) {
    World& w = world();
    modelVsVector(state, "drawObjects", 1.25, [] { drawObjects(); }, [&] { vectorDraw(w.objects); });
}

void BM_QueryObjectsInBoxVsVector(benchmark::State& state) {
    World& w = world();
    int found = 0;
    modelVsVector(state, "gridQuery", 0.125, [&] { found += gridQuery(); },
                  [&] { found -= vectorQuery(w.objects); });
    benchmark::DoNotOptimize(found);
}

BENCHMARK(BM_RunObjectsVsVector);
BENCHMARK(BM_DrawObjectsVsVector);
BENCHMARK(BM_QueryObjectsInBoxVsVector);

} // namespace
