// The weapon rack.
#include "props/weapon_rack.h"

#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "player/equipment_models.h"
#include "player/item_values.h"
#include "player/random_items.h"
#include "props/gold.h"
#include "props/ph_prop.h"
#include "props/world_part.h"
#include "render/model_draw.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kArrowCount = 40;
constexpr uint32_t kDroppedWeaponFlags = 0x2A;

// The equipment model row of the item: its type's equipment model plus its quality.
const EquipmentModelRow* rackModelRow(const ItemInstance& item) {
    const ItemType* t = itemTypeOf(&item);
    // Returns null when the item has no type; otherwise the row index is the type's equipModel
    // plus the item's variant.
    return t ? equipmentModelRow(t->equipModel + itemVariant(item)) : nullptr;
}

} // namespace

// For example, with r 0.5, grade 1, goldScale 1 and no "random" parameter: 1.0 × 1.0 × 200 = 200;
// with "random" set to "1.5" it is 300, and non-numeric text makes strtod return 0, so the result
// is 0.
double WeaponRack::targetValue(double r, double grade, double goldScale, const char* randomParam) {
    double v = (0.95 + 0.1 * r) * (0.8 + 0.2 * grade) * (200.0 * goldScale);
    if (randomParam) v *= std::strtod(randomParam, nullptr);
    // The truncation to int is defined only in range: NaN and below 0 give 0.
    if (!(v > 0.0)) return 0.0;
    // The cap keeps int(v) in the constructor within range.
    return v > double(INT32_MAX) ? double(INT32_MAX) : v;
}

WeaponRack::WeaponRack(const Vec3* at, int16_t facing, ObjectParams list) : GameObject(at, nullptr, list) {
    flags |= NotSolid | Usable;
    heading = facing;
    drawRadius = 40;
    const double r = double(gameRandom()) / 65536.0;
    const double v = targetValue(r, levelGrade, goldScaleFactor(), findParam(list, "random"));
    // When no item is found for the value, the rack falls back to 40 arrows.
    if (!pickRandomItem(&item, int(v), 0)) {
        parseItemDescriptor("arrows", &item);
        item.count = kArrowCount;
    }
}

int WeaponRack::interactPrompt(uint16_t* text, int) {
    writePromptText(text, "SearchWeaponRack");
    return 1;
}

void WeaponRack::interact(int) {
    const EquipmentModelRow* row = rackModelRow(item);
    // A weapon without a model row is not dropped; the rack goes all the same.
    if (item.count != 0 && row) {
        const Vec3 p{position.x, position.y, position.z + 36.0f};
        // The weapon is created 36 units above the rack and carries a copy of the item.
        createPooledObject<PhProp>(&p, "equipmnt.lmp", row->model, row->texture, uint64_t(1),
                                   int32_t(kDroppedWeaponFlags), &item);
    }
    // The rack is deleted on every path, so nothing may touch it after this line.
    delete this;
}

void WeaponRack::draw() {
    const EquipmentModelRow* row = rackModelRow(item);
    if (!row) return;
    setItemGlow(item, 5.0f);
    // Rotating the heading by 3000 and then by the tilt about axis 0 sets the pose on the rack.
    const Angle16 h = Angle16(heading + 3000);
    const float c = cosAngle16(h), s = sinAngle16(h);
    Matrix43 m = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {position.x, position.y, position.z - 14.0f}}};
    Angle16 tilt = 16384;
    const ItemType* t = itemTypeOf(&item);
    // Categories 0 and 1 sit 14 units above the position instead of 14 below and tilt by three
    // quarter turns instead of one.
    if (t && (t->category == 0 || t->category == 1)) {
        m.m[3][2] = position.z + 14.0f;
        tilt = Angle16(49152);
    }
    rotateMatrix33(m, 0, tilt);
    // Every part is drawn (mask all ones); the tank, by contrast, passes 0.
    drawModel(row->modelData, row->textureData, &position, &m, nullptr, ~uint64_t(0));
}
