#pragma once
// QuilletBlade: the magic sword a hero summons. It hovers near its caster, picks out enemies
// on its own (winds up, charges and slashes them) and whirls around a mobbed caster, for 30
// seconds. It steers toward a goal point with small gains and damping and always wobbles a
// little, so it drifts and sways. Its look is an ordinary weapon of the item table (dagger to
// greatsword by the spell level); its damage grows with the level. liveBladeCount
// (objects/object_tasks.h) counts the blades alive.
#include "engine/math/matrix.h"
#include "objects/game_object.h"
#include "player/items.h"

#include <cstdint>

class QuilletBlade : public GameObject {
public:
    enum State : int32_t { Follow = 0, WindUp = 1, Charge = 2, Slash = 3, Whirl = 4 };

    // kind 0-4 (the spell level - 1): the weapon look and power = kind + 1; the caster may be
    // null (then the blade only follows nothing and searches around itself).
    QuilletBlade(const Vec3* position, int16_t heading, GameObject* caster, int kind);
    ~QuilletBlade() override;

    const char* className() const override { return "QuilletBlade"; }
    void update() override;
    void draw() override;

    ObjectRef casterLink;
    ObjectRef targetLink;     // the current victim
    ItemInstance item{};      // the weapon it looks like
    int32_t counter = 0;      // frames in the current state
    int32_t power = 0;        // damage multiplier
    int32_t life = 0;         // frames left
    float yaw = 0, pitch = 0, roll = 0;                // Angle16 units
    float yawSpeed = 0, pitchSpeed = 0, rollSpeed = 0;
    int32_t state = Follow;
    Vec3 velocity{0, 0, 0};   // units a frame
    Vec3 goal{0, 0, 0};

private:
    // Follow: search the caster's surroundings for victims; may change the state.
    void search(const Vec3& casterPoint);
    void strikeNearest();
    // Glitter from random points of the weapon model placed by the blade's matrix.
    void emitGlitter(const uint8_t* weapon, const Matrix43& matrix);
};

// Frames a blade lives, and the descriptor of each kind (4 and anything else: the last).
inline constexpr int32_t kBladeLife = 1800;
const char* bladeDescriptor(int kind);
