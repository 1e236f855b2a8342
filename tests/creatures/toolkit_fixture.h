#pragma once
// Shared set-up for the creature toolkit tests: test creature classes named after the game's
// classes that the shared rules single out, heroes tied to player records, a temporary
// installation for "fx.lmp" (with the effects' cues) and the class lumps, the damage display,
// and the particle store whose looks tell which effect bursts were spawned.
#include "audio/sound_registry.h"
#include "creature_fixture.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "play/live_options.h"
#include "objects/hit.h"
#include "objects/object_motion.h"
#include "props/effect_objects.h"
#include "props/effect_spawner.h"
#include "props/gut_chunk.h"
#include "props/ice_props.h"
#include "props/model_emitters.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "objects/path_search.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A creature of a named class; it logs its state changes, wall hits, bumps and touches.
class NamedCreature : public Creature {
public:
    NamedCreature(const Vec3* p, int16_t heading, const char* name, AssetTable* table = nullptr,
                  ObjectParams params = nullptr, int16_t hp = 10)
        : Creature(p, heading, table, hp, params), name_(name) {
        if (table) bindResources(table);
    }
    const char* className() const override { return name_; }
    void setState(int state) override {
        states.push_back(state);
        Creature::setState(state);
    }
    void hitWall(const Vec3* normal) override {
        ++wallHits;
        lastNormal = *normal;
    }
    void bumped(GameObject** list) override {
        std::vector<GameObject*> seen;
        for (GameObject** o = list; o && *o; ++o) seen.push_back(*o);
        bumps.push_back(seen);
        Creature::bumped(list);
    }
    void touch(GameObject* other) override { touchedBy.push_back(other); }
    void notify(int kind, float r, const Vec3* point, GameObject* self) override {
        notices.push_back(kind);
        (void)r, (void)point, (void)self;
    }
    uint8_t* hitLatch() override { return latched ? latch : nullptr; }

    std::vector<int> states;
    int wallHits = 0;
    Vec3 lastNormal{0, 0, 0};
    std::vector<std::vector<GameObject*>> bumps;
    std::vector<GameObject*> touchedBy;
    std::vector<int> notices;
    bool latched = false;
    uint8_t* latch = nullptr;

private:
    const char* name_;
};

// The draws GameRandom makes from a seed, in order.
struct Draws {
    uint32_t seed;
    uint32_t next() {
        seed = GameRandom::step(seed);
        return GameRandom::value(seed);
    }
};

class ToolkitTest : public CreatureTest {
protected:
    static constexpr int32_t kArenaBytes = 8 << 20;
    void SetUp() override {
        CreatureTest::SetUp();
        static int32_t generation = 5000;
        install = std::make_unique<testsupport::LumpInstall>(kArenaBytes, ++generation);
        endAllEffects();
        damageDisplay = 1;
        particles = std::make_unique<testsupport::ParticleStore>();
        // The effects' cues: a blood burst's cue plays at the burst's point.
        testsupport::LumpBuilder fx;
        testsupport::addFxSoundCues(fx);
        writeLump("fx.lmp", fx);
        std::memset(playerRecords, 0, sizeof playerRecords);
        for (PlayerRecord& r : playerRecords) {
            r.level = r.earnedLevel = 1; // a hero object's construction keeps 10 of 12 points
            r.hitPoints = 10;
            for (ItemRef& e : r.equipment) e = -1;
        }
        resetPathSearches();
    }
    void TearDown() override {
        endAllEffects();
        resetPathSearches();
        CreatureTest::TearDown();
        particles.reset();
        clearSoundRegistry(); // its names lie in the lumps that go with the installation
        install.reset();
        damageDisplay = 0;
    }

    NamedCreature* named(const char* name, const Vec3& at, int16_t hp = 10, int16_t heading = 0,
                         AssetTable* table = nullptr, ObjectParams params = nullptr) {
        return createPooledObject<NamedCreature>(&at, heading, name, table, params, hp);
    }
    // A hero of the player index, tied to its record.
    Player* hero(int index, const Vec3& at) {
        // The construction recomputes the records' maxima from class and level; the tests keep
        // the points they chose.
        float points[2][4];
        for (int i = 0; i < 2; ++i) {
            const PlayerRecord& r = playerRecords[i];
            points[i][0] = r.hitPoints, points[i][1] = r.maxHitPoints;
            points[i][2] = r.mana, points[i][3] = r.maxMana;
        }
        Player* p = createPooledObject<Player>(&at, int16_t(0), index);
        playerRecords[index].player = p;
        for (int i = 0; i < 2; ++i) {
            PlayerRecord& r = playerRecords[i];
            r.hitPoints = points[i][0], r.maxHitPoints = points[i][1];
            r.mana = points[i][2], r.maxMana = points[i][3];
        }
        return p;
    }
    void writeLump(const std::string& name, const testsupport::LumpBuilder& lump) {
        install->writeLump(name, lump);
    }
    // Runs the object task n times, advancing the game clock as the play loop does.
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) {
            runObjects();
            ++gameTick;
        }
    }
    // The "fx.lmp" entries playing in effect slots, with the object each follows.
    std::vector<std::pair<std::string, GameObject*>> playing(const std::vector<std::string>& names) {
        std::vector<std::pair<std::string, GameObject*>> out;
        for (EffectSlot& s : effectSlots) {
            if (s.stack.count == 0) continue;
            for (const std::string& n : names)
                if (requireLumpEntry("fx.lmp", n.c_str()) == s.stack.channels[0].clip)
                    out.emplace_back(n, s.objectLink.get());
        }
        return out;
    }

    // The effect spawner's bursts of a type since the particles were last cleared, read from
    // the live particles of its looks (Flames, which makes fires, is not counted here).
    static int bursts(int type) {
        auto n = [](SpawnerLook l, int per) { return spawnerLook(l).liveCount / per; };
        switch (type) {
        case EffectBlood: return n(SpawnerLook::Blood, 300);
        case EffectBloodLasting: return n(SpawnerLook::BloodLasting, 300);
        case EffectIchor: return n(SpawnerLook::Ichor, 300);
        case EffectDust: return n(SpawnerLook::Dust, 150);
        case EffectGreenSplash: return n(SpawnerLook::Green, 150);
        case EffectBlueSplash: return n(SpawnerLook::Blue, 150);
        case EffectDirtClods: return n(SpawnerLook::Clods, 3);
        case EffectStoneDust: return n(SpawnerLook::StoneDust, 300);
        case EffectIceBurst: return n(SpawnerLook::IceMist, 25);
        case EffectSmokeBurstFlash: return n(SpawnerLook::Flash, 5);
        case EffectSmokeBurst: return n(SpawnerLook::Smoke, 15) - n(SpawnerLook::Flash, 5);
        default: return 0;
        }
    }
    static int allBursts() {
        int total = 0;
        for (int type = 0; type <= EffectSmokeBurst; ++type) total += bursts(type);
        return total;
    }
    // The points where blood bursts (blood, lasting blood, ichor) played their cue.
    std::vector<Vec3> bloodPoints() {
        std::vector<Vec3> out;
        for (EffectSlot& s : effectSlots) {
            if (s.stack.count == 0) continue;
            for (int i = 1; i <= 4; ++i) {
                const std::string cue = "dism_blood_goosh" + std::to_string(i) + ".anm";
                if (requireLumpEntry("fx.lmp", cue.c_str()) == s.stack.channels[0].clip)
                    out.push_back(s.position);
            }
        }
        return out;
    }
    // The damage numbers alive now (each lives 30 updates).
    static std::vector<FlyingText*> texts() { return objectsOf<FlyingText>(); }
    static void clearTexts() {
        for (FlyingText* t : texts()) delete t;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    std::unique_ptr<testsupport::ParticleStore> particles;
};
