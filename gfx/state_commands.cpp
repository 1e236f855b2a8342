// Handlers of the commands that only store state for later draws and uploads.
#include "gfx/executor.h"
#include "gfx/handlers.h"
#include "gfx/texture.h"
#include "gfx/render_states.h"
#include "port/winemu/windows_sync.h"

#include <cstring>

namespace {

// Stages run from 0 to kTextureStages - 1; any other index abandons the command rather than only
// reporting it. Callers take all of their words before the check, so the cursor has passed the
// whole command either way.
bool stageInRange(GlDevice* d, uint32_t stage) {
    if (stage < uint32_t(kTextureStages)) return true;
    abandonCommand(d, kFaultStageIndex, "texture stage < 4");
    return false;
}

// Copies words * 4 bytes straight from the read cursor and moves the cursor past them; the caller
// supplies the count.
void copyWords(GlDevice* d, uint32_t* out, uint32_t words) {
    std::memcpy(out, d->ring.readCursor, size_t(words) * 4);
    d->ring.readCursor += words;
}

// Each matrix is 16 words (64 bytes), so a count of 3 needs a block of at least 48 words. The
// count limit is tested first, and || stops there, so count * 16 is only computed for a bounded
// count and cannot wrap. A null stamp stores the matrices without bumping any stamp.
void matrixArray(GlDevice* d, uint32_t (*out)[16], uint32_t* stamp) {
    const uint32_t count = takeWord(d->ring);
    uint32_t words = 0;
    const uint32_t* block = takeBlock(d, &words);
    if (!block) return;
    if (count > uint32_t(kMatrixArrayMatrices) || count * 16 > words) {
        abandonCommand(d, kFaultMatrixCount, "matrix count within the array and its block");
        return;
    }
    std::memcpy(out, block, size_t(count) * 64);
    if (stamp) *stamp = bumpChangeStamp(d);
}

} // namespace

// Without a fence event the command does nothing.
void handleSignalFence(GlDevice* d) {
    if (d->fenceEvent) d->fenceEvent->set();
}

void handleSetTexture(GlDevice* d) {
    const uint32_t stage = takeWord(d->ring);
    DeviceTexture* texture = takePointer<DeviceTexture>(d->ring);
    if (stageInRange(d, stage)) d->stages[stage].texture = texture;
}

// The stage's stamp is bumped only when both the stage and the state index are valid, and before
// the state is applied.
void handleStageStateStamped(GlDevice* d) {
    const uint32_t stage = takeWord(d->ring);
    const uint32_t state = takeWord(d->ring);
    const uint32_t value = takeWord(d->ring);
    if (!stageInRange(d, stage)) return;
    if (state >= uint32_t(kStageStateCount)) {
        reportCommandFault(d, kFaultStageState, "texture stage state < 32");
        return;
    }
    d->stageStamps[stage] = bumpChangeStamp(d);
    setStageState(d, stage, state, value);
}

void handleSetPalette(GlDevice* d) {
    const uint32_t stage = takeWord(d->ring);
    void* palette = takePointer<void>(d->ring);
    if (stageInRange(d, stage)) d->stages[stage].palette = palette;
}

// Popping an empty stack leaves the value register unchanged.
void handlePopValue(GlDevice* d) {
    if (d->valueStack.empty()) return;
    d->valueRegister = d->valueStack.back();
    d->valueStack.pop_back();
}

void handleStoreValue(GlDevice* d) {
    const uint32_t index = takeWord(d->ring);
    if (index >= kValueArrayLimit) {
        reportCommandFault(d, kFaultValueIndex, "value index below the array limit");
        return;
    }
    // Grows the array with zeros to index + 1; index 5 on a two-entry array gives six entries,
    // with 2 to 4 zero.
    if (d->valueArray.size() <= index) d->valueArray.resize(size_t(index) + 1, 0);
    d->valueArray[index] = d->valueRegister;
    // The register is cleared after each store, so a second store without a pop writes 0.
    d->valueRegister = 0;
}

void handleReleaseUse(GlDevice* d) {
    const uint32_t index = takeWord(d->ring);
    // The lock covers both the bounds check and the decrement, so the table cannot change between
    // them.
    KOT::ScopedLock lock(d->useLock);
    if (index >= d->useTable.size()) {
        reportCommandFault(d, kFaultUseIndex, "use index inside the use table");
        return;
    }
    --d->useTable[index].useCount;
}

void handleColourFactors(GlDevice* d) {
    float rgb[3];
    for (float& f : rgb) f = takeFloat(d->ring);
    void* (*provider)() = reinterpret_cast<void* (*)()>(takePointer<void>(d->ring));
    // The factors are compared exactly. Gamma mode and its stamp change only when a factor differs
    // from the stored one; the provider is stored every time.
    if (rgb[0] != d->colourFactors[0] || rgb[1] != d->colourFactors[1] ||
        rgb[2] != d->colourFactors[2]) {
        std::memcpy(d->colourFactors, rgb, sizeof(rgb));
        // Mode 1 means some factor is not exactly 1.0; all three at 1.0 give mode 0.
        d->gammaMode = (rgb[0] != 1.0f || rgb[1] != 1.0f || rgb[2] != 1.0f) ? 1 : 0;
        d->gammaStamp = bumpChangeStamp(d);
    }
    d->targetProvider = provider;
}

void setGammaRamp(uint32_t mode, const uint8_t* table768) {
    GlDevice* d = gDevice;
    // One word for the mode, then the 768-byte table as a block.
    uint32_t* command = reserveCommand(d, CmdSetGammaRamp, 1 + blockWords(768));
    putWord(d->ring, mode);
    writeCommandBytes(d->ring, table768, 768);
    commitCommand(d, command);
}

void handleGammaRamp(GlDevice* d) {
    takeWord(d->ring); // mode word: not used here
    uint32_t words = 0;
    const uint32_t* block = takeBlock(d, &words);
    if (!block) return;
    // 192 words hold the 768 bytes: three planes of 256 bytes, one per channel.
    if (words < 192) {
        reportCommandFault(d, kFaultBlockSize, "gamma ramp of 768 bytes");
        return;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
    // k is 1/255, so byte 255 gives 1.0 and 128 gives about 0.502.
    constexpr float k = 0.003921569f;
    for (int i = 0; i < 256; ++i) {
        d->gammaTable[i][0] = float(bytes[i]) * k;
        d->gammaTable[i][1] = float(bytes[256 + i]) * k;
        d->gammaTable[i][2] = float(bytes[512 + i]) * k;
    }
    d->gammaStamp = bumpChangeStamp(d);
    // Mode 2 stays until a colour-factor change sets mode 1 or 0.
    d->gammaMode = 2;
}

void handleBlockA(GlDevice* d) {
    copyWords(d, d->blockA, 16);
    d->blockAStamp = bumpChangeStamp(d);
}

void handleMatrixSlot(GlDevice* d) {
    const uint32_t slot = takeWord(d->ring);
    if (slot >= uint32_t(kMatrixSlots)) {
        abandonCommand(d, kFaultMatrixSlot, "matrix slot inside the slot table");
        return;
    }
    copyWords(d, d->matrixSlots[slot], 16);
    d->matrixSlotStamps[slot] = bumpChangeStamp(d);
}

void handleMatrixArrayA(GlDevice* d) { matrixArray(d, d->matrixArrayA, &d->matrixArrayAStamp); }
void handleMatrixArrayB(GlDevice* d) { matrixArray(d, d->matrixArrayB, nullptr); }

void handleBlockB(GlDevice* d) {
    copyWords(d, d->blockB, 16);
    d->blockBStamp = bumpChangeStamp(d);
}

void handleBlockC(GlDevice* d) {
    // This block is 17 words, one more than blocks A and B.
    copyWords(d, d->blockC, 17);
    d->blockCStamp = bumpChangeStamp(d);
}

void handleLight(GlDevice* d) {
    const uint32_t index = takeWord(d->ring);
    if (index >= uint32_t(kLights)) {
        abandonCommand(d, kFaultLightIndex, "light index < 8");
        return;
    }
    uint32_t light[kLightWords];
    copyWords(d, light, kLightWords);
    std::memcpy(&d->lights[index], light, sizeof light); // the enable word stays
    // All lights share a single stamp.
    d->lightStamp = bumpChangeStamp(d);
}

void handleLightEnable(GlDevice* d) {
    const uint32_t index = takeWord(d->ring);
    const uint32_t value = takeWord(d->ring);
    if (index >= uint32_t(kLights)) {
        reportCommandFault(d, kFaultLightIndex, "light index < 8");
        return;
    }
    d->lights[index].enable = value;
    d->lightStamp = bumpChangeStamp(d);
}

// The release store makes every write made before it visible to a thread that reads running with
// acquire.
void handleStop(GlDevice* d) { d->running.store(0, std::memory_order_release); }
