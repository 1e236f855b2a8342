#pragma once
// The ice and fire debris of the game: Ice, a placed sheet that bursts into tumbling PhIce
// pieces once "iceSheetBroken" is set (and is not built at all after that); the shatter of a
// creature that dies frozen into LooseIceChunk pieces at points of its posed model; and
// LooseFire, an invisible burning patch the lizard man's fire bomb leaves, hurting whatever
// touches it for two seconds while a flames burst shows the fire.
#include "objects/game_object.h"
#include "props/ph_prop.h"

#include <cstdint>

struct AnimChannelStack;

inline constexpr int32_t kIceTrailUpdates = 90;
inline constexpr int32_t kIceImpactBursts = 3;
inline constexpr int32_t kIceSprayParticles = 30;
inline constexpr int32_t kLooseFireTicks = 120;
inline constexpr int kFireBombFires = 5;

class Ice : public GameObject {
  public:
    Ice(const Vec3* position, int16_t heading);
    const char* className() const override { return "Ice"; }
    void update() override;
    void draw() override;

    const char* lumpName = "icesheet.lmp";
    const char* modelName = "icesheet.vif";
    const char* textureName = "icesheet.tex";
    const char* chunksModelName = "icesheetchunks.vif";
    const char* chunksTextureName = "icesheetchunks.tex";
    uint8_t* model = nullptr;
    uint8_t* texture = nullptr;

  private:
    void burst();
};

// One piece of a burst sheet: trails mist for its first 90 updates and throws a spray at each
// of its first three floor impacts. Never saved.
class PhIce : public PhProp {
  public:
    PhIce(const Vec3* position, const char* lump, const char* modelName, const char* textureName, uint64_t partMask);
    const char* className() const override { return "PhIce"; }
    void update() override;

    int32_t trailFrames = 0;
    int32_t impactBursts = 0;
};

// A piece of a frozen creature: a physics prop of its own type, nothing more.
class LooseIceChunk : public PhProp {
  public:
    LooseIceChunk(const Vec3* position, uint64_t partMask);
    const char* className() const override { return "LooseIceChunk"; }
};

class LooseFire : public GameObject {
  public:
    explicit LooseFire(const Vec3* position);
    const char* className() const override { return "LooseFire"; }
    void update() override;
    void touch(GameObject* other) override;

    int32_t endTick = 0;
};

// Breaks a frozen creature's posed model into ice chunks: the cue "expl_ice1..3.anm" at the
// position, then radius (truncated) chunks at evenly spaced points of the model's point
// stream, moved forwardOffset along the heading. Only the cue when the count is below 1 or
// the model has fewer points than chunks.
void shatterIntoIceChunks(const uint8_t* model, AnimChannelStack* pose, const Vec3& position, int16_t heading,
                          float radius, float scale, float forwardOffset);

// The end of a fire bomb's flight: its after-effect cue on the bomb and five burning patches
// on the floor under it, each with a flames burst. The caller deletes the bomb.
void spawnFireBombFires(GameObject* bomb);
