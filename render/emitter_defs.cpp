/*
 * Builds every static particle descriptor from one row list. The same KRUX_EMITTER_ROWS X-macro is
 * expanded twice: first into zeroed EmitterDef globals, then into a table of constant rows that
 * keeps each row's values next to its name and address. A dynamic initialiser walks that table
 * once, copies each name/address pair into namedEmitters and hands the row's numbers to
 * setEmitterDef. staticEmitters then exposes namedEmitters in row order. Adding an effect takes
 * one row here plus its extern in emitter_defs.h; the definition, the table entry and the named
 * slot all follow from the row.
 */
#include "render/emitter_defs.h"

#include <iterator>

// One row per descriptor: start colour (r, g, b, a), end colour, start size, end size,
// gravity, lifetime class, mode, texture group. Colours are whole numbers with 256 = 1.0;
// values outside 0-255 brighten or darken on purpose.
#define KRUX_EMITTER_ROWS(X)                                                                  \
    X(defaultEmitter, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0)                               \
    X(scriptEmitter0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2)                               \
    X(scriptEmitter1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2)                               \
    X(scriptEmitter2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2)                               \
    X(dodgeBallEmitter, 136, 78, 92, 186, 126, 58, 27, 0, 43.5f, 28.1f, 0, 1, 1, 0)           \
    X(dragonSmokeEmitter, 128, 128, 128, 7, 51, 51, 51, 0, 75.17f, 100.714f, 6.071f, 1, 1, 6) \
    X(dragonFrostEmitter, 100, 210, 238, 90, 4, 63, 105, 0, 11, 50, 0, 1, 1, 4)               \
    X(dragonProjectileEmitter, 100, 210, 238, 40, 4, 63, 105, 0, 50, 100, 0, 1, 1, 4)         \
    X(lroderoraAuraEmitter, 32, 53, 8, 39, 13, 36, 75, 51, 16, 14, 0.5f, 2, 1, 7)             \
    X(lroderoraMagicEmitter, 125, 125, 197, 154, 81, 80, 219, 0, 20.449f, 16.666f, -5.89f, 3, \
      1, 9)                                                                                   \
    X(lroderoraTeleportEmitter, 125, 36, 215, 160, 106, 45, 174, 48, 100, 8, 0, 2, 1, 9)      \
    X(antimagicCastEmitter, 220, 153, 254, 250, 251, 43, 216, 200, 17.17f, 5.714f, -80.61f,   \
      1, 2, 9)                                                                                \
    X(antimagicFieldEmitter, 12, 93, 84, 220, 41, 53, 226, 55, 17.17f, 5.714f, 80.61f, 1, 2,  \
      9)                                                                                      \
    X(insectPlagueEmitter, 1, 1, 1, 208, 1, 1, 1, 205, 2, 2.1f, 0.001f, 1, 0, 1)              \
    X(insectPlagueSpawnEmitter, 1, 1, 1, 0, 1, 1, 1, 205, 5, 2.1f, 0.001f, 0, 0, 1)           \
    X(righteousMightEmitter, 1, 105, 1, 0, 200, 25, 25, 200, 3, 27.1f, 0.001f, 0, 2, 1)       \
    X(eldrithShockEmitter, 333, 358, 287, 128, 122, 106, 349, 0, 5.94f, 8.57f, -9.32f, 1, 2,  \
      0)                                                                                      \
    X(eldrithMistEmitter, 90, 110, 140, 60, 40, 50, 80, 0, 40, 120, 3, 2, 0, 2)               \
    X(eldrithMistShortEmitter, 90, 110, 140, 60, 40, 50, 80, 0, 30, 80, 3, 1, 0, 2)           \
    X(brassGolemSteamEmitter, 20, 40, 20, 60, 20, 40, 20, 10, 10, 100, 0, 1, 0, 4)            \
    X(flameBallSparkEmitter, 255, 255, 255, 255, 0, 0, 0, 0, 26, 10, -15, 2, 1, 0)            \
    X(flameBallFireEmitter, 238, 150, 60, 160, 105, 40, 4, 0, 34, 12, 0.9f, 1, 1, 0)          \
    X(poisonGasEmitter, 60, 110, 40, 50, 40, 80, 30, 0, 20, 70, 1.5f, 2, 0, 2)                \
    X(lizardmanSparkEmitter, 255, 255, 255, 255, 0, 0, 0, 0, 8, 3, -5, 1, 1, 0)               \
    X(lizardmanFireEmitter, 100, 44, 0, 23, -77, -54, 0, 0, 26, 21, -3.88f, 2, 0, 5)          \
    X(fireTrailFlameEmitter, 231, 87, 100, 88, 264, 63, 4, 0, 30.4f, 4.96f, 0.93f, 2, 1, 0)   \
    X(fireTrailBlueEmitter, 42, 87, 100, 88, -11, 171, 328, 0, 30.4f, 4.96f, 0.93f, 2, 1, 0)  \
    X(saveCrystalEmitter, 79, 75, 125, 489, 64, 62, 105, 0, 8.8f, 9.0f, 10.96f, 1, 1, 9)      \
    X(orbAuraEmitter, 110, 107, 154, 59, 111, 58, 161, 119, 0, 12.733f, 0, 1, 1, 9)           \
    X(orbPulseEmitter, 110, 107, 154, 59, 111, 58, 161, 0, 26.648f, 29.793f, 0, 3, 1, 9)      \
    X(orbSparkEmitter, 110, 107, 154, 358, 111, 58, 161, 0, 7.038f, 9.873f, 0, 1, 1, 9)       \
    X(orbMagicEmitter, 125, 125, 197, 154, 81, 80, 219, 0, 20.449f, 16.666f, -5.89f, 3, 1, 9) \
    X(forceFieldEmitter, 100, 110, 177, 113, 23, 25, 85, 0, 9.73f, 20.858f, 2.19f, 2, 1, 9)   \
    X(weatherDropEmitter, 20, 20, 40, 0, 20, 20, 40, 175, 4.838f, 0, 0, 1, 2, 4)              \
    X(weatherSplashEmitter, 50, 50, 100, 100, 170, 200, 250, 0, 1, 10, 0, 1, 1, 7)            \
    X(weatherFlakeEmitter, 200, 200, 200, 0, 200, 200, 200, 80, 5, 1.6f, 0, 2, 1, 6)          \
    X(waterTankEmitter, 130, 130, 130, 0, 100, 100, 100, 205, 0.05f, 3, 1, 3, 1, 4)           \
    X(teleporterGlowEmitter, 72, 51, 6, 25, 43, 36, 32, 5, 3.17f, 72.714f, 0, 3, 0, 6)        \
    X(teleporterSmokeEmitter, 118, 128, 209, 80, 93, 90, 78, 0, 6.1219f, 12.0f, 0, 2, 2, 6)   \
    X(waterStairEmitter, 70, 83, 139, 59, 31, 43, 31, 55, 6.6f, 8.2f, -5.8f, 3, 1, 2)         \
    X(quilletBladeEmitter, 114, 127, 139, 75, 31, 43, 66, 0, 6.1f, 8, 10.3f, 1, 1, 6)          \
    X(gasSporeRedCloudEmitter, 127, 60, 60, 34, 92, 50, 54, 0, 20.68f, 60.55f, -2.03f, 2, 0,  \
      2)                                                                                      \
    X(gasSporeBrownCloudEmitter, 92, 89, 64, 34, 92, 85, 64, 0, 20.68f, 60.55f, -2.03f, 1, 0, \
      2)                                                                                      \
    X(gasSporeGreyCloudEmitter, 105, 74, 62, 34, 92, 67, 59, 0, 20.68f, 60.55f, -2.03f, 1, 0, \
      2)                                                                                      \
    X(gasSporeBurstEmitter, 100, 30, 30, 204, 60, 16, 16, 30, 4.5f, 1.2f, -9.0f, 3, 0, 6)     \
    X(karneSmokeBombEmitter, 1, 1, 1, 200, 1, 1, 1, 20, 15.5f, 100.2f, 5.65f, 2, 0, 6)        \
    X(torchFlameEmitter, 238, 210, 100, 180, 105, 63, 4, 0, 30, 5, 0.95f, 2, 1, 0)            \
    X(torchGlowEmitter, 5, 128, 128, 402, 128, 128, 128, -68, 38, 34, 0, 2, 3, 0)             \
    X(torchSparkEmitter, 402, 295, 391, 485, 126, 58, 27, 0, 2.4f, 28.15f, -14.5f, 1, 2, 0)   \
    X(candleFlameEmitter, 128, 96, 26, 152, 119, 55, 1, 47, 2.6f, 0.47f, 0.14f, 1, 1, 4)      \
    X(candle2FlameEmitter, 128, 96, 26, 152, 119, 55, 1, 47, 3.6f, 0.47f, 0.14f, 1, 1, 4)     \
    X(lampFlameEmitter, 164, 120, 10, 790, 154, 55, 47, 0, 25.598f, 0.172f, 0, 2, 1, 9)       \
    X(signalFireSmokeEmitter, 50, 50, 50, 100, 90, 90, 90, 0, 8, 82, 1.5f, 2, 0, 2)           \
    X(signalFireHazeEmitter, 100, 100, 100, 100, 40, 40, 40, 0, 50, 75, 2.5f, 0, 0, 6)        \
    X(signalFireFlameEmitter, 128, 128, 128, 128, 30, 30, 30, 0, 40, 152, 46, 0, 1, 0)        \
    X(signalFireGlowEmitter, 62, 96, 60, 93, 31, 47, 41, 55, 18, 92, 2, 0, 3, 2)              \
    X(signalFireBillowEmitter, 10, 10, 0, 85, 60, 60, 60, 32, 5, 200, 6, 2, 0, 2)             \
    X(signalFireDarkSmokeEmitter, 30, 30, 30, 85, 0, 0, 0, 128, 5, 115, 7, 2, 0, 6)           \
    X(wispShockEmitter, 333, 358, 287, 128, 122, 106, 349, 0, 5.94f, 8.57f, -9.32f, 1, 2, 0)  \
    X(wolfBreathEmitter, 100, 135, 255, 1, 100, 100, 100, 50, 5, 100, 0, 1, 1, 2)             \
    X(zombieMuckEmitter, 80, 70, 5, 204, 60, 40, 5, 0, 10.5f, 1.2f, -4.65f, 3, 0, 6)          \
    X(orbAfterGlowEmitter, 100, 110, 177, 113, 23, 25, 85, 0, 9.73f, 20.858f, 2.19f, 2, 1, 9) \
    X(steamCloudEmitter, 128, 128, 128, 31, 51, 51, 51, 19, 35.17f, 72.714f, 0.471f, 2, 0, 4) \
    X(steamPuffEmitter, 128, 128, 128, 64, 51, 51, 51, 31, 32.82f, 47.417f, 2.06f, 2, 0, 2)   \
    X(dummyDamagerEmitter, 100, 210, 238, 90, 4, 63, 105, 0, 5.62f, 5.75f, -2, 1, 1, 4)       \
    X(burningHandsEmitter, 238, 210, 100, 90, 105, 63, 4, 0, 11.62f, 51.75f, 0, 1, 1, 4)      \
    X(coneOfColdEmitter, 100, 210, 238, 90, 4, 63, 105, 0, 11.62f, 51.75f, 0, 1, 1, 4)        \
    X(coneOfColdMistEmitter, 100, 210, 238, 90, 4, 63, 105, 0, 5.62f, 5.75f, -2, 3, 1, 4)     \
    X(fireFlameEmitter, 238, 210, 100, 180, 105, 63, 4, 0, 30, 5, 0.95f, 2, 1, 0)             \
    X(magicMissileEmitter, 86, 126, 250, 255, 0, 0, 0, 0, 40, 10, -15, 2, 1, 9)               \
    X(acidArrowDripEmitter, 39, 108, 40, 53, 39, 108, 40, 0, 40, 30, -5.49f, 3, 1, 2)         \
    X(acidArrowEmitter, 39, 108, 40, 53, 39, 108, 40, 0, 13, 5, 0, 2, 1, 2)                   \
    X(explosionFireballEmitter, 261, 290, 64, 257, 267, 20, 25, 0, 66, 140, 0, 1, 1, 2)       \
    X(explosionFlashEmitter, 248, 283, -21, 128, 251, 144, 11, 32, 58, 37, 0, 1, 1, 6)        \
    X(disruptionDissolveEmitter, 261, 290, 64, 257, 267, 20, 25, 0, 9.6f, 8.6f, 0, 2, 1, 8)   \
    X(burningBodyEmitter, 100, 72, 40, 41, 145, 89, 25, 0, 24.5f, 8.75f, 0, 1, 1, 4)          \
    X(flameBodyEmitter, 220, 62, 30, 41, 250, 79, 15, 0, 30.5f, 24.75f, 0, 1, 1, 4)           \
    X(lightningArcEmitter, 333, 358, 287, 128, 122, 106, 349, 0, 5.94f, 8.57f, -9.32f, 1, 2, 0) \
    X(shockArcEmitter, 333, 358, 287, 128, 122, 106, 349, 0, 5.94f, 8.57f, -9.32f, 1, 2, 0)   \
    X(weaponFlameEnchantEmitter, 231, 87, 100, 29, 264, 63, 4, 0, 21.09f, 19.35f, 1.19f, 0,   \
      1, 0)                                                                                   \
    X(weaponFrostEnchantEmitter, 201, 209, 235, 81, 198, 199, 244, 0, 3.879f, 3.643f,         \
      -5.539f, 3, 0, 5)                                                                       \
    X(meteorFireEmitter, 238, 210, 100, 180, 105, 63, 4, -100, 45, -2.5f, 0.95f, 1, 1, 0)     \
    X(meteorEmberEmitter, 100, 44, 0, 23, -77, -54, 0, 0, 39, 45, 0, 1, 0, 5)                 \
    X(iceShatterMistEmitter, 68, 136, 144, 40, 137, 160, 158, 0, 20, 250, 2.0f, 2, 0, 6)      \
    X(iceShardEmitter, 111, 151, 154, 40, 60, 120, 127, 40, 10, 10, -5.0f, 2, 0, 6)           \
    X(iceMistEmitter, 68, 136, 144, 40, 137, 160, 158, 0, 150, 300, 4.5f, 2, 0, 6)            \
    X(iceBallEmitter, 100, 210, 238, 90, 4, 63, 105, 0, 16, 40, 0, 1, 1, 4)                   \
    X(heroWaterSplashEmitter, 120, 140, 170, 90, 90, 110, 140, 0, 6, 14, -9, 1, 0, 2)         \
    X(blockSparkEmitter, 200, 200, 150, 300, 200, 175, 100, 0, 2, 5, -20, 1, 2, 2)            \
    X(inventoryFlameEmitter, 238, 210, 100, 180, 105, 63, 4, 0, 30, 5, 0.95f, 2, 1, 0)        \
    X(inventoryGlowEmitter, 5, 128, 128, 402, 128, 128, 128, -68, 38, 34, 0, 2, 3, 0)         \
    X(hitSparkEmitter, 255, 255, 255, 255, 0, 0, 0, 0, 26, 10, -15, 2, 1, 0)                  \
    X(knockbackDustEmitter, 92, 89, 64, 40, 92, 85, 64, 0, 20, 40, -2, 1, 0, 2)               \
    X(sparksEmitter, 255, 255, 255, 255, 0, 0, 0, 0, 26, 10, -2.8f, 2, 1, 0)                  \
    X(arrowFrostEmitter, 100, 180, 255, 120, 40, 80, 200, 0, 12, 30, 0, 1, 1, 4)              \
    X(arrowFlameEmitter, 238, 160, 60, 160, 105, 40, 4, 0, 20, 6, 0.6f, 1, 1, 0)              \
    X(arrowShockEmitter, 333, 358, 287, 128, 122, 106, 349, 0, 5.94f, 8.57f, -9.32f, 1, 2, 0) \
    X(arrowEmberEmitter, 100, 44, 0, 23, -77, -54, 0, 0, 26, 30, 0, 2, 0, 5)                  \
    X(particlePropFlameEmitter, 238, 210, 100, 180, 105, 63, 4, 0, 30, 5, 0.95f, 2, 1, 0)     \
    X(containerSparkEmitter, 255, 220, 150, 255, 120, 40, 0, 0, 6, 2, -12, 1, 1, 0)           \
    X(containerEmberEmitter, 200, 120, 40, 200, 80, 20, 0, 0, 10, 4, -4, 2, 1, 0)             \
    X(loadingScreenSparkEmitter, 255, 200, 120, 255, 160, 40, 0, 0, 6, 2, -3, 1, 1, 0)        \
    X(loadingScreenRiseEmitter, 120, 160, 255, 160, 40, 60, 200, 0, 10, 24, 4, 2, 1, 9)

// Expands each row to a zero definition and drops its values, which reach the descriptor only
// through kEmitterRows and setEmitterDef below. A descriptor read before that initialiser runs is
// therefore all zero. Because these definitions come above kEmittersSet in this file, their
// initialisation comes first in its order.
#define KRUX_DEFINE_EMITTER(name, ...) EmitterDef name = {};
KRUX_EMITTER_ROWS(KRUX_DEFINE_EMITTER)
#undef KRUX_DEFINE_EMITTER

EmitterDef* const scriptEmitters[3] = {&scriptEmitter0, &scriptEmitter1, &scriptEmitter2};

namespace {

// One row as data, in the macro's parameter order. The colour channels are signed 32-bit, so
// values such as -77 or 790 in the rows are kept as written, while the sizes and gravity become
// float.
struct EmitterRow {
    NamedEmitter named;
    int32_t start[4], end[4];
    float startSize, endSize, gravity;
    int32_t lifetimeClass, mode, textureGroup;
};

// Turns a row into an aggregate initialiser: #name gives the descriptor's name as text and &name
// its address, so the string always matches the variable. Integers written in the size and gravity
// columns, such as the 50 and 100 of dragonProjectileEmitter, are converted with float(). The
// trailing comma lets the expanded rows sit one after another inside the braces. For example,
// dodgeBallEmitter becomes start {136, 78, 92, 186}, end {126, 58, 27, 0}, sizes 43.5 and 28.1,
// gravity 0, lifetime class 1, mode 1 and texture group 0.
#define KRUX_EMITTER_ROW(name, r0, g0, b0, a0, r1, g1, b1, a1, s0, s1, g, life, mode, group)  \
    {{#name, &name}, {r0, g0, b0, a0}, {r1, g1, b1, a1}, float(s0), float(s1), float(g),       \
     life, mode, group},
// Holds one entry per X row, in the same order as the definitions above. Index i here, index i in
// namedEmitters, and the count reported by staticEmitters therefore all refer to the same
// descriptor.
const EmitterRow kEmitterRows[] = {KRUX_EMITTER_ROWS(KRUX_EMITTER_ROW)};
#undef KRUX_EMITTER_ROW

// Sized from the table so the two arrays cannot differ in length. Until the initialiser below
// copies into it, it holds null names and pointers, as any zero-initialised namespace-scope array
// does.
NamedEmitter namedEmitters[std::size(kEmitterRows)];

// Runs during static initialisation, before the game's main routine: every descriptor is
// filled (and registered under its handle) before anything can emit.
const bool kEmittersSet = [] {
    // Runs once over every row in table order. Nothing else writes namedEmitters, so after this
    // loop it is an exact copy of the rows' name/address pairs.
    for (size_t i = 0; i < std::size(kEmitterRows); ++i) {
        const EmitterRow& r = kEmitterRows[i];
        // Each row's columns are passed to setEmitterDef in row order, with the colours as the
        // integers written and null as the final argument for every row.
        namedEmitters[i] = r.named;
        // The signal fire's callback on its flame comes with the signal fire.
        setEmitterDef(r.named.def, r.start[0], r.start[1], r.start[2], r.start[3], r.end[0],
                      r.end[1], r.end[2], r.end[3], r.startSize, r.endSize, r.gravity,
                      r.lifetimeClass, r.mode, r.textureGroup, nullptr);
    }
    // The value itself is never tested; the variable exists so that defining it calls the lambda
    // during initialisation.
    return true;
}();

} // namespace

// Gives tools and tests the descriptors in row order, from defaultEmitter through
// loadingScreenRiseEmitter. The pointers lead to the live globals, so any later change to a
// descriptor, such as a script emitter's, is seen through them.
const NamedEmitter* staticEmitters(int32_t* count) {
    (void)kEmittersSet;
    // count may be null when only the array is wanted; otherwise it receives the number of rows.
    if (count) *count = int32_t(std::size(kEmitterRows));
    // The array has static storage, so the pointer stays valid for the whole run; callers must not
    // index past the reported count.
    return namedEmitters;
}
