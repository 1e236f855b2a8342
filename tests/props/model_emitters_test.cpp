// Effects on a model's points: the burning emitter's budget and bound, the fire body, the
// shock arcs (kept, moved, restarted, and never moving another owner's bolt), the weapon
// enchantments (shock bolt, frost while swinging, fire while recent, none in a level without
// weapon effects) and the disruption dissolve with its carried debt; models without points.
#include "effect_fixture.h"

#include "engine/engine_hooks.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "props/explosion.h"
#include "props/model_emitters.h"
#include "render/emitter_defs.h"
#include "render/trails.h"
#include "render/vif_model.h"

#include <cmath>
#include <cstring>

using namespace testsupport;

namespace {

// The fixture's command log: the models' buffers are made on its device.
rendertest::ModelDrawLog* g_log = nullptr;

// A model as the lump fix-up leaves it; its buffers go back at once (the draws written since
// are dropped unrun, the releases run).
class FixedModel {
  public:
    explicit FixedModel(const VifBuilder& b) : bytes_(b.build()) {
        fixUpModel(bytes_.data(), int32_t(bytes_.size()));
    }
    ~FixedModel() {
        if (g_log) g_log->clear();
        releaseModel(bytes_.data(), int32_t(bytes_.size()));
        if (g_log) g_log->device.run();
    }
    FixedModel(const FixedModel&) = delete;
    FixedModel& operator=(const FixedModel&) = delete;
    const uint8_t* data() const { return bytes_.data(); }
    VifHeader view() const { return modelView(bytes_.data()); }

  private:
    std::vector<uint8_t> bytes_;
};

// Points at (16 x x, 0, 16 x z) in model units with the given sizes.
VifBuilder pointsModel(std::initializer_list<int16_t> sizes) {
    VifBuilder b;
    b.cubePart(-8, 8);
    int16_t i = 0;
    for (int16_t size : sizes) {
        b.point({{int16_t(16 * i), 0, int16_t(160 + 16 * i)}, 0, size});
        ++i;
    }
    return b;
}

const Vec3 kCentre{100, 200, 300};

class ModelEmitterTest : public EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        g_log = drawLog.get();
        requireLump("fx.lmp");
        levelFlags = 0;
        frameCounter = 100;
        resetTrailsAndBolts();
    }
    void TearDown() override {
        levelFlags = 0;
        resetTrailsAndBolts();
        g_log = nullptr;
        EffectTest::TearDown();
    }
    // Fills a look with live particles.
    static void preload(EmitterDef& look, int n) {
        for (int i = 0; i < n; ++i)
            emitParticle(&look, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 0.0f);
    }
    static int activeBolts() {
        int n = 0;
        for (const LightningBolt& b : lightningBolts)
            n += b.active;
        return n;
    }
};

TEST_F(ModelEmitterTest, BurningSpendsItsBudgetByTheLiveFlames) {
    FixedModel model(pointsModel({40, 30, 20, 10}));
    const struct {
        int live;
        float intensity;
        int flames;
    } cases[] = {{0, 1.0f, 113},  {3000, 1.0f, 113}, {3001, 1.0f, 56}, {5000, 1.0f, 56},
                 {5001, 1.0f, 0}, {0, 0.5f, 56},     {3001, 0.5f, 28}, {0, 2.0f, 113},
                 {0, 0.0f, 0},    {0, -1.0f, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.live << " live, intensity " << k.intensity);
        clearParticles();
        preload(burningBodyEmitter, k.live);
        ModelEmitterScratch scratch{};
        emitBurningFromModel(model.data(), nullptr, kCentre, 0, &scratch, k.intensity, 1.0f, 0.0f);
        EXPECT_EQ(burningBodyEmitter.liveCount - k.live, k.flames);
    }
}

TEST_F(ModelEmitterTest, BurningFlamesRiseFromThePointsAndTheOffsetMovesThem) {
    FixedModel model(pointsModel({40, 40}));
    ModelEmitterScratch scratch{};
    const Angle16 heading = 0x4000;
    emitBurningFromModel(model.data(), nullptr, kCentre, heading, &scratch, 1.0f, 1.0f, 50.0f);
    const std::vector<ParticleRecord> flames = liveRecordsOf(burningBodyEmitter);
    ASSERT_EQ(flames.size(), 113u);
    // Where the points are under the heading, moved 50 along it (+y); within the spread of a
    // size-40 point (40 x 256 x 0.0003535: 3.6). A record holds its birth point: born up to
    // 0.4 s (24 ticks) back, up to 31.5 lower and 8 aside at these speeds.
    Vec3 points[2];
    for (int i = 0; i < 2; ++i) {
        modelPointPosition(model.view(), nullptr, kCentre, heading, i, points[i], nullptr, 1.0f);
        points[i].y += 50.0f;
    }
    for (const ParticleRecord& r : flames) {
        bool near = false;
        for (const Vec3& p : points)
            near = near || (std::fabs(r.x - p.x) < 12.0f && std::fabs(r.y - p.y) < 12.0f &&
                            r.z > p.z - 36.0f && r.z < p.z + 3.0f);
        EXPECT_TRUE(near) << r.x << " " << r.y << " " << r.z;
        EXPECT_GT(r.vz, int(15.0f * 256.0f)) << "rising: 21 plus at most 5.3 either way";
    }
    EXPECT_TRUE(scratch.pointIndex == 0 || scratch.pointIndex == 1);
}

TEST_F(ModelEmitterTest, ModelsWithoutUsablePointsEmitNothing) {
    FixedModel zero(pointsModel({0, 0, 0}));
    FixedModel none(pointsModel({}));
    FixedModel noStream(VifBuilder().cubePart(-8, 8));
    const uint8_t unknown[256] = {};
    // All points of size 0: a bounded search, then nothing.
    ModelEmitterScratch scratch{};
    emitBurningFromModel(zero.data(), nullptr, kCentre, 0, &scratch, 1.0f, 1.0f, 0.0f);
    emitFlameBodyFromModel(zero.data(), nullptr, kCentre, 0, &scratch, 1.0f, 1.0f, 0.0f);
    // No points at all: nothing, and no draw modulo zero (UBSan).
    for (const uint8_t* m :
         {none.data(), noStream.data(), unknown, static_cast<const uint8_t*>(nullptr)}) {
        emitBurningFromModel(m, nullptr, kCentre, 0, &scratch, 1.0f, 1.0f, 0.0f);
        emitFlameBodyFromModel(m, nullptr, kCentre, 0, &scratch, 1.0f, 1.0f, 0.0f);
        ModelShockArcs arcs{};
        arcs.arcs[1].bolt = boltRefOf(createLightningBolt(kCentre, kCentre, 16, 2, 1.0f, 1.0f));
        updateModelShockArcs(m, nullptr, kCentre, 0, &arcs, 1.0f, 1.0f, 0.0f);
        for (const ModelShockArc& a : arcs.arcs)
            EXPECT_EQ(a.bolt, BoltRef::None);
        resetTrailsAndBolts();
    }
    EXPECT_EQ(burningBodyEmitter.liveCount, 0);
    EXPECT_EQ(flameBodyEmitter.liveCount, 0);
    EXPECT_EQ(activeBolts(), 0);
}

TEST_F(ModelEmitterTest, TheFireBodyHasNoBudget) {
    FixedModel model(pointsModel({40, 30}));
    preload(flameBodyEmitter, 6000);
    ModelEmitterScratch scratch{};
    emitFlameBodyFromModel(model.data(), nullptr, kCentre, 0, &scratch, 0.75f, 1.0f, 0.0f);
    EXPECT_EQ(flameBodyEmitter.liveCount, 6000 + 84);
    for (const ParticleRecord& r : liveRecordsOf(flameBodyEmitter)) {
        if (r.x == 0 && r.z == 0) continue; // the preloaded ones
        EXPECT_LE(std::abs(int(r.vz)), int(20.3f * 256.0f) + 1) << "no lift";
    }
}

TEST_F(ModelEmitterTest, ShockArcsJumpOrKeepTheirBolts) {
    FixedModel model(pointsModel({10, 10, 10, 10, 10}));
    ModelShockArcs arcs{};
    gameTick = 50;
    updateModelShockArcs(model.data(), nullptr, kCentre, 0, &arcs, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(activeBolts(), 3);
    for (const ModelShockArc& a : arcs.arcs) {
        LightningBolt* b = resolveBoltRef(a.bolt);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->oddTrail->width, 207 / 4);
        EXPECT_EQ(b->depth, 4);
        Vec3 p;
        modelPointPosition(model.view(), nullptr, kCentre, 0, a.first, p, nullptr, 1.0f);
        EXPECT_EQ(b->from.x, p.x);
        EXPECT_EQ(b->from.z, p.z);
    }
    EXPECT_EQ(shockArcEmitter.liveCount, 0) << "new arcs throw no sparks";
    // Over many frames about 69.5 % of the updates keep an arc: each keeps two sparks.
    int kept = 0;
    const int frames = 600;
    for (int i = 0; i < frames; ++i) {
        ++gameTick;
        const int before = shockArcEmitter.liveCount;
        updateModelShockArcs(model.data(), nullptr, kCentre, 0, &arcs, 0.5f, 1.0f, 0.0f);
        kept += (shockArcEmitter.liveCount - before) / 2;
        drawTrailsAndBolts(); // releases the bolts let go
        drawLog->clear();     // the draws are not read: the log's ring never fills
        for (const ModelShockArc& a : arcs.arcs) {
            LightningBolt* b = resolveBoltRef(a.bolt);
            ASSERT_NE(b, nullptr);
            if (b->expiryTick == gameTick + 2) {
                EXPECT_EQ(b->oddTrail->alpha, 47) << "refreshed";
            }
        }
    }
    EXPECT_NEAR(double(kept) / (3.0 * frames), 1.0 - 20000.0 / 65536.0, 0.03);
}

TEST_F(ModelEmitterTest, AShrunkPointCountRestartsAKeptArcAtZero) {
    FixedModel many(pointsModel({10, 10, 10, 10, 10, 10, 10}));
    FixedModel few(pointsModel({10, 12, 14}));
    ModelShockArcs arcs{};
    updateModelShockArcs(many.data(), nullptr, kCentre, 0, &arcs, 1.0f, 1.0f, 0.0f);
    for (ModelShockArc& a : arcs.arcs)
        a.first = 5, a.second = 6;
    // A seed whose next draw keeps the first arc.
    uint32_t seed = 1;
    while (GameRandom::value(GameRandom::step(seed)) <= 19999)
        ++seed;
    gameSeed = seed;
    updateModelShockArcs(few.data(), nullptr, kCentre, 0, &arcs, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(arcs.arcs[0].first, 0);
    EXPECT_EQ(arcs.arcs[0].second, 0);
    LightningBolt* b = resolveBoltRef(arcs.arcs[0].bolt);
    ASSERT_NE(b, nullptr);
    Vec3 p;
    modelPointPosition(few.view(), nullptr, kCentre, 0, 0, p, nullptr, 1.0f);
    EXPECT_EQ(b->from.z, p.z);
    EXPECT_EQ(b->to.z, p.z);
}

TEST_F(ModelEmitterTest, AnArcNeverMovesABoltThatWentToAnotherOwner) {
    // A creature updated once a minute (a slow bucket) keeps its arcs' bolts between its
    // updates; unrefreshed, they expire and the draw releases them; another owner takes
    // the records. Its next keep must not move the other owner's bolts.
    FixedModel model(pointsModel({10, 10, 10, 10}));
    ModelShockArcs slow{}, other{};
    gameTick = 100;
    updateModelShockArcs(model.data(), nullptr, kCentre, 0, &slow, 1.0f, 1.0f, 0.0f);
    gameTick = 160;
    drawTrailsAndBolts();
    ASSERT_EQ(activeBolts(), 0);
    const Vec3 elsewhere{-500, -500, 0};
    updateModelShockArcs(model.data(), nullptr, elsewhere, 0, &other, 1.0f, 1.0f, 0.0f);
    ASSERT_EQ(activeBolts(), 3);
    Vec3 ends[3];
    for (int i = 0; i < 3; ++i)
        ends[i] = resolveBoltRef(other.arcs[i].bolt)->from;
    uint32_t seed = 1;
    for (;; ++seed) { // every slot's keep draw passes
        uint32_t s = seed;
        bool all = true;
        for (int i = 0; i < 3 && all; ++i) {
            s = GameRandom::step(s);
            all = GameRandom::value(s) > 19999;
        }
        if (all) break;
    }
    gameSeed = seed;
    updateModelShockArcs(model.data(), nullptr, kCentre, 0, &slow, 1.0f, 1.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        LightningBolt* b = resolveBoltRef(other.arcs[i].bolt);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->from.x, ends[i].x) << "the other owner's bolt stays where it was";
    }
    EXPECT_EQ(shockArcEmitter.liveCount, 0) << "no keep: the slots count as empty";
}

// ---- The weapon ----

// The weapons are models of "equipmnt.lmp" bound to the equipment rows of their item types,
// through the game's model fix-up: a club whose blade carries points, a dagger without any.
class WeaponEffectTest : public ModelEmitterTest {
  protected:
    enum Weapon { Blade, Plain };
    void SetUp() override {
        ModelEmitterTest::SetUp();
        installModelHooks();
        const char* types[2] = {"club", "dagger"};
        LumpBuilder equipment;
        for (int w = 0; w < 2; ++w) {
            const int type = findItemTypeByName(types[w]);
            ASSERT_GE(type, 0);
            items[w] = ItemInstance{type, 1, {0, 0}, 0};
            const int row = itemModelIndex(items[w]);
            ASSERT_GE(row, 0);
            rows[w] = row;
            VifBuilder model;
            model.cubePart(-2, 2).attachIndex(1);
            if (w == Blade)
                model.point({{0, 160, 0}, 0, 8})
                    .point({{0, 320, 0}, 0, 8})
                    .point({{0, 480, 0}, 0, 8});
            equipment.add(equipmentModelTable[row].model, model.build());
        }
        writeLump("equipmnt.lmp", equipment);
        bindEquipmentModels();
        ASSERT_NE(equipmentModelTable[rows[Blade]].modelData, nullptr);
        std::memset(&state, 0, sizeof state);
    }
    void TearDown() override {
        // The rows point into the lump, which goes with the installation.
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r)
            r->modelData = r->textureData = nullptr;
        ModelEmitterTest::TearDown();
        resetEngineHooks();
    }
    void wield(Weapon w, uint64_t modifiers) {
        weapon = items[w];
        weapon.modifiers = modifiers;
    }
    void frame(float intensity, int swinging, const Vec3& at = kCentre) {
        emitWeaponEnchantEffects(weapon, &state, at, 0, hero.data(), nullptr, intensity, swinging);
        ++frameCounter;
    }

    // The hero: one attachment (index 1) holding the weapon 40 units up, blade along +y.
    FixedModel hero{VifBuilder()
                        .cubePart(-8, 8)
                        .attachment(VifAttachment{})
                        .attachment(VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 40}})};
    ItemInstance items[2]{};
    int rows[2] = {-1, -1};
    ItemInstance weapon{};
    WeaponEffectState state{};
};

TEST_F(WeaponEffectTest, AStillFireWeaponFlamesOnlyWhileItsLastUpdateIsRecent) {
    wield(Blade, ItemMod::Flaming);
    frame(1.0f, 0); // the first update only remembers the matrix (its stamp was long ago)
    EXPECT_EQ(weaponFlameEnchantEmitter.liveCount, 0);
    EXPECT_EQ(state.stamp, 100);
    const struct {
        float intensity;
        int flames;
    } cases[] = {{1.0f, 26}, {0.5f, 13}, {3.0f, 26}, {0.0f, 0}};
    for (const auto& k : cases) {
        clearParticles();
        frame(k.intensity, 0);
        EXPECT_EQ(weaponFlameEnchantEmitter.liveCount, k.flames) << k.intensity;
    }
    // After a pause of 10 frames: nothing on the first frame back, then flames again.
    frameCounter += 9;
    clearParticles();
    frame(1.0f, 0);
    EXPECT_EQ(weaponFlameEnchantEmitter.liveCount, 0);
    frame(1.0f, 0);
    EXPECT_EQ(weaponFlameEnchantEmitter.liveCount, 26);
    // Flames sit on the blade: 40 up, along the hero's turned y axis.
    for (const ParticleRecord& r : liveRecordsOf(weaponFlameEnchantEmitter))
        EXPECT_NEAR(r.z, kCentre.z + 40.0f, 5.0f) << "born up to 2.5 ticks back, rising";
}

TEST_F(WeaponEffectTest, AMovingFireWeaponFlamesMore) {
    wield(Blade, ItemMod::FlameBurst);
    frame(1.0f, 0);
    clearParticles();
    frame(1.0f, 0, Vec3{kCentre.x + 10.0f, kCentre.y, kCentre.z}); // the blade moved 10
    EXPECT_EQ(weaponFlameEnchantEmitter.liveCount, 26 + int(13.13f * 10.0f));
    clearParticles();
    frame(1.0f, 0, Vec3{kCentre.x + 500.0f, kCentre.y, kCentre.z}); // far: at most 30 counts
    EXPECT_EQ(weaponFlameEnchantEmitter.liveCount, 26 + int(13.13f * 30.0f));
}

TEST_F(WeaponEffectTest, AShockWeaponKeepsOneBoltAlongItsBlade) {
    wield(Blade, ItemMod::Shock);
    gameTick = 10;
    frame(1.0f, 0);
    LightningBolt* b = resolveBoltRef(state.bolt);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->oddTrail->width, 107 / 4);
    EXPECT_NEAR(b->from.z, kCentre.z + 40.0f, 0.01f);
    frame(0.5f, 0);
    EXPECT_EQ(resolveBoltRef(state.bolt), b) << "refreshed, not remade";
    EXPECT_EQ(b->oddTrail->alpha, 47);
    EXPECT_EQ(activeBolts(), 1);
    // Without the shock, or with intensity 0, the bolt is let go.
    frame(0.0f, 0);
    EXPECT_EQ(state.bolt, BoltRef::None);
}

TEST_F(WeaponEffectTest, AWeaponModelWithoutPointsHasNoBoltAndNoFlames) {
    wield(Plain, ItemMod::Shock | ItemMod::Flaming);
    state.bolt = boltRefOf(createLightningBolt(kCentre, kCentre, 16, 2, 1.0f, 1.0f));
    frame(1.0f, 0);
    frame(1.0f, 0);
    EXPECT_EQ(state.bolt, BoltRef::None);
    EXPECT_EQ(weaponFlameEnchantEmitter.liveCount, 0);
    EXPECT_EQ(state.stamp, 101) << "the matrix is still kept";
}

TEST_F(WeaponEffectTest, AFrostWeaponTrailsIceOnlyWhileSwinging) {
    wield(Blade, ItemMod::Frost);
    frame(1.0f, 0);
    EXPECT_EQ(weaponFrostEnchantEmitter.liveCount, 0);
    // The first swing: the tip jumps from the state's zero base, counted as 30 at most.
    frame(1.0f, 1);
    EXPECT_EQ(weaponFrostEnchantEmitter.liveCount, int(0.229f * 30.0f));
    EXPECT_NEAR(state.previousBase.z, kCentre.z + 40.0f, 0.01f);
    clearParticles();
    frame(1.0f, 1); // held still
    EXPECT_EQ(weaponFrostEnchantEmitter.liveCount, 0);
    frame(1.0f, 1, Vec3{kCentre.x + 20.0f, kCentre.y, kCentre.z});
    EXPECT_EQ(weaponFrostEnchantEmitter.liveCount, int(0.229f * 20.0f));
}

TEST_F(WeaponEffectTest, ALevelWithoutWeaponEffectsStopsThemAll) {
    wield(Blade, ItemMod::Shock | ItemMod::Frost | ItemMod::Flaming);
    levelFlags = 0x20;
    for (int i = 0; i < 5; ++i)
        frame(1.0f, 1, Vec3{kCentre.x + 7.0f * float(i), kCentre.y, kCentre.z});
    EXPECT_EQ(activeBolts(), 0);
    EXPECT_EQ(weaponFrostEnchantEmitter.liveCount, 0);
    EXPECT_EQ(weaponFlameEnchantEmitter.liveCount, 0);
    EXPECT_EQ(state.stamp, 0);
}

// ---- The disruption dissolve ----

TEST_F(ModelEmitterTest, TheDissolveCarriesALargePointsDebtForward) {
    struct Case {
        const char* name;
        std::initializer_list<int16_t> sizes;
        int motes;
    } cases[] = {
        {"size 0", {0, 0}, 0},
        // 4096^3 pays one mote and leaves a debt of 1.22e10; each 1280^3 pays 2.1e9: the
        // sixth small point is the first to emit again.
        {"debt", {16, 5, 5, 5, 5, 5, 5, 5}, 2},
        {"small points", {5, 5}, 1},
        {"a large point", {17}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clearParticles();
        endAllEffects();
        FixedModel model(pointsModel(k.sizes));
        LoggedObject* victim = make(kCentre);
        spawnDisruptionDissolve(victim, model.data(), nullptr, kCentre, 0, 1.0f, 0.0f);
        EXPECT_EQ(disruptionDissolveEmitter.liveCount, k.motes);
        EXPECT_TRUE(victim->flags & Hidden);
        ASSERT_EQ(playedCount("spel_dsrptn_afteraffct"), 1);
        EXPECT_EQ(played()[0].at.x, kCentre.x);
        delete victim;
    }
}

TEST_F(ModelEmitterTest, DissolveMotesStartAtTheirPointsMovedForward) {
    FixedModel model(pointsModel({40}));
    LoggedObject* victim = make(kCentre);
    spawnDisruptionDissolve(victim, model.data(), nullptr, kCentre, 0x4000, 1.0f, 30.0f);
    Vec3 p;
    modelPointPosition(model.view(), nullptr, kCentre, 0x4000, 0, p, nullptr, 1.0f);
    const std::vector<ParticleRecord> motes = liveRecordsOf(disruptionDissolveEmitter);
    ASSERT_GT(motes.size(), 1u);
    for (const ParticleRecord& r : motes) {
        // Spread 40 x 256 x 0.0003535 = 3.6 around the point moved 30 along +y; an age of up
        // to 0.4 s at a speed of at most 1.57 per 16 ticks takes it 2.4 further.
        EXPECT_NEAR(r.x, p.x, 5.0f);
        EXPECT_NEAR(r.y, p.y + 30.0f, 5.0f);
        EXPECT_LE(std::abs(int(r.vx)), int(1.57f * 256.0f) + 1);
    }
}

TEST_F(ModelEmitterTest, DissolveWithoutPointsOnlyHidesAndSounds) {
    FixedModel none(VifBuilder().cubePart(-8, 8));
    LoggedObject* victim = make(kCentre);
    spawnDisruptionDissolve(victim, none.data(), nullptr, kCentre, 0, 1.0f, 0.0f);
    EXPECT_TRUE(victim->flags & Hidden);
    EXPECT_EQ(playedCount("spel_dsrptn_afteraffct"), 1);
    EXPECT_EQ(disruptionDissolveEmitter.liveCount, 0);
    // No model at all: nothing.
    endAllEffects();
    LoggedObject* other = make(kCentre);
    spawnDisruptionDissolve(other, nullptr, nullptr, kCentre, 0, 1.0f, 0.0f);
    EXPECT_FALSE(other->flags & Hidden);
    EXPECT_TRUE(played().empty());
}

} // namespace
