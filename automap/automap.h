#pragma once
// The automap: the level's map image revealed where the heroes have been, turned with the
// camera heading and centred on the followed hero, with icons and an arrow per hero. A button
// cycles it through large (mode 0), small (1) and hidden (2).
#include "engine/math/vector.h"

#include <cstdint>

inline constexpr int kExploredMapSide = 33;
// One byte per 32 x 32-pixel cell of the map image (row stride 33): 0 unexplored .. 255.
extern uint8_t exploredMap[kExploredMapSide * kExploredMapSide];
// 0 large, 1 small, 2 hidden; a new game sets 2.
extern int32_t automapMode;

struct MapCentre {
    float x, y;
};
// The world x and y at the image centre.
extern MapCentre mapCentre;

// Layout values, eased toward the targets of the mode.
struct AutomapLayout {
    float screenX;          // offset right on wide screens
    float centreX, centreY; // from (320, 220) on the virtual screen
    float scale;
    float halfWidth, halfHeight;
};
extern AutomapLayout automapLayout;

struct AutomapModeRow {
    float centreX, centreY, halfWidth, halfHeight, scale, arrowSize, fadeWidth, iconSize;
};
// The targets of a mode for one or two players.
const AutomapModeRow& automapModeRow(int32_t players, int32_t mode);
// The screen x offset target of a mode: half the extra width of a wide screen in modes 1, 2.
float automapScreenOffset(int32_t mode);

inline constexpr int kMapIconCapacity = 12;
inline constexpr float kMapIconSmall = 0.65f;
struct MapIcon {
    Vec3 position;
    const uint8_t* texture;     // "%s.tex" of "mapicons.lmp", null when missing
    int32_t turnsWithMap;
    float sizeFactor;           // 1, or 0.65 for a non-zero half-size text
    const char* conditionVar;   // game variable that must be non-zero, or null
    const char* conditionAction; // action string that must return non-zero, or null
};
extern MapIcon mapIcons[kMapIconCapacity];
extern int32_t mapIconCount;
// "player1.tex" and "player2.tex" of "mapicons.lmp".
extern const uint8_t* heroMarkers[2];

// Binds the hero markers and clears the icons; with a zero keepState also clears exploredMap,
// computes mapCentre from the world and sets the layout to the mode's targets.
void initAutomap(int32_t keepState);
// Appends an icon; a null name adds nothing, and a table already full drops it.
void addMapIcon(const Vec3* position, int32_t turnsWithMap, const char* iconName,
                const char* offsetText, const char* halfSizeText, const char* conditionVar,
                const char* conditionAction);
// Reveals the cells around every hero.
void updateExploredMap();
// Start-up: the push triggers and save crystals add their icons through the props' hook.
void installMapIconHook();

struct AutomapRect {
    float left, top, right, bottom;
    float fadeWidth;
};
// The map rectangle of the current layout (before the screen x offset).
AutomapRect automapRect();
// 1 inside, falling to 0 over the fade width toward each edge, 0 outside.
float automapEdgeFade(float x, float y, const AutomapRect& rect);
// Once per frame from the play loop.
void drawAutomap();
