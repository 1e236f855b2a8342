/*
 * Builds the flicker table from gameSeed. The finest octave is a fresh draw for each entry; the
 * others walk in equal steps to a new target every 2, 4 or 8 entries. The four octaves are
 * weighted 1/8, 1/4, 1/2 and 1.
 */
#include "engine/math/noise.h"

#include "engine/math/gamerandom.h"

int16_t noiseTable[kNoiseTableSize];

namespace {
float drawCentred() { return static_cast<float>(gameRandom()) / 65536.0f - 0.5f; }
} // namespace

void initNoiseTable() {
    float o1 = 0, o2 = 0, o4 = 0, o8 = 0;
    float d2 = 0, d4 = 0, d8 = 0;
    // The full table takes 256 + 128 + 64 + 32 = 480 draws from gameSeed.
    for (int i = 0; i < kNoiseTableSize; ++i) {
        float r = drawCentred();
        // The last fifteen entries glide toward 0; the value is drawn all the same.
        o1 = i > 240 ? 0.0f : r;
        if (i % 2 == 0) d2 = (drawCentred() - o2) * 0.5f;
        o2 += d2;
        if (i % 4 == 0) d4 = (drawCentred() - o4) * 0.25f;
        o4 += d4;
        if (i % 8 == 0) d8 = (drawCentred() - o8) * 0.125f;
        o8 += d8;
        float sum = o1 * 0.125f + o2 * 0.25f + o4 * 0.5f + o8 * 1.0f;
        noiseTable[i] = static_cast<int16_t>(static_cast<int>(sum * 40000.0f));
    }
}
