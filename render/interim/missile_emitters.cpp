// Interim: named emitter records only.
#include "render/interim/missile_emitters.h"

// Each record is built from its name alone; every other field keeps its default.
EmitterDef fireBoltTrailEmitter = {"fireBoltTrail"};
EmitterDef frostTrailEmitter = {"frostTrail"};
EmitterDef fireEmitter = {"fire"};
EmitterDef emberEmitter = {"ember"};
EmitterDef iceEmitter = {"ice"};
EmitterDef shockEmitter = {"shock"};
