// The automap's state: explored cells, icons, centre and layout.
#include "automap/automap.h"

#include "camera/camera_heroes.h"
#include "engine/lumps/lump_manager.h"
#include "level/level_params.h"
#include "props/trigger.h"
#include "render/draw2d.h"
#include "render/tex_image.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Row-major, indexed row * 33 + column. updateExploredMap only raises cells; initAutomap clears
// them when keepState is zero.
uint8_t exploredMap[kExploredMapSide * kExploredMapSide] = {};
// Starts hidden; readModeButton cycles it 0, 1, 2, 0 and so on.
int32_t automapMode = 2;
MapCentre mapCentre = {0, 0};
AutomapLayout automapLayout = {};
MapIcon mapIcons[kMapIconCapacity] = {};
int32_t mapIconCount = 0;
const uint8_t* heroMarkers[2] = {};

namespace {

// Indexed [players >= 2][mode], with fields in AutomapModeRow order. The hidden rows have zero
// size and scale, so easing shrinks the map away. The two-player small row is centred at x 0
// instead of 200.
constexpr AutomapModeRow kModeRows[2][3] = {
    {{0, 0, 280, 215, 0.9f, 6, 48, 16}, {200, -120, 120, 100, 0.6f, 5, 24, 10}, {180, -120, 0, 0, 0, 5, 0, 10}},
    {{0, 0, 280, 215, 0.9f, 6, 48, 16}, {0, -120, 120, 100, 0.6f, 5, 24, 10}, {0, -140, 0, 0, 0, 5, 0, 10}}};

// World units to map-image pixels. The same value appears in automap_draw.cpp; if the two differ,
// revealed cells and drawn positions no longer line up.
constexpr float kMapPixelsPerUnit = 0.12f;
constexpr const char* kIconLump = "mapicons.lmp";

// Calls requireLump on every call; a missing lump or entry gives null, leaving that marker or icon
// without a texture.
const uint8_t* iconEntry(const char* name) {
    uint8_t* lump = requireLump(kIconLump);
    if (!lump) return nullptr;
    const LumpEntry entry = findLumpEntry(lump, name);
    return entry ? entry.data() : nullptr;
}

// Rounds half away from zero.
int32_t nearest(float a) { return int32_t(a < 0.0f ? a - 0.5f : a + 0.5f); }

// The box of the world's surfaces in x and y together with the origin.
void computeMapCentre() {
    // Starting both bounds at zero keeps the origin inside the box; for example, boxes spanning x
    // 100..300 give lo 0 and hi 300, so the centre is 150.
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    if (uint8_t* world = currentWorld) {
        for (int32_t i = 0; i < world::objectCount(world); ++i) {
            const uint8_t* object = world::objectAt(world, i);
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], world::f32(object + WorldObjectRecord::BoxMin + 4 * a));
                hi[a] = std::max(hi[a], world::f32(object + WorldObjectRecord::BoxMax + 4 * a));
            }
        }
    }
    // With no world loaded the centre is (0, 0).
    mapCentre = {(lo[0] + hi[0]) / 2.0f, (lo[1] + hi[1]) / 2.0f};
}

} // namespace

float automapScreenOffset(int32_t mode) {
    // Half the width beyond 640; for example, an 854-wide virtual screen gives 107. Mode 0 always
    // gives 0.
    return mode == 0 ? 0.0f : float(virtualScreenWidth() - 640) / 2.0f;
}

const AutomapModeRow& automapModeRow(int32_t players, int32_t mode) {
    // A mode outside 0..2 is clamped instead of reading outside the table.
    return kModeRows[players >= 2 ? 1 : 0][std::clamp(mode, 0, 2)];
}

void initAutomap(int32_t keepState) {
    heroMarkers[0] = iconEntry("player1.tex");
    heroMarkers[1] = iconEntry("player2.tex");
    // Cleared on every call, including when keepState is set.
    mapIconCount = 0;
    if (keepState) return;
    std::memset(exploredMap, 0, sizeof exploredMap);
    computeMapCentre();
    const AutomapModeRow& row = automapModeRow(cameraPlayerCount(), automapMode);
    // Here the layout jumps straight to the mode's targets; easeLayout moves it from there on
    // later frames.
    automapLayout.screenX = automapScreenOffset(automapMode);
    automapLayout.centreX = row.centreX;
    automapLayout.centreY = row.centreY;
    automapLayout.scale = row.scale;
    automapLayout.halfWidth = row.halfWidth;
    automapLayout.halfHeight = row.halfHeight;
}

void addMapIcon(const Vec3* position, int32_t turnsWithMap, const char* iconName,
                const char* offsetText, const char* halfSizeText, const char* conditionVar,
                const char* conditionAction) {
    if (!iconName || !position) return;
    // The table has twelve entries; later icons of a level are dropped.
    if (mapIconCount >= kMapIconCapacity) return;
    MapIcon& icon = mapIcons[mapIconCount++];
    icon.position = *position;
    if (offsetText) {
        float dx = 0.0f, dy = 0.0f;
        // A value that is missing or fails to parse stays 0, so "5" moves only x, by 5.
        std::sscanf(offsetText, "%f,%f", &dx, &dy);
        // "nan" and "inf" scan as numbers: such an offset is no offset.
        icon.position.x += std::isfinite(dx) ? dx : 0.0f;
        icon.position.y += std::isfinite(dy) ? dy : 0.0f;
    }
    int32_t halfSize = 0;
    // Any non-zero integer, for example "1" or "-3", selects the small size; text that does not
    // parse leaves 0.
    if (halfSizeText) std::sscanf(halfSizeText, "%d", &halfSize);
    icon.sizeFactor = halfSize != 0 ? kMapIconSmall : 1.0f;
    char name[kLumpEntryNameSize];
    const int n = std::snprintf(name, sizeof name, "%s.tex", iconName);
    // A name too long for an entry name cannot name an entry.
    icon.texture = n > 0 && n < int(sizeof name) ? iconEntry(name) : nullptr;
    icon.turnsWithMap = turnsWithMap;
    icon.conditionVar = conditionVar;
    icon.conditionAction = conditionAction;
}

void updateExploredMap() {
    const uint8_t* image = currentWorld ? world::automapOf(currentWorld) : nullptr;
    if (!image) return;
    const int32_t width = texWidth(image), height = texHeight(image);
    // Images wider or taller than 33 cells reveal only the cells the map holds.
    const int32_t columns = std::clamp(width / 32, 0, kExploredMapSide);
    const int32_t rows = std::clamp(height / 32, 0, kExploredMapSide);
    // The peak value at a hero's own cell; the level flag bit chooses between the two peaks.
    const int32_t full = (levelFlags & 0x1000) ? 254 : 191;
    for (int32_t p = 0; p < cameraPlayerCount(); ++p) {
        const Player* hero = cameraHero(p);
        if (!hero) continue;
        // Image centre plus the hero's offset from mapCentre in map pixels, then divided into
        // cells. y is negated, so a larger world y gives a smaller row.
        float u = (float(width) * 0.5f + (hero->position.x - mapCentre.x) * kMapPixelsPerUnit) / 32.0f;
        float v = (float(height) * 0.5f + (mapCentre.y - hero->position.y) * kMapPixelsPerUnit) / 32.0f;
        // Far off the map (or not a number): held where the conversion stays defined.
        u = std::isnan(u) ? -100.0f : std::clamp(u, -100.0f, 100.0f);
        v = std::isnan(v) ? -100.0f : std::clamp(v, -100.0f, 100.0f);
        const int32_t nu = nearest(u), nv = nearest(v);
        // Scans cells nu-2 to nu+1 and nv-2 to nv+1 (the upper bounds are exclusive), kept inside
        // the map's rows and columns.
        for (int32_t r = std::max(0, nv - 2); r < std::min(rows, nv + 2); ++r)
            for (int32_t c = std::max(0, nu - 2); c < std::min(columns, nu + 2); ++c) {
                const float du = u - float(c), dv = v - float(r);
                const float d = std::sqrt(du * du + dv * dv);
                if (d > 2.0f) continue;
                // Linear falloff: distance 0 gives the full value, 1 gives half and 2 gives 0. For
                // example, full 191 at d = 1 gives nearest(95.5) = 96.
                const int32_t value = std::min(255, nearest((1.0f - d / 2.0f) * float(full)));
                uint8_t& cell = exploredMap[r * kExploredMapSide + c];
                // Cells are only raised, so revisiting a cell never dims it.
                if (value > cell) cell = uint8_t(value);
            }
    }
}

AutomapRect automapRect() {
    const AutomapLayout& l = automapLayout;
    const float fade = automapModeRow(cameraPlayerCount(), automapMode).fadeWidth;
    // A rectangle around (320, 220) shifted by the layout centre; for example, mode 0 with
    // halfWidth 280 gives left 40 and right 600.
    return {320.0f + l.centreX - l.halfWidth, 220.0f + l.centreY - l.halfHeight,
            320.0f + l.centreX + l.halfWidth, 220.0f + l.centreY + l.halfHeight, fade};
}

float automapEdgeFade(float x, float y, const AutomapRect& rect) {
    // A point exactly on an edge gives 0, and the value ramps up linearly within fadeWidth; for
    // example, with fade 48 a point 12 inside the edge gives 0.25.
    const auto along = [&](float p, float lo, float hi) {
        if (p < lo || p > hi) return 0.0f;
        if (p - lo < rect.fadeWidth) return (p - lo) / rect.fadeWidth;
        if (hi - p < rect.fadeWidth) return (hi - p) / rect.fadeWidth;
        return 1.0f;
    };
    return along(x, rect.left, rect.right) * along(y, rect.top, rect.bottom);
}

// Routes the props' map-icon hook to addMapIcon.
void installMapIconHook() { mapIconHook = addMapIcon; }
