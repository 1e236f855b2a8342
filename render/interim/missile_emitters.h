#pragma once
// Interim: the emitter descriptors of the spell bolts and missiles (fire-bolt trail, frost
// trail, fire, ember, ice, shock) until the particle system lands with its emitter set.
#include "render/interim/particles.h"

extern EmitterDef fireBoltTrailEmitter;
extern EmitterDef frostTrailEmitter;
extern EmitterDef fireEmitter;
extern EmitterDef emberEmitter;
extern EmitterDef iceEmitter;
extern EmitterDef shockEmitter;
