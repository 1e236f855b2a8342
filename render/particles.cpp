#include "render/particles.h"

#include "engine/demon.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/render_lock.h"
#include "play/front_end_state.h"
#include "render/view.h"
#include "gfx/device.h"
#include "port/mem/heap.h"
#include "port/pointer_handle_map.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/image_binding.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "render/trails.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

int16_t particleClock = 0;
PageList particlePageLists[kPageListCount] = {};
bool particlesSuspended = false;

namespace {

// Where particles are written: the particle buffer's memory (null until the buffer exists).
uint8_t* particleWritePointer = nullptr;

constexpr int32_t kPrimitivePoints = 1;
constexpr uint32_t kRsPointSprite = 118, kRsPointScale = 119;

VertexBufferHeader* particleBuffer = nullptr;
// Without a device (headless tests and tools) the records live in plain memory of the same
// layout, and nothing is drawn.
uint8_t* headlessRecords = nullptr;
PageNode pageNodes[kParticlePages] = {};
PageNode* freePageList = nullptr;

// The used flags and the slot records (the shader constants of the 16 slots, in order).
int32_t slotUsed[kEmitterSlots] = {};
float slotRecords[kEmitterSlots][12] = {};

PageList suspendedLists[kPageListCount] = {};
int16_t suspendedClock = 0;

// The particle textures of "fx.lmp", looked up again (without loading) whenever the lumps
// changed, so a texture never outlives its lump; not while the loading screen runs (the main
// thread is loading, and "fx.lmp" stays loaded).
const char* const kParticleTextureNames[kParticleTextureGroups] = {
    "particletex.tex",  "particletex1.tex", "particletex2.tex", "particletex3.tex",
    "particletex4.tex", "particletex5.tex", "particletex6.tex", "particletex7.tex",
    "particletex8.tex", "particletex9.tex"};
uint8_t* particleTextures[kParticleTextureGroups] = {};
int32_t particleTextureGeneration = -1;

void emptyList(PageList& list) { list = PageList{nullptr, nullptr, 0, kParticlesPerPage}; }

void emptyAllLists() {
    for (PageList& list : particlePageLists) emptyList(list);
}

void freePage(PageNode* page) {
    page->next = freePageList;
    freePageList = page;
}

// Every page of the list goes back to the free list; the list becomes empty.
void freeListPages(PageList& list) {
    for (PageNode* page = list.first; page;) {
        PageNode* next = page == list.last ? nullptr : page->next;
        freePage(page);
        page = next;
    }
    emptyList(list);
}

void rebuildFreeList() {
    freePageList = nullptr;
    for (int32_t i = kParticlePages - 1; i >= 0; --i) freePage(&pageNodes[i]);
}

ParticleRecord* recordAt(const PageNode* page, int32_t index) {
    return reinterpret_cast<ParticleRecord*>(particleWritePointer) +
           particlePageIndex(page) * kParticlesPerPage + index;
}

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return std::min(hi, std::max(lo, v)); }

// Four values stored as int16 (as int32 lanes): truncated toward zero, saturated (a fast
// particle must not wrap and fly backwards), NaN 0.
__m128i saturate16x4(__m128 v) {
    v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    return _mm_cvttps_epi32(v);
}

// The definitions of the slots as last resolved, with the handle each was resolved from; all
// forgotten when the handle map's generation moves. Retirement asks once per particle, and a
// resolve takes the map's lock.
struct ResolvedSlot {
    int32_t handle;
    EmitterDef* def;
};
ResolvedSlot resolvedSlots[kEmitterSlots] = {};
const PointerHandleMap* resolvedMap = nullptr;
uint32_t resolvedGeneration = 0;

[[gnu::noinline]] EmitterDef* resolveSlot(int32_t slot, int32_t handle) {
    if (!resolvedMap) resolvedMap = &pointerHandleMap();
    const uint32_t generation = resolvedMap->generation();
    if (generation != resolvedGeneration) {
        for (ResolvedSlot& r : resolvedSlots) r = ResolvedSlot{0, nullptr};
        resolvedGeneration = generation;
    }
    ResolvedSlot& r = resolvedSlots[slot];
    r = ResolvedSlot{handle, static_cast<EmitterDef*>(resolvedMap->resolveHandle(PointerHandle(handle)))};
    return r.def;
}

EmitterDef* definitionOfSlot(int32_t slot) {
    int32_t handle;
    std::memcpy(&handle, &slotRecords[slot][2], sizeof handle);
    if (handle == 0) return nullptr;
    const ResolvedSlot& r = resolvedSlots[slot];
    if (resolvedMap && r.handle == handle && resolvedMap->generation() == resolvedGeneration)
        return r.def;
    return resolveSlot(slot, handle);
}

void freeSlot(int32_t slot) {
    slotUsed[slot] = -1;
    std::memset(slotRecords[slot], 0, sizeof slotRecords[slot]);
}

void assignSlot(EmitterDef* def, int32_t slot) {
    slotUsed[slot] = 1;
    std::memcpy(slotRecords[slot], &def->gravity, sizeof slotRecords[slot]);
    def->slot = slot;
}

int32_t lowestFreeSlot() {
    for (int32_t i = 0; i < kEmitterSlots; ++i)
        if (slotUsed[i] != 1) return i;
    return -1;
}

// The definition of the emitter slot a record names; null for none or a slot out of range.
EmitterDef* definitionOfRecord(const ParticleRecord& record) {
    const int32_t slot = record.slot3 / 3;
    return slot >= 0 && slot < kEmitterSlots ? definitionOfSlot(slot) : nullptr;
}

// Retires a record whose definition is `def` (from definitionOfRecord): its callback sees it
// first; the slot is freed with the definition's last live particle.
void retire(ParticleRecord& record, EmitterDef* def) {
    const int32_t slot = record.slot3 / 3;
    if (def && def->callback) def->callback(record);
    record.slot3 = 0;
    if (def && def->liveCount > 0 && --def->liveCount == 0) {
        freeSlot(slot);
        def->slot = -1;
    }
}

// Retires the list's records from the oldest while they are older than the lifetime. A
// callback may emit into the list: it sees the list as it stands, and the list is read afresh
// after it.
void retireList(PageList& list, int32_t lifetime) {
    while (list.first) {
        PageNode* page = list.first;
        const int32_t end = page == list.last ? list.count : kParticlesPerPage;
        if (list.index >= end) {
            if (page == list.last) {
                freePage(page);
                emptyList(list);
                return;
            }
            list.first = page->next;
            list.index = 0;
            freePage(page);
            continue;
        }
        // The page's old records in one run; a record with a callback ends the run.
        ParticleRecord* records = recordAt(page, 0);
        int32_t i = list.index;
        EmitterDef* def = nullptr;
        for (; i < end; ++i) {
            if (int32_t(records[i].birth) + lifetime >= int32_t(particleClock)) {
                list.index = i;
                return; // the oldest left is young enough
            }
            def = definitionOfRecord(records[i]);
            if (def && def->callback) break;
            retire(records[i], def);
        }
        list.index = i;
        if (i < end) {
            retire(records[i], def);
            ++list.index;
        }
    }
}

// Calls f on every live record of the current lists.
template <typename F> void forEachLiveRecord(F f) {
    for (PageList& list : particlePageLists) {
        for (PageNode* page = list.first; page; page = page == list.last ? nullptr : page->next) {
            const int32_t start = page == list.first ? list.index : 0;
            const int32_t end = page == list.last ? list.count : kParticlesPerPage;
            for (int32_t i = start; i < end; ++i) f(*recordAt(page, i));
        }
    }
}

void rebaseClock() {
    particleClock = 0;
    forEachLiveRecord([](ParticleRecord& r) { r.birth = int16_t(uint16_t(r.birth) - 0x8000u); });
    rebaseTrailStamps();
}

const uint8_t* particleTexture(int32_t group) {
    if (particleTextureGeneration != lumpGeneration && !loadingScreenActive.load()) {
        uint8_t* lump = findLoadedLump("fx.lmp");
        for (int32_t i = 0; i < kParticleTextureGroups; ++i) {
            const LumpEntry entry = lump ? findLumpEntry(lump, kParticleTextureNames[i]) : LumpEntry();
            particleTextures[i] = entry ? entry.data() : nullptr;
        }
        particleTextureGeneration = lumpGeneration;
    }
    return particleTextures[group];
}

void blendForMode(int32_t mode) {
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsBlendDst, mode == 0 ? 0x303 : 1);
    writeRenderState(kRsBlendEquation, 0x8006);
}

bool listHasRecords(const PageList& list) {
    return list.first && !(list.first == list.last && list.index >= list.count);
}

// One point draw per page run of the list.
void drawList(const PageList& list) {
    for (PageNode* page = list.first; page; page = page == list.last ? nullptr : page->next) {
        const int32_t start = page == list.first ? list.index : 0;
        const int32_t end = page == list.last ? list.count : kParticlesPerPage;
        if (end > start)
            drawArrays(kPrimitivePoints, uint32_t(particlePageIndex(page) * kParticlesPerPage + start),
                       uint32_t(end - start));
    }
}

void createParticleBuffer() {
    if (particleWritePointer) return;
    if (!gDevice) {
        headlessRecords = static_cast<uint8_t*>(memAlloc(kParticleBufferBytes, "particles"));
        if (headlessRecords) std::memset(headlessRecords, 0, kParticleBufferBytes);
        particleWritePointer = headlessRecords;
        return;
    }
    RenderLockScope lock;
    particleBuffer = createVertexBuffer(kParticleBufferBytes);
    if (!particleBuffer && evictTexture()) particleBuffer = createVertexBuffer(kParticleBufferBytes);
    if (!particleBuffer) return;
    std::memset(vertexData(particleBuffer), 0, kParticleBufferBytes);
    // The lock range stays the whole buffer: every unlock uploads all of it.
    particleWritePointer = lockVertexBuffer(particleBuffer, 0, kParticleBufferBytes);
}

} // namespace

int32_t particlePageIndex(const PageNode* node) { return int32_t(node - pageNodes); }

int32_t pageListIndex(int32_t textureGroup, int32_t mode, int32_t lifetimeClass) {
    return (clampInt(textureGroup, 0, kParticleTextureGroups - 1) * kParticleModes +
            clampInt(mode, 0, kParticleModes - 1)) *
               kLifetimeClasses +
           clampInt(lifetimeClass, 0, kLifetimeClasses - 1);
}

void setEmitterDef(EmitterDef* def, int32_t startRed, int32_t startGreen, int32_t startBlue,
                   int32_t startAlpha, int32_t endRed, int32_t endGreen, int32_t endBlue,
                   int32_t endAlpha, float startSize, float endSize, float gravity,
                   int32_t lifetimeClass, int32_t mode, int32_t textureGroup,
                   ParticleCallback callback) {
    if (!def) return;
    lifetimeClass = clampInt(lifetimeClass, 0, kLifetimeClasses - 1);
    mode = clampInt(mode, 0, kParticleModes - 1);
    const float lifetime = float(kLifetimeTicks[lifetimeClass]);
    def->pageList = &particlePageLists[pageListIndex(textureGroup, mode, lifetimeClass)];
    def->callback = callback;
    def->gravity = gravity * 100000.0f;
    def->sizeRate = mode == 2 ? startSize * 200.0f * 0.01f
                              : (endSize - startSize) * 200.0f * 4096.0f / lifetime;
    // Registered once: a redefinition keeps the handle it has.
    if (resolveHandle(PointerHandle(def->handle)) != def)
        def->handle = int32_t(insertPointerHandle(pointerHandleOf(def), def).handle);
    def->startSize = startSize * 200.0f;
    const int32_t start[4] = {startRed, startGreen, startBlue, startAlpha};
    const int32_t end[4] = {endRed, endGreen, endBlue, endAlpha};
    for (int i = 0; i < 4; ++i) {
        def->startColour[i] = float(start[i]) / 256.0f;
        def->colourRate[i] = float(end[i] - start[i]) / 256.0f * 4096.0f / lifetime;
    }
}

void initEmitterDef(EmitterDef* def, int32_t startRed, int32_t startGreen, int32_t startBlue,
                    int32_t startAlpha, int32_t endRed, int32_t endGreen, int32_t endBlue,
                    int32_t endAlpha, float startSize, float endSize, float gravity,
                    int32_t lifetimeClass, int32_t mode, int32_t textureGroup,
                    ParticleCallback callback) {
    if (!def) return;
    def->slot = -1;
    def->liveCount = 0;
    setEmitterDef(def, startRed, startGreen, startBlue, startAlpha, endRed, endGreen, endBlue,
                  endAlpha, startSize, endSize, gravity, lifetimeClass, mode, textureGroup,
                  callback);
}

void emitParticle(EmitterDef* def, const Vec3& p, const Vec3& v, float ageSeconds) {
    if (!def || !def->pageList || !particleWritePointer) return;
    PageList& list = *def->pageList;
    // A definition without live particles needs a slot; none free: nothing is made (checked
    // before a page is taken, so a refused particle leaves no empty page behind).
    const bool needsSlot = def->liveCount <= 0;
    const int32_t slot = needsSlot ? lowestFreeSlot() : def->slot;
    if (slot < 0 || slot >= kEmitterSlots) return;
    if (list.count >= kParticlesPerPage) {
        PageNode* page = freePageList;
        if (!page) return;
        freePageList = page->next;
        page->next = nullptr;
        if (list.last)
            list.last->next = page;
        else
            list.first = page, list.index = 0;
        list.last = page;
        list.count = 0;
    }
    if (needsSlot) assignSlot(def, slot);
    ParticleRecord& r = *recordAt(list.last, list.count);
    ++list.count;
    ++def->liveCount;
    // Four lanes at a time: position (less the way travelled in the age) and velocity x 256,
    // the same operations in the same order as one value at a time, so the same bits.
    __m128 position = _mm_setr_ps(p.x, p.y, p.z, 0.0f);
    __m128 velocity = _mm_setr_ps(v.x, v.y, v.z, 0.0f);
    int16_t birth = particleClock;
    if (ageSeconds > 0.0f) {
        // Whole ticks, at most 32767 (the age is positive: clamping first truncates the same).
        const float ticks = float(int32_t(std::min(ageSeconds * 60.0f, 32767.0f)));
        const float s = ticks / 16.0f;
        const float g = def->gravity;
        const float vz = v.z - ticks * g * (1.0f / 524288.0f);
        birth = int16_t(std::max(int32_t(particleClock) - int32_t(ticks), -32768));
        velocity = _mm_setr_ps(v.x, v.y, vz, 0.0f);
        position = _mm_sub_ps(position, _mm_mul_ps(velocity, _mm_set1_ps(s)));
        const float fall = g * s * s * (1.0f / 65536.0f);
        position = _mm_sub_ps(position, _mm_setr_ps(0.0f, 0.0f, fall, 0.0f));
    }
    // Lanes in the record's field order: x, y, z, birth, vx, vy, vz, slot3.
    static_assert(offsetof(ParticleRecord, birth) == 6 && offsetof(ParticleRecord, vx) == 8 &&
                  offsetof(ParticleRecord, slot3) == 14);
    const __m128i packed = _mm_packs_epi32(saturate16x4(position),
                                           saturate16x4(_mm_mul_ps(velocity, _mm_set1_ps(256.0f))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&r),
                     _mm_insert_epi16(_mm_insert_epi16(packed, birth, 3), def->slot * 3, 7));
}

void updateParticles() {
    if (frontEndBusy && !loadingScreenActive.load()) return;
    if (particleClock == 0x7FFF)
        rebaseClock();
    else
        ++particleClock;
    if (!particlesSuspended) ageTrails();
    if (!particleWritePointer) return;
    for (int32_t i = 0; i < kPageListCount; ++i)
        retireList(particlePageLists[i], kLifetimeTicks[i % kLifetimeClasses]);
}

void renderParticles(const Matrix43& camera) {
    if (!gDevice || !particleBuffer) return;
    unlockVertexBuffer(particleBuffer);
    if (!particlesSuspended) drawTrailsAndBolts();

    writeRenderState(kRsPointSprite, 1);
    writeRenderState(kRsPointScale, 1);
    writeRenderState(kRsDepthWrite, 0);
    writeRenderState(kRsBlendEnable, 1);
    Matrix44 m;
    mulMatrix43by44(m, camera, projectionMatrix);
    setVertexShaderConstants(97, m.m, 4);
    const float clock[4] = {float(particleClock) / 4096.0f, -1.0f / 4096.0f, 100.1f, 0.0f};
    setVertexShaderConstants(101, clock, 1);
    setVertexShaderConstants(kSlotConstantBase, slotRecords, kEmitterSlots * 3);
    writeStreamSource(particleBuffer, sizeof(ParticleRecord));
    writeVertexShader(particleShader);
    const void* pixelShader = pixelShaderRecord(pointPixelShader);
    writePixelShader(pixelShader);
    writeVertexData(3, 2.0f, 0.0f, 0.0f, 1.0f);
    writeVertexData(2, 0.0f, 0.0f, 1.0f, 1.0f);
    for (int32_t group = 0; group < kParticleTextureGroups; ++group) {
        bool bound = false;
        for (int32_t mode = 0; mode < 3; ++mode) { // mode 3 is never drawn
            bool blended = false;
            for (int32_t life = 0; life < kLifetimeClasses; ++life) {
                const PageList& list = particlePageLists[(group * kParticleModes + mode) * kLifetimeClasses + life];
                if (!listHasRecords(list)) continue;
                if (!bound) {
                    // A group whose texture is missing is drawn without one: the vertex
                    // colour alone.
                    const uint8_t* image = particleTexture(group);
                    bindImageToStage(3, image);
                    const void* wanted = imageTextureObject(image)
                                             ? pixelShaderRecord(pointPixelShader)
                                             : pixelShaderRecord(notexturePixelShader);
                    if (wanted != pixelShader) writePixelShader(pixelShader = wanted);
                }
                if (!blended) blendForMode(mode);
                bound = blended = true;
                drawList(list);
            }
        }
    }
    writeRenderState(kRsPointSprite, 0);
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
    bindImageToStage(3, nullptr);
    writePixelShader(pixelShaderRecord(normalPixelShader));
    if (!particlesSuspended) drawGlowSprites();
    drawEffectLines();
}

void drawParticles() { renderParticles(cameraMatrix); }

void suspendParticles() {
    if (particlesSuspended) return;
    std::memcpy(suspendedLists, particlePageLists, sizeof suspendedLists);
    suspendedClock = particleClock;
    emptyAllLists();
    particlesSuspended = true;
}

void resumeParticles() {
    if (!particlesSuspended) return;
    for (PageList& list : particlePageLists) freeListPages(list);
    std::memcpy(particlePageLists, suspendedLists, sizeof particlePageLists);
    particleClock = suspendedClock;
    particlesSuspended = false;
}

void clearParticles() {
    resumeParticles();
    for (int32_t slot = 1; slot < kEmitterSlots; ++slot) {
        if (slotUsed[slot] != 1) continue;
        if (EmitterDef* def = definitionOfSlot(slot)) {
            def->liveCount = 0;
            def->slot = -1;
        }
        freeSlot(slot);
    }
    clearGlowSpritesAndLines();
    emptyAllLists();
    rebuildFreeList();
    resetTrailsAndBolts();
}

void initParticleStore() {
    createParticleBuffer();
    for (int32_t slot = 0; slot < kEmitterSlots; ++slot) freeSlot(slot);
    clearGlowSpritesAndLines();
    particleClock = 0;
    particlesSuspended = false;
    assignSlot(&defaultEmitter, 0);
    clearParticles();
}

void initParticles() {
    initParticleStore();
    requireLump("fx.lmp");
    particleTextureGeneration = -1;
    particleTexture(0);
    addDemon(updateParticles, 15, "updateParticles");
    addDemon(drawParticles, 65, "drawParticles");
}

void lockParticleBuffer() {
    if (!particleBuffer) return;
    // The last frame's renderParticles unlocked it; a frame that drew no particles keeps the
    // lock it had.
    if (particleBuffer->lockCount == 0)
        particleWritePointer = lockVertexBuffer(particleBuffer, 0, kParticleBufferBytes);
}

void shutDownParticles() {
    clearParticles();
    if (particleBuffer && gDevice) {
        RenderLockScope lock;
        releaseResource(&particleBuffer->resource);
    }
    particleBuffer = nullptr;
    memFree(headlessRecords);
    headlessRecords = nullptr;
    particleWritePointer = nullptr;
    for (int32_t slot = 0; slot < kEmitterSlots; ++slot) freeSlot(slot);
    defaultEmitter.slot = -1;
    particleTextureGeneration = -1;
}

float randomUnitFloat() {
    gameSeed = GameRandom::step(gameSeed);
    return float(gameSeed >> 16) / 65536.0f;
}

int32_t freeParticlePages() {
    int32_t n = 0;
    for (const PageNode* p = freePageList; p; p = p->next) ++n;
    return n;
}

bool emitterSlotUsed(int32_t slot) {
    return slot >= 0 && slot < kEmitterSlots && slotUsed[slot] == 1;
}

EmitterDef* emitterSlotHolder(int32_t slot) {
    return emitterSlotUsed(slot) ? definitionOfSlot(slot) : nullptr;
}

const ParticleRecord* particleRecordAt(int32_t index) {
    if (!particleWritePointer || index < 0 || index >= kParticlePages * kParticlesPerPage) return nullptr;
    return reinterpret_cast<const ParticleRecord*>(particleWritePointer) + index;
}

void refreshEmitterSlot(const EmitterDef* def) {
    if (!def || def->slot < 0 || def->slot >= kEmitterSlots || slotUsed[def->slot] != 1) return;
    std::memcpy(slotRecords[def->slot], &def->gravity, sizeof slotRecords[def->slot]);
}

const float* emitterSlotRecord(int32_t slot) {
    return slot >= 0 && slot < kEmitterSlots ? slotRecords[slot] : nullptr;
}
