/*
 * Decodes 4-bit IMA-style ADPCM, stored in fixed 36-byte blocks per channel, into interleaved
 * 16-bit samples using the 89-entry step table and the 16-entry index adjustment table.
 * xboxAdpcmDecodedBytes gives the size that decodeXboxAdpcm writes for the same input, so a caller
 * can size the destination first. Each block is decoded from its own header.
 */
#include "audio/xbox_adpcm.h"

#include "kot/system/bytes.h"

const int16_t adpcmStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const int8_t adpcmIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

size_t xboxAdpcmDecodedBytes(size_t sourceBytes, int channels) {
    if (channels < 1) return 0;
    // A partial block counts as none; for example, 100 bytes of stereo hold one 72-byte block,
    // giving 2 x 130 = 260 bytes.
    size_t blocks = sourceBytes / (kXboxAdpcmBlockBytes * size_t(channels));
    return blocks * size_t(channels) * kXboxAdpcmBlockOutBytes;
}

size_t decodeXboxAdpcm(const uint8_t* source, size_t sourceBytes, int16_t* destination,
                       int channels) {
    if (channels < 1 || !source || !destination) return 0;
    const size_t n = size_t(channels);
    const size_t blockBytes = kXboxAdpcmBlockBytes * n;
    const size_t blocks = sourceBytes / blockBytes;
    for (size_t b = 0; b < blocks; ++b) {
        const uint8_t* block = source + b * blockBytes;
        int16_t* out = destination + b * kXboxAdpcmBlockFrames * n;
        // Channels decode independently: each writes its column of the interleaved frames.
        for (size_t ch = 0; ch < n; ++ch) {
            // Each block opens with a 4-byte header per channel: a little-endian int16 predictor,
            // then the step index byte. Eight groups follow, each holding one 4-byte word per
            // channel.
            const uint8_t* header = block + 4 * ch;
            int predictor = int16_t(KOT::loadU16LE(header));
            int index = int8_t(header[2]);
            // Clamped so that a corrupt header byte cannot index past the step table.
            index = index < 0 ? 0 : (index > 88 ? 88 : index);
            int step = adpcmStepTable[index];
            int16_t* column = out + ch;
            // The header predictor is output frame 0; the 64 nibbles fill frames 1 to 64.
            column[0] = int16_t(predictor);
            size_t frame = 1;
            for (size_t g = 0; g < 8; ++g) {
                uint32_t word = KOT::loadU32LE(block + 4 * n + (g * n + ch) * 4);
                // The low nibble comes first; word >>= 4 moves to the next code.
                for (int k = 0; k < 8; ++k, word >>= 4, ++frame) {
                    const int code = int(word & 0xF);
                    // diff = step/8, plus step for bit 2, step/2 for bit 1 and step/4 for bit 0.
                    // For example, step 16 and code 5 give 2 + 16 + 4 = 22, which is added because
                    // bit 3 is clear.
                    int diff = step >> 3;
                    if (code & 4) diff += step;
                    if (code & 2) diff += step >> 1;
                    if (code & 1) diff += step >> 2;
                    predictor = (code & 8) ? predictor - diff : predictor + diff;
                    predictor = predictor < -32768 ? -32768 : (predictor > 32767 ? 32767 : predictor);
                    index += adpcmIndexTable[code];
                    index = index < 0 ? 0 : (index > 88 ? 88 : index);
                    step = adpcmStepTable[index];
                    // frame * n strides over the interleaved frames to this channel's column.
                    column[frame * n] = int16_t(predictor);
                }
            }
        }
    }
    return blocks * n * kXboxAdpcmBlockOutBytes;
}
