// Chests: content, trap and variant at construction; opening with the thrown items; the gold
// pick-up; the actions at the clip's end; the bomb; saved state.
#include "props/chest.h"

#include "anim/anim_clip.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "engine/text_table.h"
#include "kot/system/bytes.h"
#include "level/level_params.h"
#include "objects/membership.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/random_items.h"
#include "props/container.h"
#include "props/prop_hooks.h"
#include "props/gold.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "props/prop.h"
#include "render/emitter_defs.h"
#include "render/model_shadow.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/vif_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Shared by interact, which plays the opening clip, and showOpen, which restores a chest already
// open, so both push the clip in the same way.
constexpr uint16_t kOpenClipFlags = kAnimKeep | kAnimHold; // 0x204

// One row per chest kind, in the same order as registerChestRows, with kChestKindCount rows. The
// code reads each row by position: entry 0 is the lump, entry 1 the model, entry 2 the texture
// (read by draw), entry 3 the opening clip (read by clipOf), and a null-named entry ends the row.
// The two basket rows share one lump.
AssetTableRow kChestAssets[kChestKindCount][5] = {
    {assetLumpRow("chest.lmp"), {"chest_large.vif", {}}, {"chest_large.tex", {}},
     {"chest_large_open.anm", {}}, {nullptr, {}}},
    {assetLumpRow("chest2.lmp"), {"chest2.vif", {}}, {"chest2.tex", {}}, {"chest2.anm", {}},
     {nullptr, {}}},
    {assetLumpRow("chest3.lmp"), {"chest3.vif", {}}, {"chest3.tex", {}}, {"chest3.anm", {}},
     {nullptr, {}}},
    {assetLumpRow("ox_chest.lmp"), {"onyx_chest.vif", {}}, {"onyx_chest.tex", {}},
     {"onyx_chest.anm", {}}, {nullptr, {}}},
    {assetLumpRow("icechst1.lmp"), {"ice_chest_large.vif", {}}, {"ice_chest_large.tex", {}},
     {"ice_chest_large_open.anm", {}}, {nullptr, {}}},
    {assetLumpRow("baskets.lmp"), {"wickbasketa.vif", {}}, {"wickbasketa.tex", {}},
     {"wickbasketa_open.anm", {}}, {nullptr, {}}},
    {assetLumpRow("baskets.lmp"), {"wickbasketb.vif", {}}, {"wickbasketb.tex", {}},
     {"wickbasketb_open.anm", {}}, {nullptr, {}}},
};

// An exact match on the whole level name.
bool levelIs(const char* name) { return std::strcmp(currentLevelName, name) == 0; }

// A real number from level data, held to a range the arithmetic can take.
float realParam(const char* text, float fallback) {
    // Missing text gives the fallback; text strtof cannot parse gives 0.
    if (!text) return fallback;
    const float v = std::strtof(text, nullptr);
    // NaN is the only value not equal to itself, so it becomes 0. Anything else is clamped, so
    // "1e30" reads as 1e6 and later products stay finite.
    if (!(v == v)) return 0.0f;
    return std::fmax(-1.0e6f, std::fmin(1.0e6f, v));
}

void reportRefusedChest() {
    // Reports only the first refusal of the run, however many chests a bad block holds.
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "object block: refused the saved state of a Chest\n");
}

const uint8_t* clipOf(const AssetTable* table) {
    // Entry 3 of an asset row is the opening clip. A null table gives a null clip, and callers
    // then skip the clip.
    return table ? static_cast<const uint8_t*>(table[3].data) : nullptr;
}

} // namespace

// Worked example: with factor 1, draw 27 and goldPileFactor() at 2, the draw gives 27 mod 10 + 10
// = 17, and 2 x 17 x 1 = 34 gold.
int16_t chestGold(float factor, uint32_t draw) {
    const float g = std::trunc(goldPileFactor() * float((draw % 10) + 10) * factor);
    // The negated test also turns NaN into 0, and a zero or negative factor gives no gold.
    if (!(g > 0.0f)) return 0;
    return g > 32767.0f ? int16_t(32767) : int16_t(g);
}

// An out-of-range kind falls back to row 0, both for the base's asset table and for chestKind, so
// the two agree.
Chest::Chest(const Vec3* position, int16_t headingIn, ObjectParams paramsIn, int kind)
    : GameObject(position, &kChestAssets[kind < 0 || kind >= kChestKindCount ? 0 : kind][0],
                 paramsIn) {
    heading = headingIn;
    chestKind = uint8_t(kind < 0 || kind >= kChestKindCount ? 0 : kind);
    bindKind(chestKind);
    // A draw below 2000 traps the chest except on cellar1 and tutor. A non-zero "bomb" parameter
    // traps it on any level.
    const bool chance = gameRandom() < 2000;
    trapped = (chance && !levelIs("cellar1") && !levelIs("tutor")) ? 1 : 0;
    if (getIntParam("bomb") != 0) trapped = 1;
    // The "gold" parameter scales the pile, defaulting to 1. The two level flag bits multiply by 2
    // and 3, so with both set the factor is six times the parameter.
    float factor = realParam(findParam(paramsIn, "gold"), 1.0f);
    if (levelFlags & 0x100000) factor *= 2.0f;
    if (levelFlags & 0x200000) factor *= 3.0f;
    gold = chestGold(factor, gameRandom());
    // The draw is still taken on tutor, but its gold is then zeroed.
    if (levelIs("tutor")) gold = 0;
    flags |= Usable | HasTop | NotAlive;
    height = 25.0f;
    radius = 22.0f;
    // Content bits choose model variants: 1 for under 40 gold, 2 for under 80, 4 for 80 and over,
    // 8 when trapped. For example, 55 gold gives 2. A trapped chest holds no gold.
    int content = gold == 0 ? 0 : (gold < 40 ? 1 : (gold < 80 ? 2 : 4));
    if (trapped) {
        content = 8;
        gold = 0;
    }
    const VifHeader header{const_cast<uint8_t*>(model), modelSize};
    // Starts from every part not hidden by default. Each set content bit k then applies variant
    // k's show and hide masks, so content 8 consults only variant 3.
    uint64_t mask = ~vifHiddenMask(header);
    for (int k = 0; k < 4; ++k) {
        uint64_t show = 0, hide = 0;
        if ((content & (1 << k)) && vifVariant(header, k, &show, &hide)) mask = (mask | show) & ~hide;
    }
    partMask = uint32_t(mask);
}

// Releases the channels that interact or showOpen pushed.
Chest::~Chest() { releaseAnimChannels(animation); }

// Called by the constructor and by restoreState, since the saved kind may differ from the
// constructed one. It sets the model pointer and size that draw, update and the variant mask read.
void Chest::bindKind(int kind) {
    bindResources(&kChestAssets[kind][0]);
    const VifHeader header = requireModelEntry(kChestAssets[kind][0].name, kChestAssets[kind][1].name);
    model = header.data;
    modelSize = header.size;
}

// A closed chest offers to open. An open chest with gold offers the pick-up with its amount. An
// open, empty chest leaves the string empty. The result is 1 in every case.
int Chest::interactPrompt(uint16_t* text, int) {
    char16_t* out = reinterpret_cast<char16_t*>(text);
    out[0] = 0;
    if (opened == 0) {
        formatText(out, kInteractPromptUnits, lookupText("OpenChest"));
    } else if (gold > 0) {
        formatText(out, kInteractPromptUnits, lookupText("PickUpGold"), {TextArg(int32_t(gold))});
    }
    return 1;
}

void Chest::interact(int player) {
    // A second use of an opened chest takes the gold. A part mask of 1 leaves only part 0 drawn,
    // and the gold hook is optional.
    if (opened != 0) {
        partMask = 1;
        playFxOnObject("game_pu_coin.anm", this, 1.0f);
        if (propHooks.addGoldWithCoinEffect) propHooks.addGoldWithCoinEffect(player, position, gold);
        gold = 0;
        return;
    }
    playFxOnObject("door_wdchst_open.anm", this, 1.0f);
    const uint8_t* clip = clipOf(assets);
    // The clip is pushed only while the animation stack has room.
    if (clip && animation.count < animation.capacity) pushAnimationInstant(animation, clip, kOpenClipFlags);
    opened = 1;
    // Scheduling runs update every frame until the clip holds at its end. openTick starts the
    // trap's timer.
    scheduleEveryFrame(this);
    openTick = gameTick;
    // With no gold the chest cannot be used again. With gold it stays usable for the pick-up.
    if (gold == 0) flags &= ~uint32_t(Usable);
    const Vec3 from{position.x, position.y, position.z + 12.0f};
    // Reads "item" parameters numbered from 0 and stops at the first missing number.
    for (int n = 0;; ++n) {
        const char* text = findParam(params, "item", n);
        if (!text) break;
        ItemInstance item{};
        parseItemDescriptor(text, &item);
        throwItemAimed(from, heading, 1.0f, item);
    }
    const int potions = getIntParam("potions");
    // The potion count is capped at 64 throws.
    for (int i = 0; i < potions && i < 64; ++i) {
        ItemInstance item{};
        pickPotion(&item);
        throwItemAimed(from, heading, 1.0f, item);
    }
    // Each "random" parameter is a worth factor. For example, with goldScaleFactor() at 1, factor
    // 1 and a draw of 32768, u is 0.5, giving 300 x (0.95 + 0.05) = 300. Each flag bit doubles the
    // worth, so both bits give 4x.
    for (int n = 0;; ++n) {
        const char* text = findParam(params, "random", n);
        if (!text) break;
        const float factor = realParam(text, 0.0f);
        const float u = float(gameRandom()) / 65536.0f;
        float worth = std::trunc(goldScaleFactor() * 300.0f * (0.95f + (0.1f * u)) * factor);
        if (levelFlags & 0x100000) worth *= 2.0f;
        if (levelFlags & 0x200000) worth *= 2.0f;
        // Worth is held to 0..2e9 before the int conversion, and NaN gives 0.
        const int value = !(worth > 0.0f) ? 0 : (worth > 2.0e9f ? 2000000000 : int(worth));
        const int bag = int(gameRandom() % 3);
        ItemInstance item{};
        // The bag is 0, 1 or 2. A pick that fails throws nothing for that parameter.
        if (!pickRandomItem(&item, value, bag)) continue;
        throwItemAimed(from, heading, 1.0f, item);
    }
}

void Chest::update() {
    advanceAnimations(animation, 1.0f, position);
    if (trapped) {
        const VifHeader header{const_cast<uint8_t*>(model), modelSize};
        // The attachment index is a signed byte in the model data, or 0 when the model is too
        // short to hold it.
        const int index = modelSize > kVifAttachIndexField ? int8_t(model[kVifAttachIndexField]) : 0;
        Vec3 at, direction;
        attachmentPosition(header, position, heading, &animation, index, &at, &direction, 1.0f);
        Vec3 p;
        randomInUnitSphere(p);
        // These are the same spark and ember velocities as Container::emitFuseParticles.
        emitParticle(&containerSparkEmitter, at,
                     Vec3{p.x * 5.0f, p.y * 5.0f, 25.0f * std::fabs(p.z)}, 0.0f);
        randomInUnitSphere(p);
        emitParticle(&containerEmberEmitter, at,
                     Vec3{p.x * 1.28f, p.y * 1.28f, 1.28f * 24.72f * std::fabs(p.z)}, 0.0f);
        // A trapped chest explodes on the first tick more than 90 past its opening. The return
        // after the delete keeps the freed object untouched.
        if (gameTick - openTick > 90) {
            explodeLikeKeg(this, "spel_hit_fireball.anm");
            delete this;
        }
        return;
    }
    // This is the only place opened reaches 2.
    if (animation.flags & kAnimHeldAtEnd) {
        opened = 2;
        // The actions may delete the chest: it leaves its list only while it lives.
        ObjectRef self(this);
        runActions(1);
        if (self.get() == this) unlinkAll(&schedule);
    }
}

void Chest::draw() {
    Matrix43 transform;
    Prop::headingTransform(transform, heading, position);
    // A chest with no clip pushed draws without a pose, and partMask picks the parts drawn.
    AnimChannelStack* pose = animation.count > 0 ? &animation : nullptr;
    const uint8_t* texture = assets ? static_cast<const uint8_t*>(assets[2].data) : nullptr;
    drawModelShadow(model, &transform, pose);
    drawModel(model, texture, &position, &transform, pose, partMask);
}

// The record is 12 bytes, little-endian: part mask at 0, gold at 4, trapped at 6, kind at 7,
// opened at 8. openTick and the clip time are not saved.
int Chest::saveState(void* record) {
    uint8_t* p = static_cast<uint8_t*>(record);
    KOT::storeU32LE(p, partMask);
    KOT::storeU16LE(p + 4, uint16_t(gold));
    p[6] = trapped;
    p[7] = chestKind;
    KOT::storeU32LE(p + 8, uint32_t(opened));
    return kChestStateSize;
}

// Pushes the clip and sets its time to the clip's length, so the last pose shows without playing.
void Chest::showOpen() {
    const uint8_t* clip = clipOf(assets);
    if (!clip || animation.count >= animation.capacity) return;
    pushAnimationInstant(animation, clip, kOpenClipFlags);
    animation.channels[0].time = float(anmClipLength(clip));
}

int Chest::restoreState(const void* record, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    // The kind indexes the seven asset tables.
    if (!p || size < size_t(kChestStateSize) || p[7] >= kChestKindCount) {
        reportRefusedChest();
        deleteLater();
        return int(size < size_t(kChestStateSize) ? size : size_t(kChestStateSize));
    }
    partMask = KOT::loadU32LE(p);
    // A negative saved gold becomes 0; for example, 0xFFFF reads as -1 and is stored as 0.
    const int16_t savedGold = int16_t(KOT::loadU16LE(p + 4));
    gold = savedGold < 0 ? int16_t(0) : savedGold;
    // Any non-zero byte reads as trapped.
    trapped = p[6] != 0 ? 1 : 0;
    chestKind = p[7];
    opened = int32_t(KOT::loadU32LE(p + 8));
    // bindKind leaves partMask alone, so the saved mask, with its variants and pick-up state,
    // stays in effect.
    bindKind(chestKind);
    if (opened != 0) {
        // Shown open; a chest saved while opening is not scheduled and fires nothing.
        showOpen();
        // A restored open chest with gold left stays usable for the pick-up.
        if (gold == 0) flags &= ~uint32_t(Usable);
    }
    return kChestStateSize;
}

namespace {

// One factory per kind. The template argument fixes the kind, so every factory has the signature
// the registry takes.
template <int Kind>
GameObject* makeChest(const Vec3& position, int16_t heading, ObjectParams params) {
    return createPooledObject<Chest>(&position, heading, params, Kind);
}

} // namespace

// Kinds 0 to 6 follow the rows of kChestAssets.
void registerChestRows(ObjectClassRegistry& registry) {
    registry.add("Chest", makeChest<0>);
    registry.add("Chest2", makeChest<1>);
    registry.add("Chest3", makeChest<2>);
    registry.add("OnyxChest", makeChest<3>);
    registry.add("IceChestLarge", makeChest<4>);
    registry.add("WickBasketA", makeChest<5>);
    registry.add("WickBasketB", makeChest<6>);
}
