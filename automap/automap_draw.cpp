// Drawing the automap: the mode button, easing, the revealed image, icons and hero arrows.
#include "automap/automap.h"

#include "level/loaded_level.h"
#include "frontend/front_end_flags.h"
#include "save/load_save_task.h"
#include "gfx/device.h"
#include "camera/camera.h"
#include "camera/camera_heroes.h"
#include "objects/object_flags.h"
#include "frontend/button_maps.h"
#include "play/pause.h"
#include "world/world_block.h"
#include "input/pad_state.h"
#include "port/pointer_handle_map.h"
#include "render/view.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/tex_image.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "play/story_flags.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cmath>

namespace {

// Must equal the value in automap.cpp, which places revealed cells.
constexpr float kMapPixelsPerUnit = 0.12f;
constexpr uint32_t kPrimTriangles = 5;
constexpr float kMapGrey = 0.4f;
constexpr float kIconGrey = 0.8f;
constexpr float kArrowColours[2][3] = {{0.875294f, 0.978824f, 0.828235f},
                                       {0.88f, 0.564706f, 0.0752941f}};

// Moves a quarter of the remaining distance on each call and snaps once within snap; for example,
// 0 toward 100 goes 25, 43.75, 57.8 and so on.
void ease(float& v, float target, float snap) {
    if (v == target) return;
    if (std::fabs(target - v) < snap)
        v = target;
    else
        v += (target - v) * 0.25f;
}

// Targets are read again every frame, so a change of mode or player count retargets the easing
// partway through.
void easeLayout() {
    const AutomapModeRow& row = automapModeRow(cameraPlayerCount(), automapMode);
    AutomapLayout& l = automapLayout;
    ease(l.screenX, automapScreenOffset(automapMode), 0.005f);
    ease(l.centreX, row.centreX, 0.005f);
    ease(l.centreY, row.centreY, 0.005f);
    ease(l.scale, row.scale, 0.002f);
    ease(l.halfWidth, row.halfWidth, 0.002f);
    ease(l.halfHeight, row.halfHeight, 0.002f);
}

void readModeButton() {
    // Presses are ignored while the game is paused or a cut scene plays.
    if (isGamePaused() || cutScenePlaying) return;
    // Each living player's press advances the mode, so two presses in the same frame advance it
    // twice.
    for (int32_t p = 0; p < cameraPlayerCount(); ++p) {
        const Player* hero = cameraHero(p);
        if (hero && !(hero->flags & NotAlive) &&
            (padStates[p].pressed & uint32_t(liveActionMasks[p][kLiveSlotAutomap])))
            automapMode = (automapMode + 1) % 3;
    }
}

// The cell of a map pixel coordinate; far-off or undefined ones give a cell outside the map.
int32_t cellOf(float pixel) {
    // Uses floor rather than truncation, so pixel -5 falls in cell -1, not cell 0. A NaN fails
    // both tests and also gives -1.
    const float c = std::floor(pixel / 32.0f);
    return c >= 0.0f && c < float(kExploredMapSide) ? int32_t(c) : -1;
}

uint8_t exploredAt(int32_t column, int32_t row) {
    // A cell outside the map counts as unexplored.
    if (column < 0 || row < 0 || column >= kExploredMapSide || row >= kExploredMapSide) return 0;
    return exploredMap[row * kExploredMapSide + column];
}

const void* textureObject(const uint8_t* image) {
    // A null image, an image without a texture, or no device all give no texture object, so stage
    // 0 is bound empty.
    if (!image || !(texFlags(image) & kTexHasTexture) || !gDevice) return nullptr;
    const auto* header = static_cast<const ResourceHeader*>(resolveHandle(
        image + ((texFlags(image) & kTexStreamed) ? kTexStreamTexture : kTexData), HandleKind::Texture));
    return header ? deviceObjectOf(gDevice, resourceHandle(header)) : nullptr;
}

void bindImage(const uint8_t* image) {
    writeStageTexture(0, textureObject(image));
    writeStagePalette(0, image ? static_cast<const ResourceHeader*>(resolveHandle(image + kTexPalette, HandleKind::Palette))
                               : nullptr);
}

// The view of the map this frame: the followed point in map pixels and the turn.
struct MapView {
    float pointX, pointY; // followed point, map pixels
    float c, s;           // turn of the heading
    float scale;
    float centreX, centreY; // rectangle centre on the virtual screen, before the offset
    float screenX;
    AutomapRect rect;
};

// A map-pixel offset from the followed point turned and scaled onto the virtual screen
// (before the screen x offset).
void mapToScreen(const MapView& v, float dx, float dy, float& x, float& y) {
    // Rotates by (c, s), scales, then moves the result to the rectangle centre.
    x = (dx * v.c - dy * v.s) * v.scale + v.centreX;
    y = (dx * v.s + dy * v.c) * v.scale + v.centreY;
}

void vertex(const MapView& v, float x, float y) {
    // Adds the wide-screen offset and recentres on (320, 240); z and w are fixed.
    writeVertexData(0, x + v.screenX - 320.0f, y - 240.0f, 400.0f, 1.0f);
}

void drawImage(const MapView& v, const uint8_t* image) {
    const int32_t width = texWidth(image), height = texHeight(image);
    // Texture coordinates divide by the power-of-two size; for example, width 200 in a 256 texture
    // reaches u 0.78.
    const float uScale = 1.0f / float(pow2Ceil(width)), vScale = 1.0f / float(pow2Ceil(height));
    if (!(v.scale > 0.0f) || !std::isfinite(v.pointX) || !std::isfinite(v.pointY)) return;
    // The half-extent in map pixels drawn around the followed point; for example, halfWidth 120 at
    // scale 0.6 gives 266 each way.
    const float reach = automapLayout.halfWidth * 1.333f / v.scale;
    // Held to the image in float first: a followed point far off the map converts safely.
    const float fx0 = std::max(0.0f, v.pointX - reach), fx1 = std::min(float(width), v.pointX + reach);
    const float fy0 = std::max(0.0f, v.pointY - reach), fy1 = std::min(float(height), v.pointY + reach);
    // No part of the image lies within reach of the followed point, so nothing is drawn.
    if (!(fx0 < fx1) || !(fy0 < fy1)) return;
    const int32_t x0 = int32_t(fx0), x1 = int32_t(fx1), y0 = int32_t(fy0), y1 = int32_t(fy1);
    writeRenderState(kRsBlendEnable, (texFlags(image) & kTexBlended) ? 1 : 0);
    bindImage(image);
    const auto corner = [&](int32_t px, int32_t py) {
        float x, y;
        mapToScreen(v, float(px) - v.pointX, float(py) - v.pointY, x, y);
        // Each vertex takes its alpha from the cell at that corner, so brightness blends between
        // cells across the strip.
        const float alpha = float(exploredAt(px / 32, py / 32)) / 128.0f * automapEdgeFade(x, y, v.rect);
        writeVertexData(2, kMapGrey, kMapGrey, kMapGrey, alpha);
        // Grey 0.4 and alpha explored / 128 give full as 1.0: not doubled as sprites are.
        writeVertexData(1, float(px) * uScale, float(py) * vScale, kFlatColourAsGiven, 1.0f);
        vertex(v, x, y);
    };
    // One triangle strip per 32-pixel column, starting at the column boundary at or left of x0;
    // the first and last columns are trimmed to x0..x1.
    for (int32_t left = x0 - x0 % 32; left < x1; left += 32) {
        const int32_t a = std::max(left, x0), b = std::min(left + 32, x1);
        writeBegin(kPrimTriangleStrip);
        // Rows step along 32-pixel cell boundaries, clamped to y0..y1, so every cell edge gets its
        // own vertex pair; the loop ends after emitting y1.
        for (int32_t top = y0 - y0 % 32;; top += 32) {
            const int32_t row = std::clamp(top, y0, y1);
            corner(a, row);
            corner(b, row);
            if (row >= y1) break;
        }
        writeEnd();
    }
}

bool iconShown(const MapIcon& icon) {
    if (icon.conditionVar && getGameVar(icon.conditionVar) == 0) return false;
    if (icon.conditionAction) {
        // The action string runs with no current thread index.
        currentThreadIndex = -1;
        if (runActionString(currentScript, icon.conditionAction) == 0) return false;
    }
    return true;
}

void drawIcons(const MapView& v, const Vec3& followed, float iconSize) {
    for (int32_t i = 0; i < mapIconCount; ++i) {
        const MapIcon& icon = mapIcons[i];
        if (!iconShown(icon)) continue;
        // Offsets are taken from the followed hero, the same point the image is centred on.
        const float dx = (icon.position.x - followed.x) * kMapPixelsPerUnit;
        const float dy = (followed.y - icon.position.y) * kMapPixelsPerUnit;
        float x, y;
        mapToScreen(v, dx, dy, x, y);
        const float px = v.pointX + dx, py = v.pointY + dy;
        // Dimmed by the exploration of the icon's own cell, capped at 128; an icon off the map
        // gets cell -1 and so stays invisible.
        const int32_t seen = std::min<int32_t>(128, exploredAt(cellOf(px), cellOf(py)));
        const float alpha = float(seen) * automapEdgeFade(x, y, v.rect) / 256.0f;
        const float half = iconSize * 0.75f * icon.sizeFactor;
        // The used fraction of a power-of-two texture, or 1.0 when there is no texture.
        const float uMax = icon.texture ? float(texWidth(icon.texture)) / float(pow2Ceil(texWidth(icon.texture))) : 1.0f;
        const float vMax = icon.texture ? float(texHeight(icon.texture)) / float(pow2Ceil(texHeight(icon.texture))) : 1.0f;
        bindImage(icon.texture);
        writeBegin(kPrimQuads);
        // Icons count 0x80 as full, as sprites do (their alpha, min(128, explored) / 256, is
        // full at 0.5): doubled.
        writeVertexData(2, kIconGrey, kIconGrey, kIconGrey, alpha);
        const float corners[4][4] = {{-half, -half, 0, 0}, {half, -half, uMax, 0}, {half, half, uMax, vMax},
                                     {-half, half, 0, vMax}};
        for (const auto& k : corners) {
            float ox = k[0], oy = k[1];
            // Icons flagged turnsWithMap rotate with the map; the others stay upright and only
            // their positions turn.
            if (icon.turnsWithMap) {
                ox = k[0] * v.c - k[1] * v.s;
                oy = k[0] * v.s + k[1] * v.c;
            }
            writeVertexData(1, k[2], k[3], kFlatColourDoubled, 1.0f);
            vertex(v, x + ox, y + oy);
        }
        writeEnd();
    }
}

// Colour only: with no texture on stage 0 the texturing pixel shader would still sample
// whatever the unit last held, so the untextured one draws them.
void drawArrows(const MapView& v, const Vec3& followed, float arrowSize, Angle16 heading) {
    writeStageTexture(0, nullptr);
    writeStagePalette(0, nullptr);
    writePixelShader(pixelShaderRecord(notexturePixelShader));
    for (int32_t p = 0; p < cameraPlayerCount(); ++p) {
        const Player* hero = cameraHero(p);
        if (!hero) continue;
        float x, y;
        mapToScreen(v, (hero->position.x - followed.x) * kMapPixelsPerUnit,
                    (followed.y - hero->position.y) * kMapPixelsPerUnit, x, y);
        // Combines the hero's heading with the view heading, wrapping in 16 bits.
        const Angle16 turn = Angle16(int16_t(uint16_t(uint32_t(hero->heading + heading - 0x3FFF))));
        const float c = cosAngle16(turn), s = sinAngle16(turn);
        const float shape[3][2] = {{0.0f, -1.0f}, {-0.75f, 1.0f}, {0.75f, 1.0f}};
        // Pass 0 draws a translucent black copy shifted 2 pixels down and right as a shadow; pass
        // 1 draws the coloured arrow on top of it.
        for (int pass = 0; pass < 2; ++pass) {
            const float shift = pass == 0 ? 2.0f : 0.0f;
            writeBegin(kPrimTriangles);
            if (pass == 0)
                writeVertexData(2, 0.0f, 0.0f, 0.0f, 0.8f);
            else
                writeVertexData(2, kArrowColours[p][0], kArrowColours[p][1], kArrowColours[p][2], 1.0f);
            for (const auto& k : shape) {
                const float px = k[0] * arrowSize, py = k[1] * arrowSize;
                vertex(v, x + px * c + py * s + shift, y - px * s + py * c + shift);
            }
            writeEnd();
        }
    }
    // Restores the normal pixel shader for the drawing that follows.
    writePixelShader(pixelShaderRecord(normalPixelShader));
}

} // namespace

void drawAutomap() {
    if (levelLoadingFlag || cutSceneUiActive || !currentWorld || scriptOwnsCamera || screenOpen) return;
    const uint8_t* image = world::automapOf(currentWorld);
    if (!image || !(cameraHero(0) || cameraHero(1))) return;
    if (loadSaveState == kLoadSaveLoad || loadSaveState == kLoadSaveImport) return;

    readModeButton();
    easeLayout();
    updateExploredMap();
    const AutomapLayout& l = automapLayout;
    // A map eased to a half width of 1 or less is not drawn. Easing has already run this frame, so
    // hiding still animates.
    if (int32_t(l.halfWidth) <= 1 || !(texFlags(image) & kTexHasTexture)) return;

    const Player* hero1 = cameraHero(0);
    // Follows the first hero while it lives, otherwise the last living hero; with no hero to
    // follow nothing is drawn.
    const Player* followedHero = livingHeroCount > 0 && hero1 && !(hero1->flags & NotAlive)
                                     ? hero1
                                     : cameraHero(lastLivingHero);
    if (!followedHero) return;
    const Vec3 followed = followedHero->position;
    const Angle16 h = cameraYaw; // the view's heading
    MapView v;
    v.pointX = float(texWidth(image)) * 0.5f + (followed.x - mapCentre.x) * kMapPixelsPerUnit;
    v.pointY = float(texHeight(image)) * 0.5f + (mapCentre.y - followed.y) * kMapPixelsPerUnit;
    v.c = cosAngle16(Angle16(int16_t(uint16_t(uint32_t(-int32_t(h))))));
    v.s = cosAngle16(Angle16(int16_t(uint16_t(uint32_t(-0x4000 - int32_t(h))))));
    v.scale = l.scale;
    v.centreX = 320.0f + l.centreX;
    v.centreY = 220.0f + l.centreY;
    v.screenX = l.screenX;
    v.rect = automapRect();
    const AutomapModeRow& row = automapModeRow(cameraPlayerCount(), automapMode);

    writeVertexShader(flatShader);
    writeRenderState(kRsDepthWrite, 0);
    // The blend factors are set once here; drawImage only switches blending on or off.
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsBlendDst, 0x303);
    writeRenderState(kRsBlendEquation, 0x8006);
    drawImage(v, image);
    // Icons and arrows fade and cast a shadow: always blended.
    writeRenderState(kRsBlendEnable, 1);
    drawIcons(v, followed, row.iconSize);
    // In the hidden mode, arrows stop being drawn once the scale has eased to 0.125 or less.
    if (!(automapMode == 2 && l.scale <= 0.125f)) drawArrows(v, followed, row.arrowSize, h);
    // Clears stage 0, turns blending off and restores depth writes so later drawing does not
    // inherit the map's state.
    writeStageTexture(0, nullptr);
    writeStagePalette(0, nullptr);
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
}
