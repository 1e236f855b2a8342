/*
 * Keeps point lights in a square grid of cell lists keyed by x and y, with one overflow list for
 * positions off the grid. Placing, moving and removing link a light's gridLink membership into a
 * cell list and keep lightsInGrid. The gather functions scan the cells around a point or box and
 * keep only lights of the scene light's set. shadowLightsAt chooses three lights and hands them to
 * the next lightModelAt, which loads them into vertex shader constants. lightColourAt folds nearby
 * lights into one packed colour, and lightWorldObject loads up to eight lights per world object.
 */
#include "render/light_grid.h"

#include "render/view.h"
#include "gfx/device.h"
#include "level/level_params.h"
#include "render/scene_light.h"
#include "world/world_sweeps.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr int kCells = kLightGridCells;
constexpr int kCellShift = 7;
// Cells are 128 units wide, and coordinate -3840 starts cell 0: x = 100 gives (100 + 3840) >> 7 =
// 30.
constexpr int kGridOrigin = 3840;
constexpr int kNoLight = 31;
// The low five bits hold 31 (kNoLight), so an empty slot decodes as no light. Keys at or above
// this value are dropped, which means distance values of 2097152 or more.
constexpr int32_t kEmptyKey = 0x1000001F;
constexpr uint32_t kLevelNoDirectionalLight = 0x10;
constexpr uint32_t kLevelDimWorldLights = 0x2100;

ListHead gridLists[kCells * kCells];
ListHead overflowList;
// The list heads are built during static initialisation, before any light is placed.
const bool gridHeadsBuilt =
    buildStaticListHeads({{gridLists, kCells * kCells}, {&overflowList, 1}});

// A world coordinate as an integer, clamped first so that huge or NaN positions stay defined.
int truncated(float v) {
    // NaN maps far off the grid: placing puts the light on the overflow list, and gathering finds
    // no cells.
    if (!(v == v)) return -1000000;
    return int(std::clamp(v, -1000000.0f, 1000000.0f));
}

int cellOf(float v) { return (truncated(v) + kGridOrigin) >> kCellShift; }

ListHead* listOf(const PointLight* light) {
    return lightGridList(cellOf(light->position.x), cellOf(light->position.y));
}

// A grid node's light: its partner is the only node on the light's own gridLink head.
PointLight* lightOf(const MembershipLink* node) {
    // The partner's prevNext points at the light's gridLink field, so subtracting that field's
    // offset gives the light.
    char* head = reinterpret_cast<char*>(node->partner->prevNext);
    return reinterpret_cast<PointLight*>(head - offsetof(PointLight, gridLink));
}

float distance2(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Walks the cells lo..hi (row by row, each list front to back) taking the lights that
// `take` accepts, at most 31; the array ends with null.
template <typename Take>
void gatherCells(int x0, int x1, int y0, int y1, PointLight** out, Take take) {
    int n = 0;
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    // The cell range is clamped to the grid. A range wholly off the grid leaves the loops empty,
    // and the overflow list is never scanned.
    x1 = std::min(kCells - 1, x1), y1 = std::min(kCells - 1, y1);
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx)
            for (MembershipLink* node = gridLists[cy * kCells + cx]; node; node = node->next) {
                // Nodes without a partner are skipped. Once the output is full, the rest are
                // skipped too, but the walk goes on.
                if (!node->partner || n >= kMaxGatheredLights) continue;
                PointLight* light = lightOf(node);
                // Only lights of the scene light's current set are considered.
                if (light->lightSet != sceneLight.lightSet) continue;
                if (take(*light)) out[n++] = light;
            }
    out[n] = nullptr;
}

// Keeps the `count` smallest keys in ascending order; slots start empty.
void insertKey(int32_t* slots, int count, int32_t key) {
    // Slots stay in ascending order: slots {5, 9, empty} with key 7 become {5, 7, 9}, and a key
    // not below the last slot is dropped.
    if (key >= slots[count - 1]) return;
    int i = count - 1;
    while (i > 0 && slots[i - 1] > key) {
        slots[i] = slots[i - 1];
        --i;
    }
    slots[i] = key;
}

// A distance value as a key with the gathering index in its low bits. The value is clamped so
// the shift stays in range; keys past the empty slot's value are never kept.
int32_t lightKey(float value, int index) {
    const float v = value == value ? std::clamp(value, -8388608.0f, 8388607.0f) : 8388607.0f;
    // The value is truncated toward zero and shifted past the index bits, so keys order by value
    // and then by gathering index; for example value 100 at index 3 gives 12803. The shift goes
    // through uint32_t so that negative values stay defined.
    return int32_t(uint32_t(int32_t(v)) << kCellShift) | index;
}

// The three chosen lights at p (null for none), the one whose sphere reaches furthest first.
void chooseThree(const Vec3& p, PointLight** chosen) {
    PointLight* gathered[kMaxGatheredLights + 1];
    gatherLightsAt(p, gathered);
    int32_t slots[3] = {kEmptyKey, kEmptyKey, kEmptyKey};
    for (int i = 0; gathered[i]; ++i) {
        const PointLight& l = *gathered[i];
        // Squared distance minus squared radius is negative inside the sphere and smaller the
        // further the sphere reaches past p: distance 10 with radius 20 gives -300.
        insertKey(slots, 3, lightKey(distance2(p, l.position) - l.radius * l.radius, i));
    }
    for (int k = 0; k < 3; ++k) {
        // The low five bits give the gathering index; 31 means the slot stayed empty.
        const int index = slots[k] & 31;
        chosen[k] = index == kNoLight ? nullptr : gathered[index];
    }
}

Vec3 toCamera(const Vec3& d) {
    const auto& m = cameraMatrix.m;
    // Treats d as a row vector times the camera matrix's 3 x 3 part, so translation is left out.
    return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
            d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
            d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
}

float lightFactorAt(const Vec3& p) {
    // Without a current world every point is fully lit.
    return currentWorld ? sampleShadowGrid(&p) : 1.0f;
}

} // namespace

int32_t lightsInGrid = 0;

ListHead* lightGridList(int cx, int cy) {
    // Any cell outside the grid maps to the single overflow list.
    if (cx < 0 || cx >= kCells || cy < 0 || cy >= kCells) return &overflowList;
    return &gridLists[cy * kCells + cx];
}

void setPointLightColour(PointLight* light, int16_t r, int16_t g, int16_t b, int16_t fourth) {
    const int16_t c[4] = {r, g, b, fourth};
    // Sets both colour and baseColour: lightColourAt and lightModelAt read colour, while
    // lightWorldObject reads baseColour.
    for (int i = 0; i < 4; ++i) light->colour[i] = light->baseColour[i] = c[i];
}

void setPointLight(PointLight* light, int16_t r, int16_t g, int16_t b, int16_t fourth,
                   float radius) {
    setPointLightColour(light, r, g, b, fourth);
    setLightRadius(light, radius);
}

void placeLightInGrid(PointLight* light) {
    // Removing first keeps a re-placed light from being linked or counted twice; the count rises
    // only when linkMembership reports success.
    removeLight(light);
    if (linkMembership(listOf(light), &light->gridLink, nullptr)) ++lightsInGrid;
}

void moveLightInGrid(PointLight* light) {
    MembershipLink* own = light->gridLink;
    // A light that is not placed is left alone. Moving relinks the same node into its current cell
    // and leaves lightsInGrid unchanged.
    if (!own || !own->partner) return;
    MembershipLink* node = own->partner;
    detachListNode(node);
    pushListNode(listOf(light), node);
}

void removeLight(PointLight* light) {
    // Without a gridLink there is nothing to unlink and the count stays unchanged.
    if (!light->gridLink) return;
    unlinkAll(&light->gridLink);
    --lightsInGrid;
}

void setLightRadius(PointLight* light, float radius) {
    light->radius = light->boxRadius = radius;
    // A radius of zero or less stores 0 instead of dividing by zero; radius 4 gives 1/16 = 0.0625.
    const float inverse = radius > 0.0f ? 1.0f / (radius * radius) : 0.0f;
    light->inverseRadius2 = light->boxInverseRadius2 = inverse;
}

void gatherLightsAt(const Vec3& p, PointLight** out) {
    const int x = truncated(p.x), y = truncated(p.y);
    // Scans the cells within 300 units of p in x and y: p.x = 0 covers cells 3540 >> 7 = 27
    // through 4140 >> 7 = 32.
    gatherCells((x + kGridOrigin - 300) >> kCellShift, (x + kGridOrigin + 300) >> kCellShift,
                (y + kGridOrigin - 300) >> kCellShift, (y + kGridOrigin + 300) >> kCellShift,
                out, [&p](const PointLight& l) {
                    // A light of radius <= 0 lights nothing.
                    if (!(l.radius > 0.0f)) return false;
                    // A cube test, not a sphere test: each axis must lie within the radius.
                    return std::fabs(p.x - l.position.x) <= l.radius &&
                           std::fabs(p.y - l.position.y) <= l.radius &&
                           std::fabs(p.z - l.position.z) <= l.radius;
                });
}

void gatherLightsInBox(const float box[6], PointLight** out) {
    // box[0..2] are the minimums and box[3..5] the maximums, each widened by 300 units to pick
    // cells.
    gatherCells((truncated(box[0]) + kGridOrigin - 300) >> kCellShift,
                (truncated(box[3]) + kGridOrigin + 300) >> kCellShift,
                (truncated(box[1]) + kGridOrigin - 300) >> kCellShift,
                (truncated(box[4]) + kGridOrigin + 300) >> kCellShift, out,
                [box](const PointLight& l) {
                    const float r = l.boxRadius;
                    if (!(r > 0.0f)) return false;
                    const float c[3] = {l.position.x, l.position.y, l.position.z};
                    for (int a = 0; a < 3; ++a)
                        if (c[a] + r < box[a] || c[a] - r > box[a + 3]) return false;
                    return true;
                });
}

void shadowLightsAt(const Vec3& p, int8_t out[12]) {
    PointLight* chosen[3];
    chooseThree(p, chosen);
    SceneLight& s = sceneLight;
    // Stores the choice and sets reuse, so the next lightModelAt uses these lights without
    // choosing again.
    for (int k = 0; k < 3; ++k) s.reuseLights[k] = chosen[k];
    s.reuse = 1;
    for (int k = 0; k < 3; ++k) out[3 * k] = out[3 * k + 1] = out[3 * k + 2] = 0;
    for (int k = 0; k < 3 && chosen[k]; ++k) {
        const PointLight& l = *chosen[k];
        float dx = l.position.x - p.x, dy = l.position.y - p.y;
        const float h = std::sqrt(dx * dx + dy * dy);
        // The horizontal direction is fitted into signed bytes: beyond 63.5 units it is scaled to
        // length 127, and nearer it is doubled. dx = 30, dy = 40 (h = 50) gives 60, 80.
        if (h > 63.5f) {
            dx *= 127.0f / h;
            dy *= 127.0f / h;
        } else {
            dx *= 2.0f;
            dy *= 2.0f;
        }
        out[3 * k] = int8_t(dx);
        out[3 * k + 1] = int8_t(dy);
        // u is 1 at the light and 0 at its radius or beyond, scaled to 0..126: radius 100 at
        // distance 25 gives 0.75, stored as 94.
        const float u = std::clamp((l.radius - std::sqrt(distance2(p, l.position))) / l.radius,
                                   0.0f, 1.0f);
        out[3 * k + 2] = int8_t(u * 126.0f);
    }
    out[9] = int8_t(s.direction.x * 127.0f);
    out[10] = int8_t(s.direction.y * 127.0f);
    out[11] = 24;
}

void lightModelAt(const Vec3& p) {
    SceneLight& s = sceneLight;
    PointLight* chosen[3];
    // A stored choice is used once and then cleared.
    if (s.reuse) {
        for (int k = 0; k < 3; ++k) chosen[k] = s.reuseLights[k];
        s.reuse = 0;
    } else {
        chooseThree(p, chosen);
    }
    float m[3][4] = {};
    for (int k = 0; k < 3 && chosen[k]; ++k) {
        const PointLight& l = *chosen[k];
        const float d2 = distance2(p, l.position);
        // Falloff is (r² - d²) / r², which is 1 at the light and 0 at its radius: r = 10, d = 5
        // gives 0.75.
        const float a = std::clamp((l.radius * l.radius - d2) * l.inverseRadius2, 0.0f, 1.0f);
        if (k < 2) { // slot 2's colour register carries the fill light
            const float colour[4] = {l.colour[0] * a * s.factors[0], l.colour[1] * a * s.factors[1],
                                     l.colour[2] * a * s.factors[2], 0.0f};
            setVertexShaderConstants(4 + k, colour, 1);
        }
        Vec3 u{0.0f, 0.0f, 1.0f};
        // Within 1 unit of the light the direction defaults to +z, which avoids dividing by a tiny
        // length.
        if (d2 >= 1.0f) {
            const float inv = 1.0f / std::sqrt(d2);
            u = {(l.position.x - p.x) * inv, (l.position.y - p.y) * inv, (l.position.z - p.z) * inv};
        }
        const Vec3 c = toCamera(u);
        m[0][k] = c.x, m[1][k] = c.y, m[2][k] = c.z;
    }
    // The third chosen light never lights a model: its column carries the fill light.
    const Vec3& fill = s.fillDirection;
    const Vec3& sun = s.cameraDirection;
    m[0][2] = fill.x, m[1][2] = fill.y, m[2][2] = fill.z;
    m[0][3] = sun.x, m[1][3] = sun.y, m[2][3] = sun.z;
    for (int row = 0; row < 3; ++row)
        for (float& v : m[row]) v *= s.axisScale[row];
    // Three registers from 1, each holding four columns: chosen lights 0 and 1, the fill direction
    // and the camera direction, each row scaled by axisScale.
    setVertexShaderConstants(1, m, 3);

    // The shadow grid darkens the directional colour only for light set 0 in a loaded world.
    const float shade = currentWorld && s.lightSet == 0 ? sampleShadowGrid(&p) : 1.0f;
    const float colours[3][4] = {
        {0.8f * s.baseAmbient[0], 0.8f * s.baseAmbient[1], 0.8f * s.baseAmbient[2],
         float(s.directional[3])},
        {s.directional[0] * shade, s.directional[1] * shade, s.directional[2] * shade,
         s.directional[3] * shade},
        {s.ambient[0] / 255.0f, s.ambient[1] / 255.0f, s.ambient[2] / 255.0f, 1.0f}};
    setVertexShaderConstants(6, colours, 3);
}

uint32_t lightColourAt(const Vec3& p) {
    PointLight* gathered[kMaxGatheredLights + 1];
    gatherLightsAt(p, gathered);
    const bool dimLevel = (levelFlags & kLevelNoDirectionalLight) != 0;
    float sums[3] = {};
    for (int i = 0; gathered[i]; ++i) {
        const PointLight& l = *gathered[i];
        // Weak lights count only when that level flag is set, and then at a quarter of their
        // strength.
        if (!l.strong && !dimLevel) continue;
        const float d2 = distance2(p, l.position);
        float f = (l.radius * l.radius - d2) * l.inverseRadius2;
        if (!l.strong) f *= 0.25f;
        // A light at the point itself counts as straight above it.
        if (d2 > 0.0f) f *= (l.position.z - p.z) / std::sqrt(d2);
        // Clamping after the vertical factor means lights below p contribute nothing.
        f = std::clamp(f, 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) sums[c] += float(l.colour[c]) * f;
    }
    const SceneLight& s = sceneLight;
    // The scene direction's z times the shadow factor, never below 0.
    const float shade = std::max(0.0f, s.direction.z * lightFactorAt(p));
    uint32_t result = 0;
    for (int c = 0; c < 3; ++c) {
        const float v = float(s.baseDirectional[c]) * shade + sums[c] + float(s.baseAmbient[c]);
        // Red goes to the low byte, green next and blue in bits 16 to 23; each channel clamps to
        // 0..255, and NaN becomes 0.
        result |= uint32_t(int(std::clamp(v == v ? v : 0.0f, 0.0f, 255.0f))) << (8 * c);
    }
    return result;
}

void clearWorldLights(float b) {
    const float zeros[20][4] = {};
    // Zeroes registers 1 to 20 before setting the level register 111.
    setVertexShaderConstants(1, zeros, 20);
    const float level[4] = {b, b, b, 0.5f};
    setVertexShaderConstants(111, level, 1);
}

bool lightWorldObject(const uint8_t* object) {
    float box[6];
    for (int a = 0; a < 3; ++a) {
        box[a] = world::f32(object + WorldObjectRecord::BoxMin + 4 * a);
        box[a + 3] = world::f32(object + WorldObjectRecord::BoxMax + 4 * a);
    }
    PointLight* gathered[kMaxGatheredLights + 1];
    gatherLightsInBox(box, gathered);
    const Vec3 centre{(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
    int32_t keys[8];
    std::fill(keys, keys + 8, kEmptyKey);
    // Keys use the squared distance to the box centre, so the eight nearest gathered lights are
    // kept.
    for (int i = 0; gathered[i]; ++i) insertKey(keys, 8, lightKey(distance2(centre, gathered[i]->position), i));

    // Slots from the front for worldParam below 1, from the back for the others.
    PointLight* slots[8] = {};
    int front = 0, back = 7, placed = 0;
    for (int32_t key : keys) {
        const int index = key & 31;
        if (index == kNoLight) break;
        PointLight* l = gathered[index];
        // Lights with worldParam below 1 fill slots from 0 upward and the rest from 7 downward:
        // params 0.5, 2 and 0.2 in key order land in slots 0, 7 and 1.
        slots[l->worldParam < 1.0f ? front++ : back--] = l;
        ++placed;
    }

    const uint16_t flags = world::u16(object + WorldObjectRecord::Flags);
    const int16_t first = world::i16(object + WorldObjectRecord::Cos);
    const int16_t second = world::i16(object + WorldObjectRecord::Sin);
    float rows[6][8];
    float colours[8][4];
    for (int k = 0; k < 8; ++k) {
        const PointLight* l = slots[k];
        if (!l) {
            // An empty slot gets worldParam 1, zero geometry and a black colour.
            rows[0][k] = 1.0f;
            for (int r = 1; r < 6; ++r) rows[r][k] = 0.0f;
            for (float& c : colours[k]) c = 0.0f;
            continue;
        }
        for (int c = 0; c < 4; ++c) colours[k][c] = l->baseColour[c] / 255.0f;
        const float x = l->position.x, y = l->position.y;
        float ax, ay;
        // Bit 2 of the first word swaps the axes, and bits 0 and 1 negate them: with first = 5,
        // (x, y) becomes (-y, x).
        if (flags & WorldObjectRecord::AxisPlaced) {
            ax = (first & 4) ? y : x;
            ay = (first & 4) ? x : y;
            if (first & 1) ax = -ax;
            if (first & 2) ay = -ay;
        } else {
            // Otherwise x and y are rotated by the record's cosine and sine, stored as multiples
            // of 1/32767.
            const float c = first / 32767.0f, s = second / 32767.0f;
            ax = c * x + s * y;
            ay = c * y - s * x;
        }
        rows[0][k] = l->worldParam;
        // Positions times 4, radius² times 16 and the inverse times 1/16 all match distances
        // scaled by 4; the inverse is also negated.
        rows[1][k] = ax * 4.0f;
        rows[2][k] = ay * 4.0f;
        rows[3][k] = l->position.z * 4.0f;
        rows[4][k] = l->boxRadius * l->boxRadius * 16.0f;
        rows[5][k] = l->boxInverseRadius2 * -0.0625f;
    }
    // The 6 x 8 rows fill 12 registers from 1, and the eight colours fill registers 13 to 20.
    setVertexShaderConstants(1, rows, 12);
    setVertexShaderConstants(13, colours, 8);

    float level = 0.5f;
    if (sceneLight.lightSet == 0) {
        if (levelFlags & kLevelNoDirectionalLight) level = 0.125f;
        else if (levelFlags & kLevelDimWorldLights) level = 0.25f;
    }
    const float r111[4] = {level, level, level, 0.5f};
    setVertexShaderConstants(111, r111, 1);
    // True when at least one light was given a slot.
    return placed > 0;
}
