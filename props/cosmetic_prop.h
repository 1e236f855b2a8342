#pragma once
// Decorations with a model and no behaviour: CosmeticProp (grave walls and gates, a spilled
// sack) and CosmeticPropAnim (flags, banners, trees, bushes, a hut cloth) that plays one clip
// over and over or once, animating every frame only near the view focus point.
#include "anim/anim_channels.h"
#include "objects/game_object.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kCosmeticPropStateSize = 20;
inline constexpr int kCosmeticPropAnimStateSize = 32;
inline constexpr int kCosmeticActivationRadius = 480;

// CosmeticPropAnim kind bits.
namespace CosmeticKind {
constexpr uint32_t StartAtEnd = 0x1; // the clip starts at its end
constexpr uint32_t Hold = 0x2;       // held at the last frame instead of looping
} // namespace CosmeticKind

class CosmeticProp : public GameObject {
public:
    CosmeticProp(const Vec3* position, int16_t heading, uint32_t addFlags, float height,
                 float radius, const char* lump, const char* modelName, const char* textureName);
    // The bare prop a saved state fills.
    CosmeticProp(const Vec3* position, int16_t heading);
    const char* className() const override { return "CosmeticProp"; }
    void draw() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    const char* lumpName = nullptr;
    const char* modelName = nullptr;
    const char* textureName = nullptr;
    uint8_t* model = nullptr;
    uint8_t* texture = nullptr;
};

class CosmeticPropAnim : public GameObject {
public:
    CosmeticPropAnim(const Vec3* position, int16_t heading, float height, float radius,
                     const char* lump, const char* modelName, const char* textureName,
                     const char* clipName, uint32_t kind, int32_t partMask);
    CosmeticPropAnim(const Vec3* position, int16_t heading);
    ~CosmeticPropAnim() override;
    const char* className() const override { return "CosmeticPropAnim"; }
    void update() override;
    void draw() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    const char* lumpName = nullptr;
    const char* modelName = nullptr;
    const char* textureName = nullptr;
    const char* clipName = nullptr;
    uint8_t* model = nullptr;
    uint8_t* texture = nullptr;
    AnimChannelStack animation{1};
    bool active = false;
    int32_t partMask = -1;
    uint32_t kind = 0;

private:
    void start();
};

class ObjectClassRegistry;
// "CosmeticProp", "CosmeticPropAnim", five static and twelve animated decorations.
void registerCosmeticRows(ObjectClassRegistry& registry);
