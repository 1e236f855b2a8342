#pragma once
// OpenAL Soft's loopback device in place of a sound card: while a LoopbackAudio lives, the
// sound layer opens a loopback device (stereo, 16-bit, 48,000 Hz by default) and tests render
// its mix synchronously, 800 frames per game frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

class LoopbackAudio {
public:
    explicit LoopbackAudio(int rate = 48000);
    ~LoopbackAudio();
    LoopbackAudio(const LoopbackAudio&) = delete;
    LoopbackAudio& operator=(const LoopbackAudio&) = delete;

    int rate() const { return rate_; }
    // True once the sound layer has opened the device.
    bool open() const;
    // Renders `frames` stereo frames and appends them to samples().
    void render(size_t frames);
    // One game frame of audio (rate / 60 frames).
    size_t gameFrameLength() const { return size_t(rate_ / 60); }
    void renderGameFrame() { render(gameFrameLength()); }
    const std::vector<int16_t>& samples() const { return samples_; }
    size_t frames() const { return samples_.size() / 2; }
    void clear() { samples_.clear(); }

private:
    int rate_;
    std::vector<int16_t> samples_;
};

// Analysis over interleaved stereo frames [first, first + count) of one channel (0 left).
double channelRms(const std::vector<int16_t>& stereo, size_t first, size_t count, int channel);
// Frequency from the interpolated rising zero crossings in the range; 0 when under two.
double channelFrequency(const std::vector<int16_t>& stereo, size_t first, size_t count,
                        int channel, int rate);
// First frame at or after `from` whose |sample| (either channel) exceeds the threshold, or
// SIZE_MAX.
size_t firstLoudFrame(const std::vector<int16_t>& stereo, size_t from, int threshold);

} // namespace testsupport
