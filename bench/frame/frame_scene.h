#pragma once
// Shared by the frame benchmarks (the busy frame, the sample levels, the boss arenas): the
// renderer started for real on a hidden window, one frame of the game thread timed with the
// ring bytes and heap blocks it took, and the sample installation written by the sample-data
// program with its levels entered through the real level change.
#include <filesystem>
#include <string>

class GlDevice;

namespace framebench {

// One hidden 640 x 480 window and the renderer started on it for real (its render thread with
// the context current, the game's shader texts written into installFolder), kept for the whole
// program as in the game. The renderer makes the block heap the level's lumps load into. Null
// without a display or OpenGL.
GlDevice* startRenderer(const char* title, const std::filesystem::path& installFolder);

// The draw pass's command bytes over the frames that did not wrap the ring, and the blocks
// the game thread's heaps handed out over every timed frame.
struct RingBytes {
    double bytes = 0, frames = 0, allocations = 0, timed = 0;
    double perFrame() const { return frames > 0 ? bytes / frames : 0; }
};

// One frame of the game thread (the heroes' hit points topped up first), timed up to the last
// command written to the ring, its bytes and blocks added to `ring`; then its hand-off to the
// render thread, outside the timing (it may wait for the render thread). Gives its seconds.
double timedFrame(GlDevice* device, RingBytes& ring);

// The sample installation on a started renderer: the objects and lumps before it gone, the
// installation written into a scratch folder (the working directory) named after `name` and
// the process, the level load's hooks and state made ready. device is null when there was
// no renderer or the installation could not be written. The folder goes with the scene.
struct SampleInstallScene {
    SampleInstallScene(GlDevice* renderer, const std::string& name);
    ~SampleInstallScene();
    SampleInstallScene(const SampleInstallScene&) = delete;
    SampleInstallScene& operator=(const SampleInstallScene&) = delete;

    // Enters the level through the real level change with its own row of the level
    // parameters and two players whose records are level 1 with 30,000 hit points, no hero
    // placed (the caller spawns scripted ones). False when it did not load.
    bool enterLevel(const char* level);

    GlDevice* device = nullptr;
    std::filesystem::path root;
    RingBytes ring;
};

} // namespace framebench
