#pragma once
// The creature class tests' fixture: the class lumps written from their asset tables, a flat
// fake world, strikes recorded through the resolveHit seam, stepping helpers and the name of
// a creature's top clip.
#include "toolkit_fixture.h"

#include "audio/anim_sounds.h"
#include "creatures/ambient_rat.h"
#include "creatures/bugbear.h"
#include "creatures/bulette.h"
#include "creatures/cat.h"
#include "creatures/displacer_beast.h"
#include "creatures/gel_cube.h"
#include "creatures/giant_rat.h"
#include "creatures/creature_pattern.h"
#include "creatures/gnoll.h"
#include "creatures/minotaur.h"
#include "creatures/ogre.h"
#include "creatures/skeleton.h"
#include "creatures/slime.h"
#include "creatures/yeti.h"
#include "creatures/spider.h"
#include "creatures/umberhulk.h"
#include "engine/engine_hooks.h"
#include "objects/object_factory.h"
#include "objects/object_tasks.h"
#include "play/boss_meter.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "script/conversation.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/fake_world.h"
#include "render/vif_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

struct StrikeCall {
    GameObject* target;
    int minDamage, maxDamage, attack;
    uint32_t kind;
    GameObject* attacker;
};
inline std::vector<StrikeCall> strikes;

inline int recordStrike(GameObject* target, GameObject* attacker, int minDamage, int maxDamage,
                        int attack, int, uint32_t, uint32_t kind) {
    strikes.push_back({target, minDamage, maxDamage, attack, kind, attacker});
    return 0;
}

// Optional parts hidden by default, variant bit i shows part i + 1.
inline constexpr uint64_t kBaseOnly = ~uint64_t(1);

class CreatureClassTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        installModelHooks();
        installAnimationClipHooks();
        world = std::make_unique<FakeWorld>();
        world->addFloor(0);
        strikes.clear();
        clearBossMeter();
        resetConversation();
        setResolveHitHook(recordStrike);
        viewFocusPoint = v3(0, 0, 0);
        initFloorSprites();
        desc.hiddenMask = kBaseOnly;
        // Long enough for their markers (the bugbear's death clips at 3.79 s and 1.5 s).
        desc.clipLengths = {{"death.anm", 240}, {"death2.anm", 120}, {"atack2.anm", 120},
                            {"throw.anm", 180},  {"yeti_throw.anm", 90}};
        writeClassLumps();
    }
    void TearDown() override {
        setResolveHitHook(nullptr);
        ToolkitTest::TearDown();
        world.reset();
        resetEngineHooks();
    }
    void writeClassLumps() {
        writeLump("bugbear.lmp", creatureLump(BugBear::classAssets(), desc));
        writeLump("gnoll.lmp", creatureLump(Gnoll::classAssets(), desc));
        writeLump("uhulk.lmp", creatureLump(Umberhulk::classAssets(), desc));
        writeLump("minotaur.lmp", creatureLump(Minotaur::classAssets(), desc));
        writeLump("spider.lmp", creatureLump(Spider::classAssets(), desc));
        CreatureLumpDesc ogre = desc;
        ogre.attachments = {VifAttachment{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 50}}};  // its hand
        writeLump("ogre.lmp", creatureLump(Ogre::classAssets(), ogre));
        writeLump("yeti.lmp", creatureLump(Yeti::classAssets(), desc));
        writeLump("skeleton.lmp", creatureLump(Skeleton::classAssets(), skeletonDesc()));
        writeLump("ratsmall.lmp", creatureLump(AmbientRat::classAssets(), desc));
        writeLump("ratgiant.lmp", creatureLump(GiantRat::classAssets(), desc));
        writeLump("slime.lmp", creatureLump(Slime::classAssets(), desc));
        writeLump("cube.lmp", creatureLump(GelCube::classAssets(), desc));
        writeLump("cat.lmp", creatureLump(Cat::classAssets(), desc));
        writeLump("bulette.lmp", creatureLump(Bulette::classAssets(), desc));
        CreatureLumpDesc beast = desc;
        AnmCueDesc cue;
        cue.length = 30;
        beast.extra["phase_in.anm"] = buildAnmCue(cue);
        beast.extra["phase_out.anm"] = buildAnmCue(cue);
        writeLump("dbeast.lmp", creatureLump(DisplacerBeast::classAssets(), beast));
    }
    template <class T>
    T* make(const char* name, const Vec3& at, ObjectParams params = nullptr, int16_t heading = 0) {
        return static_cast<T*>(createObjectByClass(name, at, heading, params));
    }
    // Runs the creature's update n times, the game clock advancing as in play.
    void step(Creature* c, int n = 1) {
        for (int i = 0; i < n; ++i) {
            c->update();
            ++gameTick;
        }
    }
    // Steps until the predicate holds (at most n frames); gives whether it did.
    template <class F>
    bool stepUntil(Creature* c, F done, int n = 600) {
        for (int i = 0; i < n; ++i) {
            if (done()) return true;
            step(c);
        }
        return done();
    }
    const uint8_t* entry(const char* lump, const char* name) { return requireLumpEntry(lump, name); }
    static bool inSlowBucket(const GameObject* o, int* bucket = nullptr) {
        for (int i = 0; i < kSlowBuckets; ++i)
            for (GameObject* x : listObjects(slowBuckets[i]))
                if (x == o) {
                    if (bucket) *bucket = i;
                    return true;
                }
        return false;
    }
    const char* topClipName(Creature* c) {
        if (c->anim.count == 0) return "";
        const uint8_t* clip = c->anim.channels[c->anim.count - 1].clip;
        for (const AssetTableRow* row = c->assets + 1; row->name; ++row)
            if (row->data == clip) return row->name;
        return "?";
    }

    // The skeleton's lump: 28 parts for its bone groups, its rise and death cues.
    CreatureLumpDesc skeletonDesc() const {
        CreatureLumpDesc d = desc;
        d.partCount = 28;
        d.hiddenMask = 0;
        d.variants.clear();
        AnmCueDesc cue;
        cue.length = 30;
        d.extra["spel_brrow_out_skel1.anm"] = buildAnmCue(cue);
        d.extra["skeleton_death.anm"] = buildAnmCue(cue);
        d.clipLengths["skeleton_sw_rise.anm"] = 90;
        return d;
    }
    // The loot lying about: each gold pile by amount and point, each thrown item by type,
    // count, modifiers and point; sorted. With `take`, the loot is deleted as well.
    static std::vector<std::string> lootLying(bool take = false) {
        struct Found {
            std::vector<std::string> lines;
            std::vector<GameObject*> objects;
        } found;
        forEachObject([](GameObject* o, void* c) {
            auto* f = static_cast<Found*>(c);
            char line[160];
            if (auto* g = dynamic_cast<Gold*>(o)) {
                std::snprintf(line, sizeof line, "gold %d at %.3f %.3f %.3f", int(g->amount), double(o->position.x),
                              double(o->position.y), double(o->position.z));
            } else if (auto* p = dynamic_cast<PhProp*>(o); p && p->hasItem) {
                std::snprintf(line, sizeof line, "item %d x%d %016llx at %.3f %.3f %.3f", int(p->item.type),
                              int(p->item.count), static_cast<unsigned long long>(p->item.modifiers),
                              double(o->position.x), double(o->position.y), double(o->position.z));
            } else {
                return;
            }
            f->lines.push_back(line);
            f->objects.push_back(o);
        }, &found);
        if (take)
            for (GameObject* o : found.objects) delete o;
        std::sort(found.lines.begin(), found.lines.end());
        return found.lines;
    }
    // The kinds of every floor decal in the store.
    static std::vector<int> decalKinds() {
        std::vector<int> out;
        for (const FloorSpriteBlock* b : floorSprites.cells)
            for (; b; b = nullptr)
                for (int32_t i = 0; i < b->count; ++i) out.push_back(b->entries[i].kind);
        return out;
    }
    // The size of every floor decal in the store (its corner vector is 4 x its size long).
    static std::vector<float> decalSizes() {
        std::vector<float> out;
        for (const FloorSpriteBlock* b : floorSprites.cells)
            for (; b; b = nullptr)
                for (int32_t i = 0; i < b->count; ++i)
                    out.push_back(std::hypot(float(b->entries[i].cornerA), float(b->entries[i].cornerB)) / 4.0f);
        return out;
    }

    std::unique_ptr<FakeWorld> world;
    CreatureLumpDesc desc;
};
