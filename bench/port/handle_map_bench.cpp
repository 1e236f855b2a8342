// The field store's own cost: resolveHandle on a field over 4,096 registered texture words (one in each
// 16-byte record, read in a scrambled order as a frame's draws read theirs), against what the
// store used to be, a standard unordered_map from the field's address to its registration
// looked up under a mutex with the same checks (the word still holds the handle, the kind
// matches). Both run in one loop, batch for batch, so they see the same machine. Goal: at
// most 1, the field store no slower than the map it replaced.
#include "bench/support/bench_timing.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kFields = 4096;
constexpr size_t kRecordBytes = 16;
constexpr size_t kWordAt = 8;

struct Registration {
    PointerHandle handle;
    HandleKind kind;
    void* pointer;
};

// The reference: the node-based map and its lock, filled with the same registrations.
struct LockedMap {
    std::mutex lock;
    std::unordered_map<uintptr_t, Registration> fields;

    void* resolve(const uint8_t* field, HandleKind kind) {
        const PointerHandle word = KOT::loadU32LE(field);
        if (word == 0) return nullptr;
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = fields.find(reinterpret_cast<uintptr_t>(field));
        if (found == fields.end()) return nullptr;
        const Registration& r = found->second;
        return r.handle == word && r.kind == kind ? r.pointer : nullptr;
    }
};

struct Fields {
    Fields() : records(kFields * kRecordBytes), objects(kFields) {
        for (size_t i = 0; i < kFields; ++i) {
            uint8_t* field = &records[i * kRecordBytes + kWordAt];
            const PointerHandle h = map.registerField(field, &objects[i], HandleKind::Texture);
            reference.fields.emplace(reinterpret_cast<uintptr_t>(field),
                                     Registration{h, HandleKind::Texture, &objects[i]});
        }
        // A fixed scramble: i * 2,477 mod 4,096 visits every record once.
        for (size_t i = 0; i < kFields; ++i) order.push_back(&records[(i * 2477) % kFields * kRecordBytes + kWordAt]);
    }

    PointerHandleMap map;
    LockedMap reference;
    std::vector<uint8_t> records;
    std::vector<int> objects;
    std::vector<const uint8_t*> order;
};

template <class Resolve> size_t resolveAll(const Fields& f, Resolve&& resolve) {
    size_t found = 0;
    for (const uint8_t* field : f.order) found += resolve(field) != nullptr;
    return found;
}

void BM_ResolveHandleVsLockedMapFind(benchmark::State& state) {
    Fields f;
    double ours = 0, theirs = 0;
    size_t found = 0;
    for (auto _ : state) {
        ours += benchSeconds([&] {
            found += resolveAll(f, [&](const uint8_t* w) { return f.map.resolveHandle(w, HandleKind::Texture); });
        });
        theirs += benchSeconds([&] {
            found += resolveAll(f, [&](const uint8_t* w) { return f.reference.resolve(w, HandleKind::Texture); });
        });
    }
    if (found != 2 * kFields * size_t(state.iterations())) state.SkipWithError("a registered field did not resolve");
    reportRatio(state, double(state.iterations()) * kFields, PerUnit::Nanoseconds, "resolveHandle", ours,
                "lockedMapFind", theirs, 1.0);
}
BENCHMARK(BM_ResolveHandleVsLockedMapFind);

} // namespace
