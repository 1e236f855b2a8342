#pragma once
// Particles: point sprites on a fixed ballistic path that fade from a start to an end colour
// and size over a short lifetime. The processor writes a 16-byte record at emission and
// retires it once it is older than its lifetime; the particle vertex shader computes the
// position, colour and size from the record, the 16-bit particle clock and the constants of
// the record's emitter slot. Records live in one device vertex buffer of 144 pages of 256
// records, which the frame begin locks and renderParticles uploads and draws, one point draw
// per page of each of the 160 page lists (texture group, blend mode, lifetime class).
//
// Main thread only, except during a level load, when the loading-screen thread emits,
// updates and draws particles for its own frames under the render lock.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

#include <cstdint>

struct VertexBufferHeader;

// One particle as the vertex shader reads it: two groups of four signed 16-bit values.
struct ParticleRecord {
    int16_t x, y, z;    // at birth, world units
    int16_t birth;      // on the particle clock
    int16_t vx, vy, vz; // world units per 16 ticks, x 256
    int16_t slot3;      // emitter slot x 3; 0 once retired
};
static_assert(sizeof(ParticleRecord) == 16);

inline constexpr int32_t kParticlePages = 144;
inline constexpr int32_t kParticlesPerPage = 256;
inline constexpr uint32_t kParticleBufferBytes = 0x90000;
inline constexpr int32_t kParticleTextureGroups = 10;
inline constexpr int32_t kParticleModes = 4;
inline constexpr int32_t kLifetimeClasses = 4;
inline constexpr int32_t kPageListCount = kParticleTextureGroups * kParticleModes * kLifetimeClasses;
inline constexpr int32_t kEmitterSlots = 16;
// Ticks of the particle clock per lifetime class.
inline constexpr int32_t kLifetimeTicks[kLifetimeClasses] = {12, 30, 60, 90};
// First vertex shader constant of the slot records (three registers per slot).
inline constexpr uint32_t kSlotConstantBase = 106;

// One per page; a page is in the free list or in exactly one page list.
struct PageNode {
    PageNode* next;
};

// The live records of one list run from (first, index) to (last, count) through the nodes.
// Empty: both nodes null, index 0, count 256.
struct PageList {
    PageNode* first; // oldest
    PageNode* last;  // being filled
    int32_t index;   // oldest live record in the first page
    int32_t count;   // records written in the last page
};

using ParticleCallback = void (*)(const ParticleRecord& record);

// The look of one kind of particle. The fields from gravity to the colour rate are the three
// shader vectors copied into an emitter slot when the definition gets one.
struct EmitterDef {
    PageList* pageList;
    int32_t slot;      // 0-15 while the definition has live particles, -1 otherwise
    int32_t liveCount; // live particles of this definition
    ParticleCallback callback;
    float gravity;     // gravity argument x 100,000
    float sizeRate;    // per 4096 ticks (mode 2: start size x 200 x 0.01)
    int32_t handle;    // the definition's own PointerHandle
    float startSize;   // x 200
    float startColour[4];
    float colourRate[4]; // per 4096 ticks
};

// Advanced by every updateParticles; runs 0..0x7FFF, then starts again at 0.
extern int16_t particleClock;
extern PageList particlePageLists[kPageListCount];
// Set while a menu scene shows its own particles (suspendParticles).
extern bool particlesSuspended;

// Fills the derived fields from the arguments (colours 256 = 1.0, values outside 0-255
// allowed); lifetime class, mode and texture group are clamped to 0-3, 0-3 and 0-9. Slot and
// live count are left alone. The definition is registered under its PointerHandle: it must
// outlive its particles, so definitions are static records.
void setEmitterDef(EmitterDef* def, int32_t startRed, int32_t startGreen, int32_t startBlue,
                   int32_t startAlpha, int32_t endRed, int32_t endGreen, int32_t endBlue,
                   int32_t endAlpha, float startSize, float endSize, float gravity,
                   int32_t lifetimeClass, int32_t mode, int32_t textureGroup,
                   ParticleCallback callback);
// Slot -1 and live count 0, then setEmitterDef: for definitions built at run time. Those too
// must be static (or otherwise outlive their particles): retirement finds a definition
// through its handle, and a handle that no longer resolves skips the callback and the counts.
void initEmitterDef(EmitterDef* def, int32_t startRed, int32_t startGreen, int32_t startBlue,
                    int32_t startAlpha, int32_t endRed, int32_t endGreen, int32_t endBlue,
                    int32_t endAlpha, float startSize, float endSize, float gravity,
                    int32_t lifetimeClass, int32_t mode, int32_t textureGroup,
                    ParticleCallback callback);

// When the definition holds an emitter slot, the slot's record takes the definition's vectors
// again: its live particles take a redefined look at once.
void refreshEmitterSlot(const EmitterDef* def);

// One particle of the definition at the position with the velocity (world units per 16
// ticks), made as if emitted `ageSeconds` ago. Dropped when no page or no emitter slot is
// free, or before the particle buffer exists.
void emitParticle(EmitterDef* def, const Vec3& position, const Vec3& velocity, float ageSeconds);

// Body of the task "updateParticles": advances the clock, ages the trails, retires records
// older than their lifetime with their callbacks. Nothing while the front end is busy and no
// loading screen runs.
void updateParticles();
// Body of the task "drawParticles": renderParticles with the camera matrix.
void drawParticles();
// Uploads the buffer, draws trails and bolts, the particles by texture group, mode and
// lifetime class, then the glow sprites and the effect lines.
void renderParticles(const Matrix43& cameraMatrix);

// Menu scenes: the game's lists and clock are put aside (once) and the scene's particles live
// in fresh lists; resuming drops those without callbacks and brings the game's back.
void suspendParticles();
void resumeParticles();
// Level teardown and game start: every particle, slot 1-15, trail, bolt, glow sprite and
// effect line goes.
void clearParticles();
// Start-up: the buffer, slot 0 for the default definition, the particle textures of
// "fx.lmp", and the tasks "updateParticles" (15) and "drawParticles" (65).
void initParticles();
// The part of initParticles without textures and tasks (also for tests).
void initParticleStore();
// Frame begin: locks the whole particle buffer and publishes its memory.
void lockParticleBuffer();
// Tests and renderer shut-down: releases the buffer.
void shutDownParticles();

// Steps gameSeed and returns (seed >> 16) / 65536, in [0, 1).
float randomUnitFloat();

// Inspection: pages on the free list; whether an emitter slot is in use; the definition that
// holds a slot (null when free or not resolvable); the record at a buffer index.
int32_t freeParticlePages();
bool emitterSlotUsed(int32_t slot);
EmitterDef* emitterSlotHolder(int32_t slot);
const ParticleRecord* particleRecordAt(int32_t index);
// The record of an emitter slot (gravity to the colour rate, 12 reals); null outside 0-15.
const float* emitterSlotRecord(int32_t slot);
// Page index of a node.
int32_t particlePageIndex(const PageNode* node);
// The page list a definition of these settings uses (clamped as setEmitterDef does).
int32_t pageListIndex(int32_t textureGroup, int32_t mode, int32_t lifetimeClass);
