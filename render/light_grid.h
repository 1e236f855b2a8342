#pragma once
// Point lights and the light grid: small light records embedded in light-carrying objects
// (torches, fires, spells, glowing missiles), each in one 128-unit cell of a 60 x 60 grid
// over -3840..3840 in x and y, so that the lights near a point or a box are found quickly.
// Also the choice of the lights that light and shadow a model, the vertex shader constants
// of model lighting, the colour of a floor sprite and the eight-light constants of world
// objects. Main thread only.
#include "engine/math/vector.h"
#include "objects/membership.h"

#include <cstdint>

struct PointLight {
    int8_t lightSet;          // the light set it shines in (sceneLight.lightSet)
    int8_t strong;            // 1: full strength on floor sprites; 0: a quarter, level flag 0x10 only
    int16_t colour[4];        // red, green, blue, fourth: the current colour
    int16_t baseColour[4];    // as set at creation; world objects use these
    float radius;             // reach for point gathering and model lighting
    float inverseRadius2;
    float boxRadius;          // reach for box gathering (world objects); 0: not used for them
    float boxInverseRadius2;
    float worldParam;
    Vec3 position;
    ListHead gridLink;        // membership in one grid cell or the overflow list
};

inline constexpr int kLightGridCells = 60;
inline constexpr int kMaxGatheredLights = 31;
// The grid cell list of (cx, cy), or the overflow list for a cell outside the grid.
ListHead* lightGridList(int cx, int cy);

// Current and base colour both.
void setPointLightColour(PointLight* light, int16_t r, int16_t g, int16_t b, int16_t fourth);
// Colours and radius (setLightRadius).
void setPointLight(PointLight* light, int16_t r, int16_t g, int16_t b, int16_t fourth,
                   float radius);

// Links the light into the list of its position's cell (any older membership removed).
void placeLightInGrid(PointLight* light);
// A light in the grid moves its node to the list of its current cell; one outside stays out.
void moveLightInGrid(PointLight* light);
void removeLight(PointLight* light);
// Lights in the grid now (placed and not removed), the overflow list included.
extern int32_t lightsInGrid;
// Both radii and their 1 / r^2. A radius <= 0 lights nothing (its inverses are 0).
void setLightRadius(PointLight* light, float radius);

// Null-terminated arrays of at most 31 lights of the current light set (the out array holds
// 32 entries): within the light's radius of a point, searched within 300 units; or whose
// cube of half size boxRadius overlaps the box (x0, y0, z0, x1, y1, z1).
void gatherLightsAt(const Vec3& position, PointLight** out);
void gatherLightsInBox(const float box[6], PointLight** out);

// The three lights that shadow a model at the point, as 4 bytes each (direction x, y and
// intensity; missing ones intensity 0), then the scene light's direction and 24. The choice
// is kept for the next lightModelAt.
void shadowLightsAt(const Vec3& position, int8_t out[12]);
// Writes model lighting registers 1-8 for a model at the point.
void lightModelAt(const Vec3& position);
// A floor sprite's light: red | green << 8 | blue << 16.
uint32_t lightColourAt(const Vec3& position);
// World objects without lights: registers 1-20 cleared, register 111 := (b, b, b, 0.5).
void clearWorldLights(float brightness);
// The eight lights of a world object record (registers 1-20 and 111); true when any was found.
bool lightWorldObject(const uint8_t* object);
