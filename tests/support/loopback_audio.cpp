/*
 * Routes the sound layer's device opening through OpenAL Soft's loopback extension while a
 * LoopbackAudio exists. The constructor stores the rate in g_rate, installs openLoopback and
 * closeLoopback as the device seam, and remembers the previous seam. When the sound layer opens a
 * device, openLoopback records it in g_device, which render and open() read. The destructor calls
 * closeOpenALDevice and restores the earlier seam. The free functions analyse the rendered
 * interleaved samples.
 */
#include "tests/support/loopback_audio.h"

#include "audio/openal_context.h"

#include <AL/alext.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace testsupport {

namespace {

// Shared between the seam callbacks, which receive no LoopbackAudio, and the object; constructing
// another LoopbackAudio overwrites them.
int g_rate = 48000;
ALCdevice* g_device = nullptr;
AudioDeviceSeam g_previous{};

bool openLoopback(ALCdevice** device, ALCcontext** context) {
    auto openFn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    *device = openFn ? openFn(nullptr) : nullptr;
    *context = nullptr;
    if (!*device) return false;
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                            ALC_SHORT_SOFT, ALC_FREQUENCY, g_rate, 0};
    *context = alcCreateContext(*device, attrs);
    g_device = *device;
    return true;
}

void closeLoopback(ALCdevice* device, ALCcontext* context) {
    // The context is detached before being destroyed if it is current.
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
    if (device == g_device) g_device = nullptr;
}

} // namespace

LoopbackAudio::LoopbackAudio(int rate) : rate_(rate) {
    g_rate = rate;
    g_previous = setAudioDeviceSeam({&openLoopback, &closeLoopback});
}

LoopbackAudio::~LoopbackAudio() {
    closeOpenALDevice();
    setAudioDeviceSeam(g_previous);
}

bool LoopbackAudio::open() const { return g_device != nullptr; }

void LoopbackAudio::render(size_t frames) {
    if (!g_device) {
        // With no device, silence of the requested length keeps frame counts aligned with the game
        // frames.
        samples_.insert(samples_.end(), frames * 2, 0);
        return;
    }
    // Looked up once, on the first render with a device, and reused afterwards.
    static auto renderFn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(g_device, "alcRenderSamplesSOFT"));
    size_t at = samples_.size();
    samples_.resize(at + frames * 2);
    renderFn(g_device, samples_.data() + at, ALCsizei(frames));
}

double channelRms(const std::vector<int16_t>& s, size_t first, size_t count, int channel) {
    double sum = 0;
    size_t n = 0;
    // The loop also stops at the buffer's end, so n counts only the frames present; an empty range
    // gives 0.
    for (size_t f = first; f < first + count && 2 * f + 1 < s.size(); ++f, ++n) {
        double v = s[2 * f + size_t(channel)];
        sum += v * v;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

double channelFrequency(const std::vector<int16_t>& s, size_t first, size_t count, int channel,
                        int rate) {
    double firstCross = -1, lastCross = -1;
    int crossings = 0;
    for (size_t f = first + 1; f < first + count && 2 * f + 1 < s.size(); ++f) {
        double a = s[2 * (f - 1) + size_t(channel)], b = s[2 * f + size_t(channel)];
        if (a < 0 && b >= 0) {
            // Linear interpolation of the crossing: a = -100 and b = 300 at frame f give t = f - 1
            // + 0.25.
            double t = double(f - 1) + (-a) / (b - a);
            if (firstCross < 0) firstCross = t;
            lastCross = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    // Whole periods between the first and last crossing: 5 crossings spread over 400 frames at
    // 48000 Hz give 4 * 48000 / 400 = 480 Hz.
    return double(crossings - 1) * rate / (lastCross - firstCross);
}

size_t firstLoudFrame(const std::vector<int16_t>& s, size_t from, int threshold) {
    for (size_t f = from; 2 * f + 1 < s.size(); ++f)
        if (std::abs(int(s[2 * f])) > threshold || std::abs(int(s[2 * f + 1])) > threshold)
            return f;
    return SIZE_MAX;
}

} // namespace testsupport
