// Item models in the panels: the per-kind poses, the shadow pass and the glow.
#include "player/item_drawing.h"

#include "engine/math/matrix.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "player/equipment_models.h"
#include "player/item_values.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "render/vif_model.h"

#include <algorithm>
#include <cstring>

namespace {

// Exact, case-sensitive match of the type's name against any of the given names.
bool named(const ItemType& t, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(t.name, n) == 0) return true;
    return false;
}

// Lowest box minimum and highest box maximum in y over every part; false without a part.
bool modelHeightSpan(const uint8_t* model, int* low, int* high) {
    const VifHeader view = modelView(model);
    const int parts = vifPartCount(view);
    bool any = false;
    // Without any readable part box these starting values are returned unchanged along with false,
    // and the caller then ignores them.
    int lo = 127, hi = -128;
    for (int i = 0; i < parts; ++i) {
        VifPartBox box;
        if (!vifPartBox(view, i, &box)) continue;
        any = true;
        if (box.min[1] < lo) lo = box.min[1];
        if (box.max[1] > hi) hi = box.max[1];
    }
    *low = lo;
    *high = hi;
    return any;
}

// One rotation step; axis -1 marks an unused slot, which is skipped when the matrix is built.
struct Turn {
    int axis;
    int32_t angle;
};

} // namespace

// Worn kinds use the equip model and the rest use the inventory model. The panel base point comes
// from tweak values, and the per-kind branch chooses scale, offset and turns. The result is a
// scaled rotation, plus a position moved so the model's vertical centre sits on that point. A pose
// left at scale 0 or without a model tells the caller to draw nothing.
InventoryItemPose inventoryItemPose(const ItemInstance& item, int32_t player, int32_t rowPosition,
                                    bool shadow) {
    InventoryItemPose pose{};
    const ItemType* type = itemTypeOf(&item);
    if (!type) return pose;
    const bool worn = type->kind == KindBodyArmor || type->kind == KindGloves ||
                      type->kind == KindBoots || type->kind == KindHelmet;
    const EquipmentModelRow* row =
        equipmentModelRow(worn ? itemEquipModelIndex(item) : itemModelIndex(item));
    if (!row || !row->modelData) return pose;
    pose.model = row->modelData;
    pose.texture = row->textureData;

    float x = float(int32_t(tweak::shop_drawitem_x)) + (player != 0 ? 47.0f : 0.0f);
    float y = float(int32_t(tweak::shop_drawitem_y1));
    // Deeper rows sit lower in z: a row at position 62 is lowered by 10 units.
    float z = tweak::shop_drawitem_z - float(rowPosition) / 6.2f;
    if (shadow) {
        // The shadow copy is drawn slightly displaced from the item so that it shows as a dark
        // offset behind it.
        x += 0.35f;
        y += 1.21f;
        z -= 0.51f;
    }
    const int32_t yaw = int32_t(tweak::shop_drawitem_yaw);
    const int32_t pitch = int32_t(tweak::shop_drawitem_pitch);
    const int32_t roll = int32_t(tweak::shop_drawitem_roll);

    int low = 0, high = 0;
    const bool hasParts = modelHeightSpan(row->modelData, &low, &high);
    // Integer midpoint of the y span: a span of -10..30 gives centre 10.
    const int centre = hasParts ? (high + low) / 2 : 0;

    float scale = 0;
    Vec3 offset{0, 0, 0};
    Turn turns[3] = {{-1, 0}, {-1, 0}, {-1, 0}};
    const uint8_t kind = type->kind;
    // The Gem bit is tested before any kind, so a gem's own kind never picks its pose.
    if (item.modifiers & ItemMod::Gem) {
        scale = 2.0f;
        turns[0] = {0, 0x2000};
        turns[1] = {2, yaw};
    } else if (kind == KindBodyArmor && named(*type, {"platemail", "hplatemail"})) {
        scale = 0.274f;
        offset.z = 0.62f + 1.114f;
        turns[0] = {0, 0x4000};
        turns[1] = {2, yaw};
    } else if (kind == KindBodyArmor) {
        scale = 0.37f;
        offset.z = 0.62f;
        turns[0] = {0, 0x4000};
        turns[1] = {2, yaw};
    } else if (type->bag == BagArmor && kind == KindShield) {
        scale = 0.388f;
        offset.z = 0.41f + 0.87f - 1.031f;
        turns[0] = {0, 0x4000};
        turns[1] = {2, yaw};
    } else if (kind == KindBoots) {
        scale = 0.43f;
        offset.z = -1.89f - 0.83f;
        turns[0] = {2, yaw};
    } else if (kind == KindGloves) {
        scale = 0.75f;
        offset.z = -0.94f;
        turns[0] = {0, 0xac7};
        turns[1] = {2, yaw};
    } else if (kind == KindHelmet) {
        scale = 0.68f;
        offset.z = named(*type, {"hplatehelmet", "platehelmet"}) ? -3.0f : -1.5f;
        turns[0] = {2, yaw};
    } else if (kind == KindRing) {
        scale = 3.38f;
        offset.z = -0.73f;
        turns[0] = {0, 8000};
    } else if (kind == KindAmulet) {
        scale = 0.93f;
        offset = Vec3{-1.0f, 3.919f, 0.95f};
        turns[0] = {0, 0x1b64};
    } else if (kind == KindNotWearable) {
        scale = 0.37f;
        if (named(*type, {"healingpotion", "leshealingpotion", "exhealingpotion", "rejuvpotion",
                          "lesrejuvpotion", "exrejuvpotion", "recallpotion"}))
            offset.z = -2.0f;
        else if (named(*type, {"burninghands", "acidarrow", "meteorswarm", "circleofprotection"}))
            offset.z = -1.0f;
        turns[0] = {2, yaw};
    } else {
        // Weapons and arrows are sized by their height, so every variant shows alike; a flat
        // or partless model has no height and is not drawn.
        if (!hasParts || high - low <= 0) return pose;
        // The scale makes every weapon 18 units tall: a span of 36 gives 0.5 and a span of 9 gives
        // 2.
        scale = 18.0f / float(high - low);
        if (named(*type, {"shortbow"})) offset.z = 2.0f;
        else if (named(*type, {"halberd"})) offset.z = 1.5f;
        turns[0] = {0, roll};
        turns[1] = {1, pitch - 0x4000};
        turns[2] = {2, yaw + 0x4000};
    }

    // The turns are listed in the order they act on the model. Each rotateMatrix33 turns the
    // model's axes before the turns made so far, so the last to act is made first.
    Matrix43 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    for (int i = 2; i >= 0; --i)
        if (turns[i].axis >= 0) rotateMatrix33(m, turns[i].axis, Angle16(uint16_t(turns[i].angle)));
    if (scale < 0) scale = 0;
    pose.scale = scale;
    x += offset.x;
    y += offset.y;
    z += offset.z;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) pose.rotation[r][c] = m.m[r][c] * scale;
    // Subtracts the transformed centre along the model's y axis, so model-space height "centre"
    // lands on the panel point and models of any span stay centred on their row.
    pose.position[0] = x - pose.rotation[1][0] * float(centre);
    pose.position[1] = y - pose.rotation[1][1] * float(centre);
    pose.position[2] = z - pose.rotation[1][2] * float(centre);
    return pose;
}

// Draws a single pass chosen by shadow. Lighting, glow and clipping are set up before the draw and
// restored after it, so the two passes do not share state.
void drawInventoryItem(const ItemInstance* item, int32_t player, int32_t rowPosition, bool shadow,
                       int32_t listBottom) {
    if (!item) return;
    const InventoryItemPose pose = inventoryItemPose(*item, player, rowPosition, shadow);
    if (!pose.model || pose.scale <= 0) return;

    // Zero light colours make the shadow pass draw black; the item pass is lit 25% brighter than
    // normal.
    if (shadow) scaleSceneLightColours(0, 0, 0);
    else scaleSceneLightColours(1.25f, 1.25f, 1.25f);
    // The glow is divided by the pose scale, so a weapon scaled 0.5 gets 1.62, and the shadow pass
    // gets none.
    setItemGlow(*item, shadow ? 0.0f : 0.81f / pose.scale);
    modelDrawFlags |= kModelClip;
    for (int i = 0; i < 4; ++i) modelClipRect[i] = kInventoryItemClip[i];
    // The model renderer lowers the rectangle by 16 units: the list's end is 16 units above.
    if (listBottom != kNoListBottom) modelClipRect[3] = std::min(kInventoryItemClip[3], listBottom - 16);

    // A glowing item (worth 2 or more, not fire, not masterwork) casts no shadow.
    const bool glowing = itemMagicWorth(*item) >= 2 &&
                         !(item->modifiers & (ItemMod::Flaming | ItemMod::FlameBurst | ItemMod::Masterwork));
    // Only the draw is skipped for a glowing item's shadow pass; the lights and settings below are
    // still restored.
    if (!(shadow && glowing)) {
        Matrix43 transform;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) transform.m[r][c] = pose.rotation[r][c];
        // Row 3 of the transform holds the translation, copied from the pose's centred position.
        for (int c = 0; c < 3; ++c) transform.m[3][c] = pose.position[c];
        const Vec3 at{pose.position[0], pose.position[1], pose.position[2]};
        drawModel(pose.model, pose.texture, &at, &transform, nullptr,
                  modelDrawPartMask(modelView(pose.model), 0));
    }

    // Undoes the light scaling and the clip, glow and flag settings made above before any other
    // model is drawn.
    restoreSceneLightColours();
    resetModelDrawSettings();
}
