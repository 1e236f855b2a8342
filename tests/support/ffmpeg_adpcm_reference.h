#pragma once
// FFmpeg's IMA ADPCM (WAVE tag 0x0069) decoder as an outside reference for the Xbox ADPCM
// decoder. Only the reference test and the benchmark call it.
#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace testsupport {

class FfmpegAdpcmDecoder {
public:
    explicit FfmpegAdpcmDecoder(int channels, int rate = 48000);
    ~FfmpegAdpcmDecoder();
    FfmpegAdpcmDecoder(const FfmpegAdpcmDecoder&) = delete;
    FfmpegAdpcmDecoder& operator=(const FfmpegAdpcmDecoder&) = delete;

    bool ok() const { return ctx_ != nullptr; }
    // Decodes whole 36 x channels blocks, all in one packet, and interleaves the planar output
    // into `out` (resized; no allocation when it already holds that many samples). Returns
    // false when FFmpeg refuses a block.
    bool decode(const uint8_t* data, size_t bytes, std::vector<int16_t>& out);

private:
    int channels_;
    AVCodecContext* ctx_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
};

} // namespace testsupport
