// Decorations: construction, the animated one's activation by distance, drawing and the saved
// states.
#include "props/cosmetic_prop.h"

#include "anim/anim_clip.h"
#include "engine/lumps/lump_manager.h"
#include "kot/system/bytes.h"
#include "objects/membership.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "props/prop.h"
#include "render/model_draw.h"
#include "render/scene_light.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// Converts a size to a draw-box byte by clamping and truncating. NaN, zero and negatives give 0,
// because !(v > 0) is true for all of them; 96.7 gives 96 and 300 gives 255.
uint8_t drawBoxByte(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? uint8_t(255) : uint8_t(v);
}

// Converts a size to the saved 16-bit word. NaN is caught by v == v being false and saves as 0.
// Everything else is clamped to the int16 range and truncated toward zero: 84.9 saves as 84, and
// 40000 or +infinity as 32767.
int16_t sizeWord(float v) {
    if (!(v == v)) return 0;
    return int16_t(std::fmax(-32768.0f, std::fmin(32767.0f, v)));
}

// A null lump or entry name skips the lookup and yields null, which leaves a bare object with no
// model.
uint8_t* entryOf(const char* lump, const char* name) {
    return (lump && name) ? requireLumpEntry(lump, name) : nullptr;
}

// A saved flag word never makes a decoration a creature or a hero, and the grid the object
// lives in stays the one it was linked into.
uint32_t restoredFlags(uint32_t saved, uint32_t current) {
    // Only these four bits are kept from the live object; every other bit comes from the save. For
    // example, a saved word with IsHero set still restores without IsHero unless the object
    // already had it.
    constexpr uint32_t kept = IsCreature | IsHero | Hidden | InPropGrid;
    return (saved & ~kept) | (current & kept);
}

// The static flag is shared by both decoration classes, so only the first refused record in the
// process is printed; later refusals are silent.
void reportRefused(const char* className) {
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "object block: refused the saved state of a %s\n", className);
}

} // namespace

// The row's flags are ORed onto whatever the base constructor set. The draw box is derived from
// the given radius and height, and the model and texture are looked up at once.
CosmeticProp::CosmeticProp(const Vec3* position, int16_t headingIn, uint32_t addFlags,
                           float heightIn, float radiusIn, const char* lump,
                           const char* modelEntry, const char* textureEntry)
    : GameObject(position, nullptr, nullptr) {
    heading = headingIn;
    flags |= addFlags;
    height = heightIn;
    radius = radiusIn;
    drawRadius = drawBoxByte(radius);
    drawHeight = drawBoxByte(height);
    lumpName = lump;
    modelName = modelEntry;
    textureName = textureEntry;
    model = entryOf(lumpName, modelName);
    texture = entryOf(lumpName, textureName);
}

// Leaves the names and entries null until restoreState supplies them; draw has nothing to show
// before that.
CosmeticProp::CosmeticProp(const Vec3* position, int16_t headingIn)
    : GameObject(position, nullptr, nullptr) {
    flags |= NotAlive;
    heading = headingIn;
}

void CosmeticProp::draw() {
    Matrix43 transform;
    Prop::headingTransform(transform, heading, position);
    // AltLightSet shifts the scene light set by 10 for this one draw; the colours are restored
    // right after, so later objects are unaffected.
    const bool world = (flags & AltLightSet) != 0;
    if (world) sceneLight.lightSet += 10;
    drawModel(model, texture, &position, &transform, nullptr, ~uint64_t(0));
    if (world) restoreSceneLightColours();
}

// Record layout, all little-endian, 20 bytes: interned lump, model and texture ids at 0, 4 and 8,
// flags at 12, height at 16 and radius at 18 as int16. Sizes lose their fraction, so a height of
// 11.5 comes back as 11.
int CosmeticProp::saveState(void* record) {
    uint8_t* p = static_cast<uint8_t*>(record);
    KOT::storeU32LE(p, uint32_t(internSaveString(lumpName)));
    KOT::storeU32LE(p + 4, uint32_t(internSaveString(modelName)));
    KOT::storeU32LE(p + 8, uint32_t(internSaveString(textureName)));
    KOT::storeU32LE(p + 12, flags);
    KOT::storeU16LE(p + 16, uint16_t(sizeWord(height)));
    KOT::storeU16LE(p + 18, uint16_t(sizeWord(radius)));
    return kCosmeticPropStateSize;
}

int CosmeticProp::restoreState(const void* record, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    // A null or short record deletes the object. Returning the full given size reports the whole
    // record as consumed.
    if (!p || size < size_t(kCosmeticPropStateSize)) {
        reportRefused("CosmeticProp");
        deleteLater();
        return int(size);
    }
    lumpName = blockString(int32_t(KOT::loadU32LE(p)));
    modelName = blockString(int32_t(KOT::loadU32LE(p + 4)));
    textureName = blockString(int32_t(KOT::loadU32LE(p + 8)));
    flags = restoredFlags(KOT::loadU32LE(p + 12), flags);
    // The int16 cast sign-extends the word, so a negative saved size comes back negative, not as a
    // large positive value.
    height = float(int16_t(KOT::loadU16LE(p + 16)));
    radius = float(int16_t(KOT::loadU16LE(p + 18)));
    drawRadius = drawBoxByte(radius);
    drawHeight = drawBoxByte(height);
    // Entries are looked up again from the restored names; nothing is kept from the bare
    // construction.
    model = entryOf(lumpName, modelName);
    texture = entryOf(lumpName, textureName);
    return kCosmeticPropStateSize;
}

CosmeticPropAnim::CosmeticPropAnim(const Vec3* position, int16_t headingIn, float heightIn,
                                   float radiusIn, const char* lump, const char* modelEntry,
                                   const char* textureEntry, const char* clipEntry,
                                   uint32_t kindIn, int32_t mask)
    : GameObject(position, nullptr, nullptr) {
    // start() runs at the end of construction and reads kind and the names set here, so these must
    // all be assigned before it.
    partMask = mask;
    kind = kindIn;
    heading = headingIn;
    flags |= NotSolid | NotAlive;
    height = heightIn;
    radius = radiusIn;
    drawRadius = drawBoxByte(radius);
    drawHeight = drawBoxByte(height);
    lumpName = lump;
    modelName = modelEntry;
    textureName = textureEntry;
    clipName = clipEntry;
    start();
}

CosmeticPropAnim::CosmeticPropAnim(const Vec3* position, int16_t headingIn)
    : GameObject(position, nullptr, nullptr) {
    flags |= NotAlive;
    heading = headingIn;
}

// Releases the animation channels that start() pushed.
CosmeticPropAnim::~CosmeticPropAnim() { releaseAnimChannels(animation); }

// Looks up the model, texture and clip, then replaces any current animation with the clip.
void CosmeticPropAnim::start() {
    model = entryOf(lumpName, modelName);
    texture = entryOf(lumpName, textureName);
    const uint8_t* clip = entryOf(lumpName, clipName);
    // Releasing first lets start() run again, from restoreState, without stacking a second clip.
    releaseAnimChannels(animation);
    if (clip) {
        // Hold plays the clip once and keeps the last frame; otherwise it loops. StartAtEnd moves
        // channel 0 to the clip's length, and only when a channel was actually pushed.
        pushAnimationInstant(animation, clip, (kind & CosmeticKind::Hold) ? kAnimHold : kAnimLoop);
        if ((kind & CosmeticKind::StartAtEnd) && animation.count > 0)
            animation.channels[0].time = float(anmClipLength(clip));
    }
    // The schedule is set even when the clip entry was missing.
    scheduleEvery60th();
}

void CosmeticPropAnim::update() {
    // Activation is recomputed every update against the 480-unit radius.
    active = updateActivation(this, active, kCosmeticActivationRadius);
    advanceAnimations(animation, 1.0f, position);
}

void CosmeticPropAnim::draw() {
    Matrix43 transform;
    Prop::headingTransform(transform, heading, position);
    // With no clip, null is passed instead of an empty stack. partMask is sign-extended to 64
    // bits, so -1 selects every part.
    drawModel(model, texture, &position, &transform, animation.count > 0 ? &animation : nullptr,
              uint64_t(int64_t(partMask)));
}

// Record layout, little-endian, 32 bytes: interned lump, model, texture and clip ids at 0, 4, 8
// and 12, flags at 16, kind at 20, part mask at 24, and height and radius as int16 at 28 and 30.
int CosmeticPropAnim::saveState(void* record) {
    uint8_t* p = static_cast<uint8_t*>(record);
    KOT::storeU32LE(p, uint32_t(internSaveString(lumpName)));
    KOT::storeU32LE(p + 4, uint32_t(internSaveString(modelName)));
    KOT::storeU32LE(p + 8, uint32_t(internSaveString(textureName)));
    KOT::storeU32LE(p + 12, uint32_t(internSaveString(clipName)));
    KOT::storeU32LE(p + 16, flags);
    KOT::storeU32LE(p + 20, kind);
    KOT::storeU32LE(p + 24, uint32_t(partMask));
    KOT::storeU16LE(p + 28, uint16_t(sizeWord(height)));
    KOT::storeU16LE(p + 30, uint16_t(sizeWord(radius)));
    return kCosmeticPropAnimStateSize;
}

int CosmeticPropAnim::restoreState(const void* record, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    // The same refusal as CosmeticProp: the object is deleted and the whole record is reported as
    // read.
    if (!p || size < size_t(kCosmeticPropAnimStateSize)) {
        reportRefused("CosmeticPropAnim");
        deleteLater();
        return int(size);
    }
    lumpName = blockString(int32_t(KOT::loadU32LE(p)));
    modelName = blockString(int32_t(KOT::loadU32LE(p + 4)));
    textureName = blockString(int32_t(KOT::loadU32LE(p + 8)));
    clipName = blockString(int32_t(KOT::loadU32LE(p + 12)));
    flags = restoredFlags(KOT::loadU32LE(p + 16), flags);
    // kind must be restored before start(), which reads its Hold and StartAtEnd bits.
    kind = KOT::loadU32LE(p + 20);
    partMask = int32_t(KOT::loadU32LE(p + 24));
    height = float(int16_t(KOT::loadU16LE(p + 28)));
    radius = float(int16_t(KOT::loadU16LE(p + 30)));
    drawRadius = drawBoxByte(radius);
    drawHeight = drawBoxByte(height);
    start();
    return kCosmeticPropAnimStateSize;
}

namespace {

// Field order follows the CosmeticProp constructor arguments after the heading.
struct StaticRow {
    const char* name;
    uint32_t flags;
    float height, radius;
    const char* lump;
    const char* model;
    const char* texture;
};
// The flags column is ORed onto the object's flags by the constructor.
constexpr StaticRow kStaticRows[] = {
    {"SackSpill", 0x8, 11, 18, "sackburl.lmp", "sackburlap_spill.vif", "sackburlap_spill.tex"},
    {"CemetaryBlock", 0x2001, 84, 96, "cemetary.lmp", "cemetaryblock.vif", "cemetaryblock.tex"},
    {"CemetaryCorner", 0x2001, 84, 96, "cemetary.lmp", "cemetarycorner.vif", "cemetarycorner.tex"},
    {"CemetaryGate", 0x2001, 84, 96, "cemetary.lmp", "cemetarygate.vif", "cemetarygate.tex"},
    {"CemetaryWall", 0x2001, 84, 96, "cemetary.lmp", "cemetarywall.vif", "cemetarywall.tex"},
};

struct AnimRow {
    const char* name;
    float height, radius;
    const char* lump;
    const char* model;
    const char* texture;
    const char* clip;
};
// Every animated row is built with kind 0 and part mask -1, so each loops its clip from the start
// and draws every part.
constexpr AnimRow kAnimRows[] = {
    {"Flag", 36, 18, "flag.lmp", "flag.vif", "flag.tex", "flagwave.anm"},
    {"OnyxFlag1a", 36, 18, "onyxl1.lmp", "banner1.vif", "banner1.tex", "banner1.anm"},
    {"OnyxFlag2a", 36, 18, "onyxl2.lmp", "bannerr2.vif", "bannerr2.tex", "bannerr2.anm"},
    {"OnyxFlag3a", 46, 38, "onyxhr.lmp", "banner1.vif", "banner1.tex", "banner1.anm"},
    {"OnyxFlag3b", 46, 38, "onyxhr.lmp", "banner2.vif", "banner2.tex", "banner2.anm"},
    {"Bogtree", 67, 30, "bogtree.lmp", "bogtree.vif", "bogtree.tex", "bogtree.anm"},
    {"Tree", 67, 50, "trees.lmp", "tree.vif", "tree.tex", "tree.anm"},
    {"Hardwood", 65, 30, "hardwood.lmp", "hardwood.vif", "hardwood.tex", "hardwood.anm"},
    {"EverSnw", 67, 30, "treepine.lmp", "eversnw.vif", "eversnw.tex", "eversnw.anm"},
    {"EverGrn", 67, 30, "treepine.lmp", "evergrn.vif", "evergrn.tex", "evergrn.anm"},
    {"Bush", 36, 18, "bush.lmp", "bush.vif", "bush.tex", "bush.anm"},
    {"HutCloth", 36, 64, "hutcloth.lmp", "hutcloth.vif", "hutcloth.tex", "hutcloth.anm"},
};

// One function per row index, as with the container rows; the object parameters are ignored.
template <int I>
GameObject* makeStatic(const Vec3& position, int16_t heading, ObjectParams) {
    const StaticRow& r = kStaticRows[I];
    return createPooledObject<CosmeticProp>(&position, heading, r.flags, r.height, r.radius,
                                            r.lump, r.model, r.texture);
}
template <int I>
GameObject* makeAnimated(const Vec3& position, int16_t heading, ObjectParams) {
    const AnimRow& r = kAnimRows[I];
    return createPooledObject<CosmeticPropAnim>(&position, heading, r.height, r.radius, r.lump,
                                                r.model, r.texture, r.clip, 0u, -1);
}
// Bare decorations for saved states use the two-argument constructors.
GameObject* makeBareStatic(const Vec3& position, int16_t heading, ObjectParams) {
    return createPooledObject<CosmeticProp>(&position, heading);
}
GameObject* makeBareAnimated(const Vec3& position, int16_t heading, ObjectParams) {
    return createPooledObject<CosmeticPropAnim>(&position, heading);
}

template <int... I>
void addStatic(ObjectClassRegistry& registry, std::integer_sequence<int, I...>) {
    (registry.add(kStaticRows[I].name, makeStatic<I>), ...);
}
template <int... I>
void addAnimated(ObjectClassRegistry& registry, std::integer_sequence<int, I...>) {
    (registry.add(kAnimRows[I].name, makeAnimated<I>), ...);
}

} // namespace

// The two bare class names are added first, then the five static and twelve animated rows in table
// order.
void registerCosmeticRows(ObjectClassRegistry& registry) {
    registry.add("CosmeticProp", makeBareStatic);
    registry.add("CosmeticPropAnim", makeBareAnimated);
    addStatic(registry, std::make_integer_sequence<int, int(std::size(kStaticRows))>{});
    addAnimated(registry, std::make_integer_sequence<int, int(std::size(kAnimRows))>{});
}
