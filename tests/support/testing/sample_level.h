#pragma once
// The sample installation written by the sample-data tool into a temporary installation, its
// level "tutor" (or another) entered through the real level change (the replay kit's seams: the level's own
// row, difficulty 1, one player, seed 1, no hero placed), with the sound layer on OpenAL's
// loopback device: effects at full volume, music silent, the listener at a point of the test's
// choosing. frame() runs one frame of play logic, the sound update and a frame of mix.
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"

#include <cstdint>
#include <memory>
#include <vector>

class GameObject;

namespace testsupport {

class SampleLevel {
public:
    // generation: a lump generation of the test's own.
    explicit SampleLevel(int32_t generation);
    ~SampleLevel();
    SampleLevel(const SampleLevel&) = delete;
    SampleLevel& operator=(const SampleLevel&) = delete;

    // False when the installation could not be written or the level did not load.
    bool enter(const char* level = "tutor");
    void frame();
    // The RMS of the left channel over one game frame of the mix (0 the first frame mixed).
    double frameRms(size_t gameFrame) const;
    size_t framesMixed() const { return audio_->frames() / size_t(audio_->rate() / 60); }
    LoopbackAudio& audio() { return *audio_; }

    // Every object of the class, in no particular order.
    static std::vector<GameObject*> objectsNamed(const char* className);

private:
    std::unique_ptr<LumpInstall> install_;
    std::unique_ptr<ParticleStore> particles_;
    std::unique_ptr<LoopbackAudio> audio_;
};

} // namespace testsupport
