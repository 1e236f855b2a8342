/*
 * Encodes interleaved 16-bit PCM into Xbox ADPCM blocks for test fixtures. encodeXboxAdpcm keeps
 * one EncoderState per channel across blocks: each block stores its first frame raw with the
 * carried step index, then 64 frames as 4-bit codes packed eight per word, and rawAdpcmBlock lays
 * these out. adpcmTone feeds a sine through the same path.
 */
#include "tests/support/xbox_adpcm_builder.h"

#include "audio/xbox_adpcm.h"
#include "tests/support/byte_writer.h"
#include "tests/support/wave_item_builder.h"

namespace testsupport {

namespace {

// The decoder's state as the encoder tracks it: the last reconstructed sample and the step table
// position, clamped to 0 to 88 by encodeNibble.
struct EncoderState {
    int predictor = 0;
    int index = 0;
};

// Chooses the code whose reconstruction by the decoder's rule lies nearest the sample,
// then advances the state exactly as the decoder will.
uint32_t encodeNibble(int sample, EncoderState& st) {
    const int step = adpcmStepTable[st.index];
    int diff = sample - st.predictor;
    uint32_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    // Magnitude bits 4, 2 and 1 test diff against step, step/2 and step/4 in turn. Example: step
    // 16, diff 21 sets 4 (5 left), skips 2, sets 1, giving code 5.
    int s = step;
    if (diff >= s) { code |= 4; diff -= s; }
    s >>= 1;
    if (diff >= s) { code |= 2; diff -= s; }
    s >>= 1;
    if (diff >= s) code |= 1;

    // The predictor advances by the decoder's reconstruction, not the true diff, so both stay in
    // step; step 16 and code 5 give d = 2 + 16 + 4 = 22.
    int d = step >> 3;
    if (code & 4) d += step;
    if (code & 2) d += step >> 1;
    if (code & 1) d += step >> 2;
    int p = (code & 8) ? st.predictor - d : st.predictor + d;
    st.predictor = p < -32768 ? -32768 : (p > 32767 ? 32767 : p);
    int i = st.index + adpcmIndexTable[code];
    st.index = i < 0 ? 0 : (i > 88 ? 88 : i);
    return code;
}

} // namespace

std::vector<uint8_t> encodeXboxAdpcm(const std::vector<int16_t>& pcm, int channels) {
    if (channels < 1) return {};
    const size_t n = size_t(channels);
    const size_t frames = pcm.size() / n;
    const size_t blocks = (frames + kXboxAdpcmBlockFrames - 1) / kXboxAdpcmBlockFrames;
    auto at = [&](size_t frame, size_t ch) -> int {
        return frame < frames ? pcm[frame * n + ch] : 0;
    };
    std::vector<EncoderState> state(n);
    ByteWriter w;
    for (size_t b = 0; b < blocks; ++b) {
        const size_t first = b * kXboxAdpcmBlockFrames;
        std::vector<AdpcmChannelBlock> parts(n);
        for (size_t ch = 0; ch < n; ++ch) {
            EncoderState& st = state[ch];
            // Each block restarts from the true sample, so quantisation error never crosses
            // blocks; only the index carries over.
            st.predictor = at(first, ch);
            parts[ch].sample = int16_t(st.predictor);
            parts[ch].index = uint8_t(st.index);
            // Codes cover frames 1 to 64 after the header frame; at() yields 0 past the input, the
            // silence padding.
            for (size_t g = 0; g < 8; ++g) {
                uint32_t word = 0;
                for (int k = 0; k < 8; ++k)
                    word |= encodeNibble(at(first + 1 + g * 8 + size_t(k), ch), st) << (4 * k);
                parts[ch].codes[g] = word;
            }
        }
        w.bytes(rawAdpcmBlock(parts));
    }
    return w.take();
}

std::vector<uint8_t> rawAdpcmBlock(const std::vector<AdpcmChannelBlock>& channels) {
    ByteWriter w;
    for (const auto& c : channels) w.i16(c.sample).u8(c.index).u8(c.reserved);
    for (int g = 0; g < 8; ++g)
        for (const auto& c : channels) w.u32(c.codes[g]);
    return w.take();
}

std::vector<uint8_t> adpcmTone(double hertz, uint32_t rate, double seconds, int channels,
                               int amplitude) {
    const auto frames = uint32_t(seconds * rate);
    return encodeXboxAdpcm(sineSamples16(hertz, rate, frames, amplitude, uint16_t(channels)),
                           channels);
}

} // namespace testsupport
