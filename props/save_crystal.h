#pragma once
// The save point of a level: a floating book on a pedestal that a hero uses to open the save
// screen. It brings a dead partner back in a two-player game, refuses to save where saving is
// not allowed, and once a save has been written it glows, bobs, lights its surroundings and
// opens its book (with a ring of particles from the one that was used). It fires its
// "action" parameters when used.
#include "anim/anim_channels.h"
#include "objects/game_object.h"
#include "render/light_grid.h"

#include <cstdint>

class ObjectClassRegistry;

class SaveCrystal : public GameObject {
  public:
    SaveCrystal(const Vec3* position, int16_t heading, ObjectParams params);
    ~SaveCrystal() override;
    const char* className() const override { return "SaveCrystal"; }

    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
    void update() override;
    void draw() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    AnimChannelStack animation{1}; // "bookopen.anm"
    float bobOffset = 0;           // 0 up to 6
    float bobAmplitude = 0;        // 0 up to 3
    int32_t litCounter = 0;        // 0 while dark, else frames since it lit (never 0 again)
    int32_t saveRequested = 0;     // from a use until the save task is idle again
    PointLight light{};
    uint8_t active = 0;        // near the view (activation)
    int32_t effectCounter = 0; // 0, or the frame of the save burst (1 to 215)
};

// The burst of particles after a save: frames it lasts, particles in its first frame.
inline constexpr int32_t kSaveBurstFrames = 215;
inline constexpr int32_t kSaveBurstParticles = 455;

void registerSaveCrystalRow(ObjectClassRegistry& registry);
