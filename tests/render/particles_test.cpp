// The particle store: pages and page lists, emitter slots, lifetimes and aged births, the
// clock's wrap, retirement with callbacks, suspension for menu scenes, the clear, and the
// faults mended on the way (texture group clamp, saturated int16 stores, definitions whose
// handle no longer resolves).
#include "engine/engine_state.h"
#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "port/pointer_handle_map.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "tests/support/testing/particle_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Definitions must outlive their particles: static records, like the game's.
EmitterDef defs[20];

// Every record handed to recordRetired, in retirement order; SetUp and each table case clear it,
// so sizes count only the current case's retirements.
std::vector<ParticleRecord> retired;
void recordRetired(const ParticleRecord& r) { retired.push_back(r); }

// Reinitialises the static record defs[i], passing the caller's lifetime class, mode, group,
// gravity and callback, with all other initEmitterDef arguments fixed. It returns the record
// itself so a case can read its pageList, slot and liveCount after emitting.
EmitterDef& define(int i, int32_t lifetimeClass = 2, int32_t mode = 0, int32_t group = 0,
                   float gravity = 0.0f, ParticleCallback callback = nullptr) {
    initEmitterDef(&defs[i], 128, 128, 128, 128, 0, 0, 0, 0, 10.0f, 20.0f, gravity,
                   lifetimeClass, mode, group, callback);
    return defs[i];
}

// All n particles start at (1, 2, 3) with zero velocity and the same age, so only the definition
// decides which list they join and how long they live.
void emit(EmitterDef& d, int n = 1, float age = 0.0f) {
    for (int k = 0; k < n; ++k) emitParticle(&d, Vec3{1, 2, 3}, Vec3{0, 0, 0}, age);
}

// One updateParticles call per tick. The FrontEndBusy case shows that a call can leave the clock
// where it was.
void update(int n) {
    for (int k = 0; k < n; ++k) updateParticles();
}

// Derived from the free count, so it counts pages held by every definition together, not by one
// list.
int32_t pagesInUse() { return kParticlePages - freeParticlePages(); }

class ParticleStoreTest : public ::testing::Test {
protected:
    // Both front-end flags are reset because the FrontEndBusy case sets them. A fresh
    // ParticleStore gives each test empty lists, free slots and clock 0.
    void SetUp() override {
        frontEndBusy = 0;
        loadingScreenActive.store(0);
        retired.clear();
        store = std::make_unique<testsupport::ParticleStore>();
    }
    // The store goes first and the flags are reset afterwards, so the next test never starts with
    // updates blocked.
    void TearDown() override {
        store.reset();
        frontEndBusy = 0;
        loadingScreenActive.store(0);
    }
    std::unique_ptr<testsupport::ParticleStore> store;
};

// The cases run in order on one fixture. Each gets a new store and an empty retired list, and
// SCOPED_TRACE adds the case's name to its failures.
TEST_F(ParticleStoreTest, PagesSlotsAndLifetimes) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"257 emissions use two pages, the second holding one record",
         [] {
             // 256 records fill the first page and the 257th opens a second page, so the list's
             // write index is 0 and its count is 1.
             EmitterDef& d = define(0);
             emit(d, 257);
             const PageList& list = *d.pageList;
             ASSERT_NE(list.first, list.last);
             EXPECT_EQ(list.first->next, list.last);
             EXPECT_EQ(list.index, 0);
             EXPECT_EQ(list.count, 1);
             EXPECT_EQ(pagesInUse(), 2);
             EXPECT_EQ(d.liveCount, 257);
             EXPECT_EQ(d.slot, 1); // slot 0 is the default definition's
         }},
        {"with all 144 pages in use emissions are dropped until some retire",
         [] {
             // Together these cases fix the lifetime classes. Classes 0, 1, 2 and 3 stay alive for
             // 12, 30, 60 and 90 ticks, and each particle retires on the tick after that.
             EmitterDef& a = define(0, 0); // 12 ticks
             EmitterDef& b = define(1, 2);
             // Fills every record of every page, so the store has no page left for a's next
             // particle or for b's.
             emit(a, kParticlePages * kParticlesPerPage);
             EXPECT_EQ(freeParticlePages(), 0);
             emit(a);
             emit(b);
             EXPECT_EQ(a.liveCount, kParticlePages * kParticlesPerPage);
             EXPECT_EQ(b.liveCount, 0);
             EXPECT_EQ(b.slot, -1) << "a refused particle takes no slot";
             // After 13 ticks all of a's class-0 particles retire and every page returns to the
             // free pool.
             update(13);
             EXPECT_EQ(a.liveCount, 0);
             EXPECT_EQ(freeParticlePages(), kParticlePages);
             emit(b);
             EXPECT_EQ(b.liveCount, 1);
         }},
        {"a 16th definition cannot emit while 15 hold slots 1-15",
         [] {
             // Fourteen class-2 definitions and one class-0 definition take slots 1 to 15, with
             // slot 0 already held by the default. Two lifetime classes mean two page lists, so
             // two pages are in use.
             for (int i = 0; i < 15; ++i) emit(define(i, i < 14 ? 2 : 0));
             for (int s = 0; s < kEmitterSlots; ++s) EXPECT_TRUE(emitterSlotUsed(s)) << s;
             EmitterDef& late = define(15);
             emit(late);
             EXPECT_EQ(late.liveCount, 0);
             EXPECT_EQ(late.slot, -1);
             EXPECT_EQ(pagesInUse(), 2) << "no page taken for the refused particle";
             // Only defs[14] has class 0, so only its particle retires here. Its slot goes back to
             // -1 once its last particle is gone.
             update(13); // the 12-tick one retires and frees slot 15
             EXPECT_EQ(defs[14].slot, -1);
             EXPECT_FALSE(emitterSlotUsed(15));
             emit(late);
             EXPECT_EQ(late.slot, 15);
             EXPECT_EQ(emitterSlotHolder(15), &late);
         }},
        {"lifetime classes 5 and -2 act as 3 and 0",
         [] {
             // Equal page lists show the clamp: 5 is read as 3 and -2 as 0. The updates then check
             // the lifetimes. The class-0 particle is alive after 12 ticks and gone at 13. The
             // class-3 particle is alive at 90 ticks and gone at 91.
             EXPECT_EQ(define(0, 5).pageList, define(1, 3).pageList);
             EXPECT_EQ(define(2, -2).pageList, define(3, 0).pageList);
             emit(defs[0]);
             emit(defs[2]);
             update(12);
             EXPECT_EQ(defs[2].liveCount, 1);
             update(1);
             EXPECT_EQ(defs[2].liveCount, 0);
             update(90 - 13);
             EXPECT_EQ(defs[0].liveCount, 1);
             update(1);
             EXPECT_EQ(defs[0].liveCount, 0);
         }},
        {"age 0.5 s is born 30 ticks back and retires 30 ticks earlier",
         [] {
             EmitterDef& fresh = define(0, 2);
             // Group 1 puts the aged particle on a page list of its own, so its record is the
             // first slot of that list's first page.
             EmitterDef& aged = define(1, 2, 0, 1); // a list of its own

             // Moves the clock to 100, so the aged birth of 100 - 30 = 70 is an ordinary positive
             // value.
             update(100);
             emit(fresh);
             emit(aged, 1, 0.5f);
             // An age of 0.5 s is trunc(0.5 × 60) = 30 ticks, so the record's birth reads 70 while
             // the clock reads 100.
             EXPECT_EQ(particleRecordAt(int32_t(particlePageIndex(aged.pageList->first)) *
                                            kParticlesPerPage)->birth,
                       int16_t(particleClock - 30));
             // The aged particle is 60 ticks old after 30 more ticks and still lives. It retires
             // on the 31st. The fresh one retires 30 ticks later, at 61.
             update(30);
             EXPECT_EQ(aged.liveCount, 1);
             update(1);
             EXPECT_EQ(aged.liveCount, 0);
             update(29);
             EXPECT_EQ(fresh.liveCount, 1);
             update(1);
             EXPECT_EQ(fresh.liveCount, 0);
         }},
        {"an older-aged particle waits behind earlier ones",
         [] {
             // Both particles share one list. The aged one, emitted second, expires at tick 31,
             // but retirement walks from the list's head and stops at the first record still
             // alive. So it waits until the fresh one retires at tick 61.
             EmitterDef& d = define(0, 2);
             update(100);
             emit(d);
             emit(d, 1, 0.5f);
             update(31);
             EXPECT_EQ(d.liveCount, 2) << "retirement stops at the first record still alive";
             update(30);
             EXPECT_EQ(d.liveCount, 0);
         }},
        {"the 0x7FFF -> 0 wrap changes no age",
         [] {
             EmitterDef& d = define(0, 1, 0, 0, 0.0f, recordRetired);
             // Starts the clock 16 ticks below the int16 wrap. 0x7FF0 + 15 = 0x7FFF, and one more
             // tick takes it to 0.
             particleClock = 0x7FF0;
             emit(d);
             update(15); // 0x7FFF
             update(1);  // 0
             EXPECT_EQ(particleClock, 0);
             const ParticleRecord* r = particleRecordAt(particlePageIndex(d.pageList->first) * kParticlesPerPage);
             // With the clock at 0, a difference of 16 requires the stored birth to read -16 after
             // the wrap. The wrap must therefore move births down by as much as it moves the
             // clock.
             EXPECT_EQ(int32_t(particleClock) - int32_t(r->birth), 16);
             update(14);
             EXPECT_EQ(d.liveCount, 1);
             update(1);
             EXPECT_EQ(d.liveCount, 0) << "30 ticks, then retired at the 31st as without a wrap";
             EXPECT_EQ(retired.size(), 1u);
         }},
        {"mode 3 is emitted, aged and retired with its callback",
         [] {
             // Mode 3 with class 0. The three records share one page and retire together after 13
             // ticks, each through the callback.
             EmitterDef& d = define(0, 0, 3, 0, 0.0f, recordRetired);
             emit(d, 3);
             EXPECT_EQ(d.liveCount, 3);
             EXPECT_EQ(pagesInUse(), 1);
             update(13);
             EXPECT_EQ(d.liveCount, 0);
             EXPECT_EQ(retired.size(), 3u);
             EXPECT_EQ(pagesInUse(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        retired.clear();
        store = std::make_unique<testsupport::ParticleStore>();
        c.run();
    }
}

// A worked example with t = 30 ticks, s = 1.875 and g = -1.5e6. vz = 32 + 4.5e7 / 524288 ≈ 117.83.
// x = 100 - 16 × 1.875 = 70 and y = -50 + 8 × 1.875 = -35. z = 400 - 117.83 × 1.875 + 80.47 ≈
// 259.5, stored as 259. The stored vz is trunc(117.83 × 256) = 30164.
TEST_F(ParticleStoreTest, AnAgedParticleStartsWhereTheMotionModelPutsIt) {
    // Gravity -15 (x 100,000) pulls down; velocity in units per 16 ticks.
    EmitterDef& d = define(0, 3, 1, 0, -15.0f);
    update(200);
    const Vec3 p{100, -50, 400}, v{16, -8, 32};
    emitParticle(&d, p, v, 0.5f);
    const ParticleRecord& r = *particleRecordAt(particlePageIndex(d.pageList->first) * kParticlesPerPage);
    const float t = 30.0f, s = t / 16.0f, g = -1.5e6f;
    const float vz = v.z - t * g / 524288.0f;
    EXPECT_EQ(r.birth, int16_t(particleClock - 30));
    EXPECT_EQ(r.x, int16_t(p.x - v.x * s));
    EXPECT_EQ(r.y, int16_t(p.y - v.y * s));
    EXPECT_EQ(r.z, int16_t(p.z - vz * s - g * s * s / 65536.0f));
    EXPECT_EQ(r.vz, int16_t(vz * 256.0f));
    // slot3 stores the definition's slot times three.
    EXPECT_EQ(r.slot3, d.slot * 3);
    // The shader's motion after the age brings it back (within the stores' truncation).
    const float a = t / 4096.0f;
    EXPECT_NEAR(float(r.x) + float(r.vx) * a, p.x, 1.0f);
    EXPECT_NEAR(float(r.z) + float(r.vz) * a + g * a * a, p.z, 1.5f);
}

TEST_F(ParticleStoreTest, StoresSaturateInsteadOfWrapping) {
    EmitterDef& d = define(0);
    // Positions 1e9 and -1e9 saturate to 32767 and -32768, and NaN becomes 0. Velocities are
    // stored times 256: 51200 and -51200 saturate, as does 1e30.
    emitParticle(&d, Vec3{1e9f, -1e9f, NAN}, Vec3{200.0f, -200.0f, 1e30f}, 0.0f);
    const ParticleRecord& r = *particleRecordAt(particlePageIndex(d.pageList->first) * kParticlesPerPage);
    EXPECT_EQ(r.x, 32767);
    EXPECT_EQ(r.y, -32768);
    EXPECT_EQ(r.z, 0);
    EXPECT_EQ(r.vx, 32767) << "a fast particle keeps its direction";
    EXPECT_EQ(r.vy, -32768);
    EXPECT_EQ(r.vz, 32767);
}

// The stores of every field against one value at a time: NaN 0, saturated at the ends,
// truncated toward zero between them; new and aged particles.
int16_t storedAs(float v) {
    // Only NaN fails v == v.
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    // Inside the range, conversion truncates toward zero, so 0.75 gives 0 and -1.5 gives -1.
    return int16_t(v);
}

TEST_F(ParticleStoreTest, EveryFieldIsStoredAsOneValueAtATimeWouldBe) {
    // The values sit just inside, at and beyond both int16 ends, plus fractions of each sign,
    // infinities and NaN.
    const float values[] = {0.0f,      -0.0f,     0.75f,     -0.75f,   1.5f,      -1.5f,
                            32766.9f,  32767.0f,  32767.5f,  1e30f,    INFINITY,  -32767.9f,
                            -32768.0f, -32768.5f, -1e30f,    -INFINITY, NAN,      12345.6f};
    EmitterDef& d = define(0, 3, 0, 0, -15.0f);
    update(100);
    const size_t n = sizeof values / sizeof values[0];
    for (size_t i = 0; i < n; ++i) {
        // An age of 0.25 is 15 ticks. An age of 1e9 is clamped to 32767 ticks, which drives the
        // aged positions far out of range.
        for (float age : {0.0f, 0.25f, 1e9f}) {
            SCOPED_TRACE(testing::Message() << "value " << values[i] << " age " << age);
            // Offsets 5 and 11 into the 18-entry table give each field a different value, so
            // across the loop every value reaches every field.
            const float a = values[i], b = values[(i + 5) % n], c = values[(i + 11) % n];
            // Velocities scaled down by 256 (exactly): the stores see the values themselves.
            const Vec3 p{a, b, c}, v{c / 256.0f, a / 256.0f, b / 256.0f};
            // Clearing before each emission keeps the particle in the first record of its list's
            // first page, which is the record read back.
            clearParticles();
            emitParticle(&d, p, v, age);
            const ParticleRecord& r =
                *particleRecordAt(particlePageIndex(d.pageList->first) * kParticlesPerPage);
            float x = p.x, y = p.y, z = p.z, vz = v.z;
            int32_t birth = particleClock;
            if (age > 0.0f) {
                const float t = std::min(std::trunc(age * 60.0f), 32767.0f), s = t / 16.0f;
                const float g = d.gravity;
                vz = v.z - t * g * (1.0f / 524288.0f);
                // The birth is floored at -32768 so it fits an int16. With the clock at 100 and t
                // = 32767, the birth is -32667.
                birth = std::max(int32_t(particleClock) - int32_t(t), -32768);
                x = p.x - v.x * s;
                y = p.y - v.y * s;
                z = p.z - vz * s - g * s * s * (1.0f / 65536.0f);
            }
            EXPECT_EQ(r.x, storedAs(x));
            EXPECT_EQ(r.y, storedAs(y));
            EXPECT_EQ(r.z, storedAs(z));
            EXPECT_EQ(r.birth, int16_t(birth));
            EXPECT_EQ(r.vx, storedAs(v.x * 256.0f));
            EXPECT_EQ(r.vy, storedAs(v.y * 256.0f));
            EXPECT_EQ(r.vz, storedAs(vz * 256.0f));
            EXPECT_EQ(r.slot3, d.slot * 3);
        }
    }
}

TEST_F(ParticleStoreTest, TextureGroupModeAndClassAreClamped) {
    // Arguments to pageListIndex are (group, mode, class). Group 12 is clamped to 9. Mode -4 and
    // group -3 go to 0. Class 9, mode 7 and group 9 give (9 × 4 + 3) × 4 + 3 = 159.
    EXPECT_EQ(define(0, 1, 1, 12).pageList, &particlePageLists[pageListIndex(9, 1, 1)]);
    EXPECT_EQ(define(1, 1, -4, -3).pageList, &particlePageLists[pageListIndex(0, 0, 1)]);
    EXPECT_EQ(define(2, 9, 7, 9).pageList, &particlePageLists[(9 * 4 + 3) * 4 + 3]);
    emit(defs[0], 5);
    emit(defs[2], 5);
    EXPECT_EQ(defs[0].liveCount, 5);
    EXPECT_EQ(defs[2].liveCount, 5);
}

TEST_F(ParticleStoreTest, RetirementCallsTheCallbackWithTheRecord) {
    EmitterDef& d = define(0, 0, 0, 0, 0.0f, recordRetired);
    // A velocity y of 2 is stored as 2 × 256 = 512.
    emitParticle(&d, Vec3{7, 8, 9}, Vec3{1, 2, 3}, 0.0f);
    update(13);
    ASSERT_EQ(retired.size(), 1u);
    EXPECT_EQ(retired[0].x, 7);
    EXPECT_EQ(retired[0].vy, 512);
    // Slot 1 times three is 3.
    EXPECT_EQ(retired[0].slot3, 3) << "the callback sees the record before it is cleared";
    EXPECT_EQ(d.slot, -1);
    EXPECT_FALSE(emitterSlotUsed(1));
}

// A callback may emit while its list is being retired: the new particle joins the walk's
// list safely and lives its own lifetime.
EmitterDef chainDef;
int32_t chainCalls = 0;
// Emits on the first call only, at the retiring record's x. The second retirement therefore ends
// the chain.
void emitOneMore(const ParticleRecord& r) {
    if (++chainCalls == 1) emitParticle(&chainDef, Vec3{float(r.x), 0, 0}, Vec3{}, 0.0f);
}

TEST_F(ParticleStoreTest, ACallbackMayEmitIntoTheListBeingRetired) {
    chainCalls = 0;
    // Lifetime class 0 (12 ticks) with emitOneMore as the retirement callback.
    initEmitterDef(&chainDef, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, emitOneMore);
    emitParticle(&chainDef, Vec3{5, 0, 0}, Vec3{}, 0.0f);
    // The first particle retires and its callback adds one more to the same list. The new particle
    // is not retired by the walk that added it.
    update(13);
    EXPECT_EQ(chainCalls, 1);
    EXPECT_EQ(chainDef.liveCount, 1);
    // The definition keeps slot 1 because its live count never reached zero.
    EXPECT_EQ(chainDef.slot, 1);
    // The second particle retires 13 ticks later, its callback emits nothing, and every page is
    // free again.
    update(13);
    EXPECT_EQ(chainCalls, 2);
    EXPECT_EQ(chainDef.liveCount, 0);
    EXPECT_EQ(freeParticlePages(), kParticlePages);
}

TEST_F(ParticleStoreTest, AHandleThatNoLongerResolvesSkipsTheCallbackAndTheCounts) {
    EmitterDef& d = define(0, 0, 0, 0, 0.0f, recordRetired);
    emit(d, 2);
    PointerHandle handle = PointerHandle(d.handle);
    // Erases the definition's handle until resolveHandle no longer finds it.
    while (resolveHandle(handle)) {
        PointerHandle holder = handle;
        pointerHandleMap().erasePointerHandle(holder);
    }
    // The records still retire and their page is freed. With no definition to resolve, though, no
    // callback runs, the live count stays at 2 and slot 1 stays held.
    update(13);
    EXPECT_TRUE(retired.empty());
    EXPECT_EQ(d.liveCount, 2);
    EXPECT_TRUE(emitterSlotUsed(1));
    EXPECT_EQ(freeParticlePages(), kParticlePages) << "the records themselves are retired";
    // The clear releases the slot that retirement could not release.
    clearParticles();
    EXPECT_FALSE(emitterSlotUsed(1));
    define(0); // registers the handle again for the next tests
}

TEST_F(ParticleStoreTest, Suspension) {
    EmitterDef& game = define(0, 2, 0, 0, 0.0f, recordRetired);
    EmitterDef& menu = define(1, 2, 0, 0, 0.0f, recordRetired);

    // Resuming without a suspension does nothing.
    emit(game, 2);
    // Clock 5 with two game particles born at 0.
    update(5);
    resumeParticles();
    EXPECT_EQ(particleClock, 5);
    EXPECT_EQ(game.liveCount, 2);
    EXPECT_EQ(pagesInUse(), 1);

    // Saves the game's lists and clock. The scene's particles then go into empty lists.
    suspendParticles();
    EXPECT_TRUE(particlesSuspended);
    EXPECT_EQ(game.pageList->first, nullptr) << "the menu scene starts with empty lists";
    emit(menu, 3);
    // The game definition's live count rises to 3 because it already holds a slot.
    emit(game, 1); // the game's definition emits into its slot for the scene
    update(20);
    suspendParticles(); // a second suspend keeps the first saved state
    update(10);
    // Two pages: the saved game page plus the one page the scene's four particles share.
    EXPECT_EQ(pagesInUse(), 2);

    // The scene's page is dropped without callbacks, and the saved page and clock come back.
    resumeParticles();
    EXPECT_FALSE(particlesSuspended);
    EXPECT_EQ(particleClock, 5) << "the clock as it was";
    EXPECT_TRUE(retired.empty()) << "the scene's particles vanish without callbacks";
    EXPECT_EQ(pagesInUse(), 1);
    // Counts include particles dropped with the scene, so game reads 2 + 1 = 3.
    EXPECT_EQ(menu.liveCount, 3) << "dropped particles keep their live counts";
    EXPECT_EQ(menu.slot, 2);
    EXPECT_EQ(game.liveCount, 3);

    // The menu definition keeps its slot and emits into it again without a new assignment.
    emit(menu);
    EXPECT_EQ(menu.slot, 2);
    EXPECT_EQ(menu.liveCount, 4);

    // The clock goes from 5 to 61, the 61st tick after the game particles' birth at 0, so both
    // class-2 particles retire. The dropped one stays counted.
    update(56);
    EXPECT_EQ(game.liveCount, 1) << "its two game particles retired";
    EXPECT_EQ(retired.size(), 2u);

    // The clear frees every slot but 0 and zeroes the live counts.
    clearParticles();
    EXPECT_EQ(menu.slot, -1);
    EXPECT_EQ(menu.liveCount, 0);
    for (int s = 1; s < kEmitterSlots; ++s) EXPECT_FALSE(emitterSlotUsed(s)) << s;
    EXPECT_TRUE(emitterSlotUsed(0));
    EXPECT_EQ(emitterSlotHolder(0), &defaultEmitter);
    emit(menu);
    EXPECT_EQ(menu.slot, 1) << "slot 0 is never handed out";
    // The new menu particle takes one page.
    EXPECT_EQ(freeParticlePages(), kParticlePages - 1);
}

TEST_F(ParticleStoreTest, FrontEndBusyStopsTheUpdateUnlessTheLoadingScreenRuns) {
    EmitterDef& d = define(0, 0);
    emit(d);
    // While frontEndBusy is set, updates leave the clock and every particle alone.
    frontEndBusy = 1;
    update(20);
    EXPECT_EQ(particleClock, 0);
    EXPECT_EQ(d.liveCount, 1);
    // The loading screen lets updates run despite frontEndBusy. After 13 ticks the class-0
    // particle retires.
    loadingScreenActive.store(1);
    update(13);
    EXPECT_EQ(particleClock, 13);
    EXPECT_EQ(d.liveCount, 0);
}

TEST(ParticleRandom, RandomUnitFloatStepsTheGameSeed) {
    // From seed 1, randomUnitFloat must store the stepped seed and return its top 16 bits over
    // 65536.
    gameSeed = 1;
    const uint32_t next = GameRandom::step(1);
    EXPECT_FLOAT_EQ(randomUnitFloat(), float(next >> 16) / 65536.0f);
    EXPECT_EQ(gameSeed, next);
    // Starting from the largest seed, 1000 draws must each stay within [0, 1). The largest top
    // half, 65535 / 65536, is below 1.
    gameSeed = 0xFFFFFFFFu;
    for (int i = 0; i < 1000; ++i) {
        const float f = randomUnitFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

} // namespace
