#include "port/pointer_handle_map.h"
#include "kot/system/bytes.h"
#include "port/mem/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A plain holder registered and erased as the map's plain callers do.
void registerPointerHandle(PointerHandle& field, const void* pointer) {
    field = insertPointerHandle(pointerHandleOf(pointer), pointer).handle;
}
void* erasePointerHandle(PointerHandle& field) { return pointerHandleMap().erasePointerHandle(field); }

// Handles are computed from addresses only; these objects are never dereferenced.
void* at(uint64_t address) { return reinterpret_cast<void*>(address); }

// Both fold to handle 2.
const uint64_t kTwoToThe32 = 0x100000000ull;
const uint64_t kClashWithIt = 0x2FFFFFFFEull;

// Registering one pointer from two fields shares an entry; erasing one field must not break
// the other.
TEST(PointerHandleMap, OnePointerFromTwoFieldsSurvivesEitherErase) {
    int object = 0;
    for (int eraseFirst = 0; eraseFirst < 2; ++eraseFirst) {
        const size_t before = pointerHandleMap().size();
        PointerHandle a = 0, b = 0;
        registerPointerHandle(a, &object);
        registerPointerHandle(b, &object);
        EXPECT_EQ(a, b);
        EXPECT_EQ(pointerHandleMap().size(), before + 1);
        EXPECT_EQ(pointerHandleMap().registrations(a), 2u);

        PointerHandle& gone = eraseFirst ? a : b;
        PointerHandle& kept = eraseFirst ? b : a;
        EXPECT_EQ(erasePointerHandle(gone), &object);
        EXPECT_EQ(gone, 0u);
        EXPECT_EQ(resolveHandle(kept), &object);

        EXPECT_EQ(erasePointerHandle(kept), &object);
        EXPECT_EQ(resolveHandle(pointerHandleOf(&object)), nullptr);
        EXPECT_EQ(pointerHandleMap().size(), before);
    }
}

TEST(PointerHandleMap, HandlesFoldTheAddress) {
    struct Case {
        uint64_t address;
        PointerHandle handle;
    };
    const Case cases[] = {
        {kTwoToThe32, 2}, // lo 0, hi 1: s 1, t 1
        {3, 6},           // hi 0, lo 3: s 3, t 6
        {kClashWithIt, 2},
        {0xFFFFFFFF, 0}, // s wraps to make t 0
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pointerHandleOf(at(c.address)), c.handle) << c.address;
}

TEST(PointerHandleMap, RegisteredPointersResolve) {
    for (uint64_t address : {kTwoToThe32, uint64_t(3)}) {
        PointerHandle field = 0;
        registerPointerHandle(field, at(address));
        EXPECT_EQ(field, pointerHandleOf(at(address)));
        EXPECT_EQ(resolveHandle(field), at(address));
        EXPECT_EQ(erasePointerHandle(field), at(address));
        EXPECT_EQ(resolveHandle(pointerHandleOf(at(address))), nullptr);
    }
}

TEST(PointerHandleMap, ClashingPointersEachResolveToThemselves) {
    PointerHandle first = 0, second = 0, again = 0;
    registerPointerHandle(first, at(kTwoToThe32));
    registerPointerHandle(second, at(kClashWithIt));
    EXPECT_EQ(first, 2u);
    EXPECT_NE(second, first);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(resolveHandle(first), at(kTwoToThe32));
    EXPECT_EQ(resolveHandle(second), at(kClashWithIt));

    registerPointerHandle(again, at(kClashWithIt)); // finds its own entry past the clash
    EXPECT_EQ(again, second);

    EXPECT_EQ(erasePointerHandle(first), at(kTwoToThe32));
    EXPECT_EQ(resolveHandle(second), at(kClashWithIt));
    EXPECT_EQ(erasePointerHandle(second), at(kClashWithIt));
    EXPECT_EQ(resolveHandle(again), at(kClashWithIt));
    EXPECT_EQ(erasePointerHandle(again), at(kClashWithIt));
    EXPECT_EQ(resolveHandle(2), nullptr);
}

TEST(PointerHandleMap, AddressFoldingToZeroStillGetsAHandle) {
    PointerHandle field = 0;
    registerPointerHandle(field, at(0xFFFFFFFF));
    EXPECT_NE(field, 0u);
    EXPECT_EQ(resolveHandle(field), at(0xFFFFFFFF));
    erasePointerHandle(field);
}

TEST(PointerHandleMap, ErasingEmptyOrUnknownFields) {
    const size_t before = pointerHandleMap().size();
    PointerHandle empty = 0;
    EXPECT_EQ(erasePointerHandle(empty), nullptr);
    EXPECT_EQ(empty, 0u);
    PointerHandle unknown = 0x7654321;
    EXPECT_EQ(erasePointerHandle(unknown), nullptr);
    EXPECT_EQ(unknown, 0u);
    EXPECT_EQ(pointerHandleMap().size(), before);
    EXPECT_EQ(resolveHandle(0), nullptr);
}

// A resolve kept while the generation stays the same still holds: it moves with every entry
// added or erased, and not with a registration more or less on an entry that stays.
TEST(PointerHandleMap, GenerationMovesWhenAnEntryComesOrGoes) {
    int object = 0;
    PointerHandleMap& map = pointerHandleMap();
    PointerHandle a = 0, b = 0;
    uint32_t g = map.generation();
    registerPointerHandle(a, &object);
    EXPECT_NE(map.generation(), g) << "added";
    g = map.generation();
    registerPointerHandle(b, &object);
    EXPECT_EQ(resolveHandle(a), &object);
    EXPECT_EQ(map.generation(), g) << "a second registration, a resolve";
    erasePointerHandle(b);
    EXPECT_EQ(map.generation(), g) << "one registration left";
    erasePointerHandle(a);
    EXPECT_NE(map.generation(), g) << "erased";
}

// Runs of neighbouring handles (every pointer of a run folds to the same handle) through the
// table's growth, then erased in an order that leaves holes inside every run: each pointer
// left still resolves to itself and each erased one to nothing; registering and erasing at a
// steady count afterwards allocates nothing.
TEST(PointerHandleMap, RunsOfClashesSurviveGrowthAndErasesInTheMiddle) {
    PointerHandleMap map;
    // A pointer of halves lo, hi with lo + hi = s folds to s(s+1)/2 + hi: pointers of one s
    // and stepping hi fill a run of neighbouring handles, and those of s - 1 with hi raised
    // by s fold onto the same handles, each clashing with its twin.
    const auto folding = [](uint32_t s, uint32_t hi) { return at(uint64_t(hi) << 32 | uint32_t(s - hi)); };
    const uint32_t s0 = 0x1000;
    std::vector<std::pair<void*, PointerHandle>> live;
    for (uint32_t j = 0; j < 1500; ++j)
        for (void* p : {folding(s0, j), folding(s0 - 1, s0 + j)}) live.push_back({p, map.insertPointerHandle(pointerHandleOf(p), p).handle});
    EXPECT_EQ(live[0].second, pointerHandleOf(live[0].first));
    EXPECT_EQ(pointerHandleOf(live[0].first), pointerHandleOf(live[1].first));
    ASSERT_EQ(map.size(), live.size());
    std::vector<std::pair<void*, PointerHandle>> kept;
    for (size_t i = 0; i < live.size(); ++i) {
        if (i % 3 == 1) {
            PointerHandle holder = live[i].second;
            EXPECT_EQ(map.erasePointerHandle(holder), live[i].first);
            EXPECT_EQ(map.resolveHandle(live[i].second), nullptr);
        } else {
            kept.push_back(live[i]);
        }
    }
    for (const auto& [p, h] : kept) EXPECT_EQ(map.resolveHandle(h), p) << h;
    EXPECT_EQ(map.size(), kept.size());

    const uint64_t before = threadAllocationCount();
    for (int i = 0; i < 1000; ++i) {
        void* p = at(0x5550000ull + uint64_t(i) * 64);
        PointerHandle h = map.insertPointerHandle(pointerHandleOf(p), p).handle;
        EXPECT_EQ(map.resolveHandle(h), p);
        EXPECT_EQ(map.erasePointerHandle(h), p);
    }
    EXPECT_EQ(threadAllocationCount(), before);
    for (auto [p, h] : kept) EXPECT_EQ(map.erasePointerHandle(h), p);
    EXPECT_EQ(map.size(), 0u);
}

} // namespace

// A field of loaded data is read and given back only as what was registered on it: the same
// handle written into another field, or read as another kind, names nothing and releases
// nothing, and the registration stays whole.
TEST(PointerHandleMapFields, AWordNamesOnlyWhatWasRegisteredOnItsFieldAsItsKind) {
    int texture = 0, emitter = 0;
    PointerHandleMap& map = pointerHandleMap();
    PointerHandle emitterHandle = insertPointerHandle(pointerHandleOf(&emitter), &emitter).handle; // no field
    uint8_t record[8] = {}, other[8] = {};
    const PointerHandle h = registerField(record, &texture, HandleKind::Texture);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(KOT::loadU32LE(record), h);
    EXPECT_EQ(resolveHandle(record, HandleKind::Texture), &texture);
    EXPECT_EQ(resolveHandle(h), &texture);

    struct Stray {
        const char* what;
        uint8_t* field;
        PointerHandle word;
        HandleKind kind;
    };
    const Stray strays[] = {
        {"the texture's handle in another record", other, h, HandleKind::Texture},
        {"an emitter's handle in another record", other, emitterHandle, HandleKind::Texture},
        {"the emitter's handle in the record's next word", record + 4, emitterHandle, HandleKind::Texture},
        {"the field read as another kind", record, h, HandleKind::Palette},
    };
    for (const Stray& s : strays) {
        SCOPED_TRACE(s.what);
        const uint32_t before = KOT::loadU32LE(s.field);
        KOT::storeU32LE(s.field, s.word);
        EXPECT_EQ(resolveHandle(s.field, s.kind), nullptr);
        EXPECT_EQ(erasePointerHandle(s.field, s.kind), nullptr);
        EXPECT_EQ(KOT::loadU32LE(s.field), s.word); // left as it is
        KOT::storeU32LE(s.field, before);
        EXPECT_EQ(map.registrations(h), 1u);
        EXPECT_EQ(map.registrations(emitterHandle), 1u);
    }
    // A field whose word no longer holds its handle releases nothing either.
    KOT::storeU32LE(record, emitterHandle);
    EXPECT_EQ(erasePointerHandle(record, HandleKind::Texture), nullptr);
    EXPECT_EQ(map.registrations(emitterHandle), 1u);
    KOT::storeU32LE(record, h);

    EXPECT_EQ(erasePointerHandle(record, HandleKind::Texture), &texture);
    EXPECT_EQ(KOT::loadU32LE(record), 0u);
    EXPECT_EQ(resolveHandle(h), nullptr);
    EXPECT_EQ(erasePointerHandle(record, HandleKind::Texture), nullptr); // once
    EXPECT_EQ(map.erasePointerHandle(emitterHandle), &emitter);
}

// Registering a field again drops what it held; a null pointer only drops it.
TEST(PointerHandleMapFields, RegisteringAgainReplacesTheFieldsRegistration) {
    int a = 0, b = 0;
    PointerHandleMap& map = pointerHandleMap();
    const size_t fields = map.fieldCount();
    uint8_t field[4] = {};
    const PointerHandle first = registerField(field, &a, HandleKind::VertexBuffer);
    const PointerHandle second = registerField(field, &b, HandleKind::IndexBuffer);
    EXPECT_EQ(resolveHandle(first), nullptr);
    EXPECT_EQ(resolveHandle(field, HandleKind::IndexBuffer), &b);
    EXPECT_EQ(map.fieldCount(), fields + 1);
    EXPECT_EQ(registerField(field, nullptr, HandleKind::IndexBuffer), 0u);
    EXPECT_EQ(KOT::loadU32LE(field), 0u);
    EXPECT_EQ(resolveHandle(second), nullptr);
    EXPECT_EQ(map.fieldCount(), fields);
}

// An owner that kept its handle drops it without reading the field's memory; memory given
// back drops every registration on fields inside it, and none outside.
TEST(PointerHandleMapFields, KeptHandlesAndGivenBackMemoryDropTheirFields) {
    int a = 0, b = 0, c = 0;
    PointerHandleMap& map = pointerHandleMap();
    uint8_t block[16] = {}, outside[4] = {};
    const PointerHandle ha = registerField(block, &a, HandleKind::ScriptNative);
    registerField(block + 12, &b, HandleKind::SoundSample);
    const PointerHandle hc = registerField(outside, &c, HandleKind::SoundSample);
    EXPECT_EQ(map.eraseKeptHandle(block, ha, HandleKind::ScriptCallback), nullptr); // kind
    EXPECT_EQ(map.eraseKeptHandle(block, ha + 1, HandleKind::ScriptNative), nullptr); // handle
    EXPECT_EQ(map.eraseKeptHandle(block, ha, HandleKind::ScriptNative), &a);
    EXPECT_EQ(KOT::loadU32LE(block), ha); // not written
    EXPECT_EQ(map.forgetFieldsIn(block, sizeof block), 1u);
    EXPECT_EQ(resolveHandle(block + 12, HandleKind::SoundSample), nullptr);
    EXPECT_EQ(resolveHandle(outside, HandleKind::SoundSample), &c);
    EXPECT_EQ(map.registrations(hc), 1u);
    EXPECT_EQ(erasePointerHandle(outside, HandleKind::SoundSample), &c);
}

// Objects that are gone take the fields naming them, wherever those fields lie, as the kind
// asked for only: a field naming another object, or the same object as another kind, stays.
TEST(PointerHandleMapFields, FieldsNamingObjectsThatAreGoneAreDropped) {
    PointerHandleMap map;
    int gone = 0, goneToo = 0, kept = 0;
    uint8_t words[6][4] = {};
    map.registerField(words[0], &gone, HandleKind::SoundSample);
    map.registerField(words[1], &gone, HandleKind::SoundSample);
    map.registerField(words[2], &goneToo, HandleKind::SoundSample);
    map.registerField(words[3], &kept, HandleKind::SoundSample);
    map.registerField(words[4], &gone, HandleKind::Texture);
    const PointerHandle word5 = map.registerField(words[5], &goneToo, HandleKind::ScriptImage);
    const void* const objects[] = {&goneToo, &gone};
    EXPECT_EQ(map.forgetFieldsNaming(HandleKind::SoundSample, objects, 2), 3u);
    for (int i : {0, 1, 2}) EXPECT_EQ(map.resolveHandle(words[i], HandleKind::SoundSample), nullptr) << i;
    EXPECT_EQ(map.resolveHandle(words[3], HandleKind::SoundSample), &kept);
    EXPECT_EQ(map.resolveHandle(words[4], HandleKind::Texture), &gone);
    EXPECT_EQ(map.resolveHandle(words[5], HandleKind::ScriptImage), &goneToo);
    EXPECT_EQ(map.registrations(word5), 1u); // the handle lives on for its other field
    EXPECT_EQ(map.fieldCount(), 3u);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.forgetFieldsNaming(HandleKind::SoundSample, objects, 0), 0u);
    EXPECT_EQ(map.fieldCount(), 3u);
}

// Fields side by side, more than the table starts with, dropped every third one and a range
// given back from the middle: every field left resolves to its own object and the others to
// nothing; registering and releasing at a steady count afterwards allocates nothing (the
// draws read these words every frame, and their registrations come and go with textures).
TEST(PointerHandleMapFields, NeighbouringFieldsSurviveGrowthAndDropsInTheMiddle) {
    PointerHandleMap map;
    constexpr size_t kFields = 1500;
    std::vector<uint8_t> words(4 * kFields);
    const auto object = [](size_t i) { return at(0x7000000ull + uint64_t(i) * 48); };
    for (size_t i = 0; i < kFields; ++i)
        ASSERT_NE(map.registerField(&words[4 * i], object(i), HandleKind::Texture), 0u) << i;
    ASSERT_EQ(map.fieldCount(), kFields);
    for (size_t i = 0; i < kFields; i += 3) EXPECT_EQ(map.erasePointerHandle(&words[4 * i], HandleKind::Texture), object(i));
    const size_t rangeFrom = 600, rangeTo = 900;
    size_t inRange = 0;
    for (size_t i = rangeFrom; i < rangeTo; ++i) inRange += i % 3 != 0;
    EXPECT_EQ(map.forgetFieldsIn(&words[4 * rangeFrom], 4 * (rangeTo - rangeFrom)), inRange);
    size_t left = 0;
    for (size_t i = 0; i < kFields; ++i) {
        const bool kept = i % 3 != 0 && (i < rangeFrom || i >= rangeTo);
        left += kept;
        EXPECT_EQ(map.resolveHandle(&words[4 * i], HandleKind::Texture), kept ? object(i) : nullptr) << i;
    }
    EXPECT_EQ(map.fieldCount(), left);
    EXPECT_EQ(map.size(), left);

    const uint64_t before = threadAllocationCount();
    for (size_t i = 0; i < kFields; i += 3) {
        uint8_t* field = &words[4 * i];
        ASSERT_NE(map.registerField(field, object(i), HandleKind::Palette), 0u);
        EXPECT_EQ(map.resolveHandle(field, HandleKind::Palette), object(i));
        EXPECT_EQ(map.erasePointerHandle(field, HandleKind::Palette), object(i));
    }
    EXPECT_EQ(threadAllocationCount(), before);
}
