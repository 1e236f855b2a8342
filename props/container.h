#pragma once
// Containers: pots, jars, crates, barrels, baskets, pallets, urns and powder kegs. Heroes push
// them; they splash into water and stir it while moving there; a breakable one shatters into
// debris with dust, a crash and maybe loot; a powder keg is lit by use or a hit and explodes.
#include "objects/game_object.h"
#include "player/items.h"

#include <cstddef>
#include <cstdint>

// Container kind bits.
namespace ContainerKind {
constexpr uint32_t Breakable = 0x001;
constexpr uint32_t PowderKeg = 0x004;
constexpr uint32_t NotPushable = 0x008;
constexpr uint32_t NoLoot = 0x020;
constexpr uint32_t ClayPotSound = 0x040;
constexpr uint32_t CrateSound = 0x080;
constexpr uint32_t BarrelSound = 0x100;
constexpr uint32_t EveryPart = 0x200;
constexpr uint32_t StoneDust = 0x400;
} // namespace ContainerKind

inline constexpr int kContainerStateSize = 28;
inline constexpr int32_t kKegFuseFrames = 180;

class Container : public GameObject {
public:
    Container(const Vec3* position, int16_t heading, const char* lump, const char* modelName,
              const char* textureName, const char* brokenModel, const char* brokenTexture,
              float radius, float height, uint32_t kind, ObjectParams params);
    // The bare container a saved state fills.
    Container(const Vec3* position, int16_t heading, ObjectParams params);

    const char* className() const override { return "Container"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t hitFlags) override;
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;
    int restoreState(const void* record, size_t size) override;
    int saveState(void* record) override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;

    const char* lumpName = nullptr;
    const char* modelName = nullptr;
    const char* textureName = nullptr;
    const char* brokenModel = nullptr;
    const char* brokenTexture = nullptr;
    uint8_t* model = nullptr;
    int32_t modelSize = 0;
    uint8_t* texture = nullptr;
    uint32_t kind = 0;
    float pushVelocity[2] = {0, 0};
    int32_t fuse = 0;
    int32_t fuseSound = -1;
    uint8_t inWater = 0;
    int32_t state = 0; // 0 intact, 1 breaks or explodes at the next update, 2 fuse burning

private:
    void resolveModel();
    void explode(const char* sound);
    void breakApart();
    void emitFuseParticles();
};

// The explosion of a powder keg or a trapped chest at an object: sound, burst, area damage,
// scorch and light. The caller deletes the object.
void explodeLikeKeg(GameObject* source, const char* sound);
// Debris: a thrown PhProp for every (or every second) part of the broken model.
void throwDebris(const Vec3& position, const char* lump, const char* model, const char* texture,
                 bool everyPart, int32_t creationFlags);
