#pragma once
// A piece of gore: a tumbling physics prop of "gutchunks.vif" that drips while it rises and
// leaves blood marks on the floor where it bounces and comes to rest. A dripper is an
// invisible drop that marks the floor as it falls and goes at its first bounce; pieces stay.
#include "props/ph_prop.h"

#include <cstdint>

namespace Gore {
constexpr int32_t Dripper = 0x1; // invisible, gone at its first bounce
constexpr int32_t Yellow = 0x2;
constexpr int32_t Green = 0x4;   // before yellow when both are set
constexpr int32_t NoMarks = 0x8; // leaves no floor marks
} // namespace Gore

// The creation flags of a gore piece's physics prop.
inline constexpr int32_t kGutChunkCreation = 2625;

class GutChunk : public PhProp {
  public:
    // The physics prop of "gutchunks.vif" in "fx.lmp" with the texture ("gutchunks.tex" or
    // "gutchunks_yellow.tex") and the parts of the mask; no start velocity of the caller's.
    GutChunk(const Vec3* position, const char* textureName, uint64_t partMask, int32_t goreFlags);
    // A gore piece cut from a posed character: the character's own lump, model and texture
    // showing the parts of the mask, placed by the bone of its main part as
    // PhProp::spawnAtBone places pieces; null when no pool block is free.
    static GutChunk* spawnAtBone(const Vec3& origin, int16_t heading, const VifHeader& posedModel,
                                 AnimChannelStack* posedAnimation, const char* lump,
                                 const char* modelName, const char* textureName, uint64_t partMask,
                                 int32_t creationFlags, int32_t goreFlags);
    const char* className() const override { return "GutChunk"; }
    void update() override;
    void draw() override;

    int32_t goreFlags;
    float previousVerticalSpeed = 0; // per frame, at the end of the previous update
    int32_t bounceMarksLeft = 2;
    uint8_t settled = 0;

private:
    GutChunk(AtBone, const Vec3& origin, int16_t heading, const VifHeader& posedModel,
             AnimChannelStack* posedAnimation, const char* lump, const char* modelName,
             const char* textureName, uint64_t partMask, int32_t creationFlags, int32_t goreFlags);
};
