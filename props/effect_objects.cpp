/*
 * FlyingText, Fire and GlowingCylinder schedule themselves every frame in their constructors,
 * count `life` down in update and `delete this` when it runs out, so whoever creates them keeps no
 * pointer. FlyingText projects a point above its position through viewProjection and queues fading
 * text. Fire queues one glow sprite and one flame particle per update. GlowingCylinder adds points
 * to two trail ribbons in update and draws three translucent layers in draw, lending its colour to
 * the scene ambient for those draws. RecallEffect only starts a GlowingCylinder. Models, textures
 * and the font are looked up by lump and entry name.
 */
#include "props/effect_objects.h"

#include "render/view.h"
#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "render/draw_list.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/scene_light.h"
#include "render/trails.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int32_t randomBelow(int32_t n) {
    // n must be positive. The result runs 0 to n - 1, so randomBelow(60) - 30 gives -30 to 29.
    return int32_t(gameRandom() % uint32_t(n));
}

// A glow texture of "fx.lmp" when the lump is loaded (a null texture draws nothing).
const uint8_t* fxTexture(const char* name) {
    uint8_t* fx = findLoadedLump("fx.lmp");
    // Unlike requireLumpEntry this loads nothing: with fx.lmp absent the glow gets a null texture.
    if (!fx) return nullptr;
    LumpEntry entry = findLumpEntry(fx, name);
    return entry ? entry.data() : nullptr;
}

// A screen coordinate from a projected value: truncated, and kept far inside int range.
int32_t screenUnits(float v) {
    // Only NaN compares unequal to itself, and it becomes 0.
    if (!(v == v)) return 0;
    // The clamp keeps trunc inside int32 range: an infinity becomes 1000000.
    return int32_t(std::trunc(std::clamp(v, -1.0e6f, 1.0e6f)));
}

constexpr uint32_t packColour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Red goes in the low byte and alpha in the top byte.
    return r | (g << 8) | (b << 16) | (a << 24);
}

} // namespace

// ---- FlyingText ----

FlyingText::FlyingText(const Vec3* at, const char* shown, int32_t select, int32_t hide,
                       int32_t mark)
    : GameObject(at, nullptr, nullptr) {
    // Zeroing and copying at most 11 characters keeps the text terminated. A null text leaves it
    // empty.
    std::memset(text, 0, sizeof text);
    if (shown) std::strncpy(text, shown, sizeof text - 1);
    offsetX = randomBelow(60) - 30;
    offsetY = randomBelow(60) - 30;
    extra = mark;
    colourSelect = select;
    hidden = hide;
    alpha = 128;
    life = 30;
    flags = kEffectFlags;
    drawRadius = 240;
    scheduleEveryFrame(this);
}

void FlyingText::update() {
    // Over the 30 updates alpha falls from 128 to 38, so it never reaches 0 before the delete.
    alpha = int16_t(std::max(alpha - 3, 0));
    // Nothing may touch a member after this line, because the object may be gone.
    if (--life < 1) delete this;
}

void FlyingText::draw() {
    if (hidden == 1) return;
    Vec3 projected;
    const float w = transformPoint44(projected, viewProjection,
                                     Vec3{position.x, position.y, position.z + 72.0f});
    // A point behind the camera (or on its plane) has no place on the screen: dividing by
    // such a w would draw the number mirrored, or turn an infinity into a coordinate.
    if (!(w > 0.0f)) return;
    // The horizontal projection is halved here, unlike the vertical one: kept as it shows.
    const int32_t x = 320 + offsetX - screenUnits(-0.5f * (projected.x / w));
    // Both coordinates are offsets from (320, 240) plus the random per-text offset.
    const int32_t y = 240 + offsetY + screenUnits(projected.y / w);
    // The static ref is resolved on each draw, so the font is picked up once font.lmp is loaded.
    static LumpEntryRef font = {-1, "font.lmp", "gamefonta.fnt", nullptr};
    const uint8_t* f = resolveLumpEntryRef(font);
    const uint32_t colour = colourSelect ? packColour(128, 128, 0, uint32_t(alpha))
                                         : packColour(70, 70, 70, uint32_t(alpha));
    queueTextBegin(f, 5, 0, colour);
    selectTextFont(f);
    drawCentredText8(x, y, text);
    queueTextEnd();
}

// ---- Fire ----

int32_t fireGlowAlpha(int32_t life) {
    // Life runs from 100 down. At 100 the alpha is 0, at 81 it is 57, from 80 to 20 it is 60, at
    // 19 it is 57 and at 0 it is 0. The glow fades in over the first 20 frames and out over the
    // last 20.
    if (life <= 19) return 3 * life;
    if (life <= 80) return 60;
    return 300 - 3 * life;
}

Fire::Fire(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    life = 100;
    flags |= NotSolid;
    drawRadius = 240;
    scheduleEveryFrame(this);
}

void Fire::update() {
    GlowSprite glow{};
    glow.x = position.x;
    glow.y = position.y;
    glow.z = position.z;
    const float pulse = cosAngle16(Angle16(uint32_t(gameTick - 16) * 1024u));
    // The pulse moves the size between (8000 - 250) * 1.2 = 9300 and 8250 * 1.2 = 9900.
    glow.size = ((pulse * 250.0f) + 8000.0f) * 1.2f;
    glow.depthBias = 5.0f;
    glow.red = 255;
    glow.green = 150;
    glow.blue = 0;
    glow.alpha = uint8_t(fireGlowAlpha(life));
    glow.texture = fxTexture("halo2.tex");
    glow.angle = 0;
    glow.flags = 0;
    queueGlowSprite(glow); // a full queue skips this frame's glow
    Vec3 s, t;
    randomInUnitSphere(s);
    randomInUnitSphere(t);
    // The flame starts within 2 units of the position and never below it, because of fabs, with a
    // 4.8 upward drift added.
    emitParticle(&fireFlameEmitter,
                 Vec3{position.x + (2.0f * t.x), position.y + (2.0f * t.y),
                      position.z + std::fabs(2.0f * t.z)},
                 Vec3{2.0f * s.x, 2.0f * s.y, (2.0f * s.z) + 4.8f}, 0.0f);
    if (--life < 1) delete this;
}

// ---- GlowingCylinder ----

namespace {

constexpr int16_t kCylinderColour[3] = {86, 126, 250};
constexpr int32_t kCylinderLife = 70;

TrailRibbon* cylinderRibbon(const Vec3& at) {
    return createTrail(at, 1, 244, 0.4f, 0, kCylinderColour[0], kCylinderColour[1],
                       kCylinderColour[2], 200);
}

// A ribbon that aged out (or went with a clear) is no longer the cylinder's, even once it is
// made again for another owner.
void appendToRibbon(TrailRef& ribbon, const Vec3& point) {
    TrailRibbon* trail = resolveTrailRef(ribbon);
    // Clearing the ref means the cylinder never writes into a ribbon that has been reused for
    // another owner.
    if (!trail) ribbon = TrailRef::None;
    addTrailPoint(trail, point);
}

// The cylinder model turned about the vertical axis, scaled across and up, at the position.
Matrix43 cylinderTransform(Angle16 angle, float across, float up, const Vec3& at) {
    const float c = cosAngle16(angle), s = sinAngle16(angle);
    // The first two rows turn and scale the model across, the third scales it up, and the last
    // places it.
    return Matrix43{{{c * across, s * across, 0},
                     {-s * across, c * across, 0},
                     {0, 0, up},
                     {at.x, at.y, at.z}}};
}

} // namespace

GlowingCylinder::GlowingCylinder(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    life = kCylinderLife;
    for (int i = 0; i < 3; ++i)
        colour[i] = kCylinderColour[i];
    flags |= kEffectFlags | DeferredDraw;
    drawRadius = 48;
    scheduleEveryFrame(this);
    ribbonA = trailRefOf(cylinderRibbon(position));
    ribbonB = trailRefOf(cylinderRibbon(position));
}

void GlowingCylinder::update() {
    const Angle16 a = Angle16(uint32_t(gameTick) * 2048u);
    const float c = cosAngle16(a), s = sinAngle16(a);
    // The ribbons sit 20 units either side of the centre and turn with gameTick. Height is taken
    // before the decrement, so it climbs 2 a frame: z at life 70, z + 138 at life 1.
    const float h = position.z + 140.0f - float(2 * life);
    appendToRibbon(ribbonA, Vec3{position.x + (20.0f * c), position.y + (20.0f * s), h});
    appendToRibbon(ribbonB, Vec3{position.x - (20.0f * c), position.y - (20.0f * s), h});
    // In the last 35 frames the ribbon colour and alpha scale by life / 35. At life 7 the factor
    // is 0.2, giving alpha 40.
    if (life < 35) {
        const float f = float(life) / 35.0f;
        for (TrailRef ref : {ribbonA, ribbonB}) {
            TrailRibbon* r = resolveTrailRef(ref);
            if (!r) continue;
            r->red = uint8_t(float(colour[0]) * f);
            r->green = uint8_t(float(colour[1]) * f);
            r->blue = uint8_t(float(colour[2]) * f);
            r->alpha = uint8_t(200.0f * f);
        }
    }
    if (--life <= 0) delete this;
}

void GlowingCylinder::draw() {
    float e = 1.0f;
    // e ramps up and down: life 70 gives 0 and 61 gives 0.9; from 60 to 10 it is 1; 9 gives 0.9,
    // falling to 0.1 at life 1.
    if (life > 60)
        e = float(kCylinderLife - life) / 10.0f;
    else if (life <= 9)
        e = float(life) / 10.0f;
    static LumpEntryRef model = {-1, "fx.lmp", "cylinder.vif", nullptr};
    static LumpEntryRef texture = {-1, "fx.lmp", "cylinder.tex", nullptr};
    const uint8_t* m = resolveLumpEntryRef(model);
    const uint8_t* t = resolveLumpEntryRef(texture);
    // The scene's ambient colour is the cylinder's own for these draws.
    for (int i = 0; i < 3; ++i)
        sceneLight.ambient[i] = int16_t(float(colour[i]) * e);
    const int64_t tick = gameTick;
    // The height scale runs from 1 to 2 with e, while each layer keeps its own width.
    const float up = 1.0f + e;
    const struct {
        Angle16 angle;
        float across;
    } layers[3] = {{Angle16(uint64_t(tick) * 128u), 0.8f},
                   {Angle16(int32_t((tick * -580) / 4)), 1.0f},
                   {Angle16(int32_t((tick * 630) / 4)), 1.2f}};
    for (const auto& layer : layers) {
        const Matrix43 transform = cylinderTransform(layer.angle, layer.across, up, position);
        drawModelTranslucent(m, t, &transform, nullptr);
    }
    // This must follow the layer draws, or later draws would keep the cylinder's ambient colour.
    restoreSceneLightColours();
}

// ---- RecallEffect ----

RecallEffect::RecallEffect(const Vec3* at) : GameObject(at, nullptr, nullptr) {
    flags |= kEffectFlags;
    // The holder keeps no reference: the cylinder ends itself after 70 frames.
    createPooledObject<GlowingCylinder>(&position);
}
