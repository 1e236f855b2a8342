#pragma once
// Pushable metal crates: a cube on the rigid body, standing on its eight corners with
// springs, sliding with friction, tipping over edges, stacking, pushing other objects aside
// and waking neighbouring crates. A crate sleeps until touched.
#include "objects/game_object.h"
#include "props/rigid_body.h"

#include <cstddef>
#include <cstdint>

// The saved state of a crate: 68 bytes, little-endian.
inline constexpr int kCrateStateSize = 68;
struct CrateState {
    float halfSize;
    int32_t lumpName, modelName, textureName; // string area offsets, -1 none
    Vec3 centre;
    Quat orientation;
    Vec3 momentum;
    Vec3 angularMomentum;
};
// Reads a state of `size` bytes; false when it is short, its half size is not a finite
// positive number or another of its numbers is not finite (the crate then keeps its bare
// state).
bool readCrateState(const uint8_t* bytes, size_t size, CrateState* out);
void writeCrateState(uint8_t* out, const CrateState& state);

inline constexpr int32_t kCrateAwakeFrames = 190;
inline constexpr int32_t kCrateSettleFrames = 30;

class PushPhysicsProp : public GameObject {
public:
    // "MetalCrateLrg" (24), "MetalCrateSml" (15): the lump is always "mtlcrate.lmp".
    PushPhysicsProp(const Vec3* position, int16_t heading, const char* lump, const char* modelName,
                    const char* textureName, float halfSize);
    // The bare crate of the class "PushPhysicsProp" before its state is restored.
    explicit PushPhysicsProp(const Vec3* position);
    const char* className() const override { return "PushPhysicsProp"; }

    void update() override;
    void draw() override;
    void touch(GameObject* other) override;
    // restoreState reads the 68-byte state (names through blockString); saveState writes it.
    int restoreState(const void* record, size_t size) override;
    int saveState(void* record) override;

    // Applies a read state: names through the block's string area, size, body. False (and
    // nothing changed) for a refused state.
    bool applyState(const CrateState& state, const char* lump, const char* model,
                    const char* texture);
    CrateState currentState() const;

    float supportHeight = 0;
    RigidBody body{};
    Vec3 anchor{0, 0, 0};
    int32_t settleCountdown = 0;
    int32_t awakeCountdown = 0;
    float halfSize = 0;
    uint8_t* model = nullptr;
    uint8_t* texture = nullptr;
    const char* lumpName = nullptr;
    const char* modelName = nullptr;
    const char* textureName = nullptr;

private:
    void setSize(float half);
    void pushApart();
};
