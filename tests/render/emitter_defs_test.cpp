// The static descriptors: every name once, registered under its own handle, and the derived
// fields of the telling rows and their shared value sets worked out here from the arguments.
#include "port/pointer_handle_map.h"
#include "render/emitter_defs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The complete set of static emitter names; the first test compares it as a set against the
// registered table, so order is free but a missing name or an extra one fails.
const char* const kNames[] = {
    "dodgeBallEmitter", "dragonSmokeEmitter", "dragonFrostEmitter", "dragonProjectileEmitter",
    "lroderoraAuraEmitter", "lroderoraMagicEmitter", "lroderoraTeleportEmitter",
    "antimagicCastEmitter", "antimagicFieldEmitter", "insectPlagueEmitter",
    "insectPlagueSpawnEmitter", "righteousMightEmitter", "eldrithShockEmitter",
    "eldrithMistEmitter", "eldrithMistShortEmitter", "brassGolemSteamEmitter",
    "flameBallSparkEmitter", "flameBallFireEmitter", "poisonGasEmitter", "lizardmanSparkEmitter",
    "lizardmanFireEmitter", "fireTrailFlameEmitter", "fireTrailBlueEmitter", "saveCrystalEmitter",
    "orbAuraEmitter", "orbPulseEmitter", "orbSparkEmitter", "orbMagicEmitter",
    "forceFieldEmitter", "weatherDropEmitter", "weatherSplashEmitter", "weatherFlakeEmitter",
    "waterTankEmitter", "teleporterGlowEmitter", "teleporterSmokeEmitter", "waterStairEmitter",
    "quilletBladeEmitter", "gasSporeRedCloudEmitter", "gasSporeBrownCloudEmitter",
    "gasSporeGreyCloudEmitter", "gasSporeBurstEmitter", "karneSmokeBombEmitter",
    "torchFlameEmitter", "torchGlowEmitter", "torchSparkEmitter", "candleFlameEmitter",
    "candle2FlameEmitter", "lampFlameEmitter", "signalFireSmokeEmitter", "signalFireHazeEmitter",
    "signalFireFlameEmitter", "signalFireGlowEmitter", "signalFireBillowEmitter",
    "signalFireDarkSmokeEmitter", "wispShockEmitter", "wolfBreathEmitter", "zombieMuckEmitter", "orbAfterGlowEmitter", "steamCloudEmitter",
    "steamPuffEmitter", "dummyDamagerEmitter", "burningHandsEmitter", "coneOfColdEmitter",
    "coneOfColdMistEmitter", "fireFlameEmitter", "magicMissileEmitter", "acidArrowDripEmitter",
    "acidArrowEmitter", "explosionFireballEmitter", "explosionFlashEmitter",
    "disruptionDissolveEmitter", "burningBodyEmitter", "flameBodyEmitter", "shockArcEmitter",
    "lightningArcEmitter",
    "weaponFlameEnchantEmitter", "weaponFrostEnchantEmitter", "meteorFireEmitter",
    "meteorEmberEmitter", "iceShatterMistEmitter", "iceShardEmitter", "iceMistEmitter",
    "iceBallEmitter", "heroWaterSplashEmitter", "blockSparkEmitter", "inventoryFlameEmitter",
    "inventoryGlowEmitter", "hitSparkEmitter", "knockbackDustEmitter", "sparksEmitter",
    "arrowFrostEmitter", "arrowFlameEmitter", "arrowShockEmitter", "arrowEmberEmitter",
    "particlePropFlameEmitter", "containerSparkEmitter", "containerEmberEmitter",
    "loadingScreenSparkEmitter", "loadingScreenRiseEmitter", "scriptEmitter0", "scriptEmitter1",
    "scriptEmitter2", "defaultEmitter"};

// Names and record pointers both go into sets, so a duplicate of either leaves the set smaller
// than count; each record must also resolve from its own handle and carry a page list.
TEST(EmitterDefs, EveryNameExistsOnceWithItsOwnRecordAndHandle) {
    int32_t count = 0;
    // Returns the table and writes its length through the pointer; the loop trusts that length.
    const NamedEmitter* all = staticEmitters(&count);
    std::set<std::string> names;
    std::set<const EmitterDef*> records;
    for (int32_t i = 0; i < count; ++i) {
        names.insert(all[i].name);
        records.insert(all[i].def);
        // Turning the stored handle back into a pointer must give this very record, so two records
        // sharing a handle make one of them fail, named by the streamed emitter name.
        EXPECT_EQ(resolveHandle(PointerHandle(all[i].def->handle)), all[i].def) << all[i].name;
        EXPECT_NE(all[i].def->pageList, nullptr) << all[i].name;
    }
    EXPECT_EQ(names.size(), size_t(count));
    EXPECT_EQ(records.size(), size_t(count));
    // Both directions at once: every registered name is expected, and every expected name is
    // registered.
    EXPECT_EQ(std::set<std::string>(std::begin(kNames), std::end(kNames)), names);
    EXPECT_EQ(scriptEmitters[1], &scriptEmitter1);
}

// Expected arguments of one emitter: colours on a 0 to 256 scale per channel (values above 256 and
// below 0 occur), sizes, gravity, an index into kLifetimeTicks, and the mode and group that with
// it choose the page list.
struct Row {
    const char* name;
    const EmitterDef* def;
    int32_t start[4], end[4];
    float startSize, endSize, gravity;
    int32_t lifetimeClass, mode, group;
};

void expectRow(const Row& r) {
    SCOPED_TRACE(r.name);
    // Lifetime in ticks, as a float, divides every per-tick rate below.
    const float lifetime = float(kLifetimeTicks[r.lifetimeClass]);
    const EmitterDef& d = *r.def;
    // Page lists are laid out group, then mode, then lifetime class, four of each;
    // signalFireBillowEmitter (group 2, mode 0, class 2) gives (2*4+0)*4+2 = 34.
    EXPECT_EQ(d.pageList, &particlePageLists[(r.group * 4 + r.mode) * 4 + r.lifetimeClass]);
    EXPECT_FLOAT_EQ(d.gravity, r.gravity * 100000.0f);
    EXPECT_FLOAT_EQ(d.startSize, r.startSize * 200.0f);
    // Mode 2 stores twice the start size whatever the end size; any other mode stores the size
    // change scaled by 200, then by 4096, spread over the lifetime, so FIRE gives
    // (5-30)*200*4096/lifetime, a shrinking rate.
    const float sizeRate = r.mode == 2 ? r.startSize * 2.0f
                                       : (r.endSize - r.startSize) * 200.0f * 4096.0f / lifetime;
    EXPECT_FLOAT_EQ(d.sizeRate, sizeRate);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(d.startColour[c], float(r.start[c]) / 256.0f) << c;
        // Same 4096 per-tick scaling as the size rate; a negative end, such as
        // lizardmanFireEmitter's -77 red, simply makes the rate steeper.
        EXPECT_FLOAT_EQ(d.colourRate[c], float(r.end[c] - r.start[c]) / 256.0f * 4096.0f / lifetime)
            << c;
    }
    // No static descriptor has a callback set.
    EXPECT_EQ(d.callback, nullptr);
}

// The shared value sets.
#define SHOCK(n) {#n, &n, {333, 358, 287, 128}, {122, 106, 349, 0}, 5.94f, 8.57f, -9.32f, 1, 2, 0}
#define FIRE(n) {#n, &n, {238, 210, 100, 180}, {105, 63, 4, 0}, 30, 5, 0.95f, 2, 1, 0}
#define GLOW(n) {#n, &n, {5, 128, 128, 402}, {128, 128, 128, -68}, 38, 34, 0, 2, 3, 0}

TEST(EmitterDefs, TellingRowsAndSharedSetsDeriveTheirFields) {
    const Row rows[] = {
        {"defaultEmitter", &defaultEmitter, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 2, 0, 0},
        SHOCK(shockArcEmitter),
        SHOCK(eldrithShockEmitter),
        SHOCK(wispShockEmitter),
        {"hitSparkEmitter", &hitSparkEmitter, {255, 255, 255, 255}, {0, 0, 0, 0}, 26, 10, -15, 2, 1, 0},
        {"flameBallSparkEmitter", &flameBallSparkEmitter, {255, 255, 255, 255}, {0, 0, 0, 0}, 26, 10, -15, 2, 1, 0},
        {"sparksEmitter", &sparksEmitter, {255, 255, 255, 255}, {0, 0, 0, 0}, 26, 10, -2.8f, 2, 1, 0},
        FIRE(torchFlameEmitter),
        FIRE(fireFlameEmitter),
        FIRE(particlePropFlameEmitter),
        FIRE(inventoryFlameEmitter),
        GLOW(torchGlowEmitter),
        GLOW(inventoryGlowEmitter),
        {"torchSparkEmitter", &torchSparkEmitter, {402, 295, 391, 485}, {126, 58, 27, 0}, 2.4f, 28.15f, -14.5f, 1, 2, 0},
        {"signalFireFlameEmitter", &signalFireFlameEmitter, {128, 128, 128, 128}, {30, 30, 30, 0}, 40, 152, 46, 0, 1, 0},
        {"signalFireBillowEmitter", &signalFireBillowEmitter, {10, 10, 0, 85}, {60, 60, 60, 32}, 5, 200, 6, 2, 0, 2},
        {"blockSparkEmitter", &blockSparkEmitter, {200, 200, 150, 300}, {200, 175, 100, 0}, 2, 5, -20, 1, 2, 2},
        {"coneOfColdEmitter", &coneOfColdEmitter, {100, 210, 238, 90}, {4, 63, 105, 0}, 11.62f, 51.75f, 0, 1, 1, 4},
        {"explosionFireballEmitter", &explosionFireballEmitter, {261, 290, 64, 257}, {267, 20, 25, 0}, 66, 140, 0, 1, 1, 2},
        {"gasSporeRedCloudEmitter", &gasSporeRedCloudEmitter, {127, 60, 60, 34}, {92, 50, 54, 0}, 20.68f, 60.55f, -2.03f, 2, 0, 2},
        {"insectPlagueEmitter", &insectPlagueEmitter, {1, 1, 1, 208}, {1, 1, 1, 205}, 2, 2.1f, 0.001f, 1, 0, 1},
        {"meteorFireEmitter", &meteorFireEmitter, {238, 210, 100, 180}, {105, 63, 4, -100}, 45, -2.5f, 0.95f, 1, 1, 0},
        {"lizardmanFireEmitter", &lizardmanFireEmitter, {100, 44, 0, 23}, {-77, -54, 0, 0}, 26, 21, -3.88f, 2, 0, 5},
        {"karneSmokeBombEmitter", &karneSmokeBombEmitter, {1, 1, 1, 200}, {1, 1, 1, 20}, 15.5f, 100.2f, 5.65f, 2, 0, 6},
        {"scriptEmitter0", &scriptEmitter0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 2},
        // The burst the Beholder's DodgeBall emits.
        {"dodgeBallEmitter", &dodgeBallEmitter, {136, 78, 92, 186}, {126, 58, 27, 0}, 43.5f, 28.1f, 0, 1, 1, 0},
    };
    // Each row runs under its own trace, so a failure names the emitter.
    for (const Row& r : rows) expectRow(r);
}

TEST(EmitterDefs, ANegativeEndSizeShrinksThroughZeroBeforeTheEnd) {
    // meteorFireEmitter: 45 to -2.5 over 30 ticks.
    const EmitterDef& d = meteorFireEmitter;
    // Undoing the 4096 scale: ticks = -start / (rate / 4096). With start 45*200 and rate
    // (-2.5-45)*200*4096/L this is 45/47.5*L, which the check below puts at about 28.42 only when
    // L is 30.
    const float ticksToZero = -d.startSize / d.sizeRate * 4096.0f;
    EXPECT_GT(ticksToZero, 0.0f);
    EXPECT_LT(ticksToZero, 30.0f);
    EXPECT_NEAR(ticksToZero, 45.0f / 47.5f * 30.0f, 1e-3f);
}

} // namespace
