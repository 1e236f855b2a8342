#pragma once
// Props: models lying or tumbling in the world (dropped items, armour and gore pieces, ice
// chunks, arrow embers). A tumbling prop bounces on the floor and against walls, comes to
// rest after 180 updates and, when it stays scheduled, sinks into the floor and goes.
#include "engine/math/matrix.h"
#include "objects/game_object.h"
#include "render/vif_model.h"

#include <cstdint>

// Creation flags of the main constructor and Prop::initMotion.
namespace PropCreate {
constexpr int32_t Scatter = 0x1;        // horizontal velocity up to +-62
constexpr int32_t Spin = 0x2;           // spin 2000 per update
constexpr int32_t Centred = 0x4;        // position moved by the box centre
constexpr int32_t Toss = 0x8;           // horizontal velocity up to +-112
constexpr int32_t Burst = 0x10;         // up to +-162, and up to 480 upwards
constexpr int32_t Hop = 0x20;           // 130..160 upwards
constexpr int32_t Leap = 0x40;          // 260..320 upwards
constexpr int32_t AtRest = 0x80;        // starts at rest
constexpr int32_t StayScheduled = 0x100; // sinks and goes after resting; never saved
constexpr int32_t WoodLanding = 0x2000;
constexpr int32_t MetalLanding = 0x4000;
} // namespace PropCreate

// Prop::propFlags.
namespace PropFlag {
constexpr uint16_t AtRest = 0x1;        // no motion, transform frozen
constexpr uint16_t KeepScheduled = 0x2; // stays scheduled after resting
constexpr uint16_t Transient = 0x4;     // (resting constructor) counted as a transient prop
constexpr uint16_t WoodLanding = 0x8;
constexpr uint16_t MetalLanding = 0x10;
} // namespace PropFlag

inline constexpr int16_t kPropRestFrames = 180;
// Prompt buffers handed to interactPrompt hold at least this many UTF-16 units.
inline constexpr int kInteractPromptUnits = 128;

class Prop : public GameObject {
public:
    // The bare prop the level class "Prop" makes before its saved state is restored.
    Prop(const Vec3* position, int16_t heading);
    // A resting prop (what items and landed physics props become).
    Prop(const Vec3* position, const char* lump, const char* modelName, const char* textureName,
         uint64_t partMask, int16_t propFlags, const Matrix43* transform);
    // The main constructor: a prop thrown by the creation flags.
    Prop(const Vec3* position, const char* lump, const char* modelName, const char* textureName,
         uint64_t partMask, int32_t creationFlags);

    void initMotion(int32_t creationFlags);
    const char* className() const override { return "Prop"; }
    void update() override;
    void draw() override;
    // The prop's record (props/prop_state.h): 24 or 32 bytes. A restored prop is transient;
    // a damaged record is not applied and the prop deletes itself.
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    // The rotation by the heading that props draw with, translated to the position.
    static void headingTransform(Matrix43& out, int16_t heading, const Vec3& position);
    // The box of the parts selected by the mask (only parts below the part count, only
    // records inside the entry): centre per axis and the height of the centre above the
    // lowest point. No selected part gives centre 0 and height 0. False when none.
    static bool partBoxCentre(const VifHeader& model, uint64_t partMask, Vec3* centre,
                              float* halfHeight, int8_t boxMin[3] = nullptr,
                              int8_t boxMax[3] = nullptr);

    // What drawing reads lies together after the object's own fields, the transform on the
    // next cache line; the names, read at set-up, come last.
    uint8_t* model = nullptr;
    int32_t modelSize = 0; // bytes of the model entry; every header read is checked against it
    uint16_t propFlags = 0;
    int16_t spin = 0;
    uint8_t* texture = nullptr;
    uint64_t partMask = 0;
    int32_t lastPromptTick = 0;
    int16_t restCountdown = 0;
    Matrix43 transform = {};
    Vec3 boxCentre{0, 0, 0};
    float velocityX = 0, velocityY = 0; // units per second
    float halfHeight = 0;
    const char* lumpName = nullptr;
    const char* modelName = nullptr;
    const char* textureName = nullptr;

    VifHeader modelHeader() const { return VifHeader{model, modelSize}; }

protected:
    struct BaseOnly {};
    // The GameObject part only: for classes that set the rest themselves.
    Prop(const Vec3* position, BaseOnly);
    void resolveAssets(const char* lump, const char* modelEntry, const char* textureEntry);
};

// An invisible ember thrown by a fire arrow's hit: trails fire and smoke particles for 171
// updates.
class ParticleProp : public Prop {
public:
    explicit ParticleProp(const Vec3* position);
    const char* className() const override { return "ParticleProp"; }
    void update() override;
};
