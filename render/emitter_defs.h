#pragma once
// The static particle looks of the game: one EmitterDef per effect of one user, filled once
// with setEmitterDef before the game starts. Users that look alike still keep records of
// their own (their slots and live counts are separate).
#include "render/particles.h"

#include <cstdint>

// Slot 0, all zero, never drawn visibly; the slot is never handed out again.
extern EmitterDef defaultEmitter;
// Redefined by the script command setParticle, emitted by addParticleOnObject.
extern EmitterDef scriptEmitter0, scriptEmitter1, scriptEmitter2;
extern EmitterDef* const scriptEmitters[3];

// Creatures and bosses.
extern EmitterDef dodgeBallEmitter;
extern EmitterDef dragonSmokeEmitter, dragonFrostEmitter, dragonProjectileEmitter;
extern EmitterDef lroderoraAuraEmitter, lroderoraMagicEmitter, lroderoraTeleportEmitter;
extern EmitterDef antimagicCastEmitter, antimagicFieldEmitter;
extern EmitterDef eldrithShockEmitter, eldrithMistEmitter, eldrithMistShortEmitter;
extern EmitterDef brassGolemSteamEmitter;
extern EmitterDef lizardmanSparkEmitter, lizardmanFireEmitter;
extern EmitterDef orbAuraEmitter, orbPulseEmitter, orbSparkEmitter, orbMagicEmitter;
extern EmitterDef gasSporeRedCloudEmitter, gasSporeBrownCloudEmitter, gasSporeGreyCloudEmitter,
    gasSporeBurstEmitter;
extern EmitterDef karneSmokeBombEmitter;
extern EmitterDef wispShockEmitter, wolfBreathEmitter, zombieMuckEmitter, orbAfterGlowEmitter;
// Creature damage reaction and hit resolution; knock-back.
extern EmitterDef hitSparkEmitter, knockbackDustEmitter;

// Spells and spell objects.
extern EmitterDef insectPlagueEmitter, insectPlagueSpawnEmitter, righteousMightEmitter;
extern EmitterDef flameBallSparkEmitter, flameBallFireEmitter, poisonGasEmitter;
extern EmitterDef fireTrailFlameEmitter, fireTrailBlueEmitter;
extern EmitterDef quilletBladeEmitter;
extern EmitterDef burningHandsEmitter, coneOfColdEmitter, coneOfColdMistEmitter;
extern EmitterDef magicMissileEmitter, acidArrowDripEmitter, acidArrowEmitter;
extern EmitterDef meteorFireEmitter, meteorEmberEmitter;
extern EmitterDef iceBallEmitter;
// Sparks: the fire-bolt's trail.
extern EmitterDef sparksEmitter;

// Props, lights and the world.
extern EmitterDef saveCrystalEmitter, forceFieldEmitter;
extern EmitterDef weatherDropEmitter, weatherSplashEmitter, weatherFlakeEmitter;
extern EmitterDef waterTankEmitter, waterStairEmitter;
extern EmitterDef teleporterGlowEmitter, teleporterSmokeEmitter;
extern EmitterDef torchFlameEmitter, torchGlowEmitter, torchSparkEmitter;
extern EmitterDef candleFlameEmitter, candle2FlameEmitter, lampFlameEmitter;
extern EmitterDef signalFireSmokeEmitter, signalFireHazeEmitter, signalFireFlameEmitter,
    signalFireGlowEmitter, signalFireBillowEmitter, signalFireDarkSmokeEmitter;
extern EmitterDef steamCloudEmitter, steamPuffEmitter, dummyDamagerEmitter;
extern EmitterDef fireFlameEmitter;
extern EmitterDef iceShatterMistEmitter, iceShardEmitter, iceMistEmitter;
extern EmitterDef containerSparkEmitter, containerEmberEmitter;
// Missiles (arrows) and the ember props they leave.
extern EmitterDef arrowFrostEmitter, arrowFlameEmitter, arrowShockEmitter, arrowEmberEmitter;
extern EmitterDef particlePropFlameEmitter;

// Effects: the explosion burst, the disruption dissolve, effects on a model's points.
extern EmitterDef explosionFireballEmitter, explosionFlashEmitter, disruptionDissolveEmitter;
extern EmitterDef burningBodyEmitter, flameBodyEmitter, shockArcEmitter;
// The sparks at the ends of the crackling arcs.
extern EmitterDef lightningArcEmitter;
extern EmitterDef weaponFlameEnchantEmitter, weaponFrostEnchantEmitter;

// The heroes, the inventory character preview and the loading screen.
extern EmitterDef heroWaterSplashEmitter, blockSparkEmitter;
extern EmitterDef inventoryFlameEmitter, inventoryGlowEmitter;
extern EmitterDef loadingScreenSparkEmitter, loadingScreenRiseEmitter;

// Every static descriptor by its name, for tools and tests.
struct NamedEmitter {
    const char* name;
    EmitterDef* def;
};
const NamedEmitter* staticEmitters(int32_t* count);
