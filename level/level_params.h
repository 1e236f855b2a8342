#pragma once
// The level parameter table (one row per level family, found by a key contained in the level
// name) and the water surface table, with the copies of the current level's values that the
// rest of the game reads.
#include <cstdint>

struct LevelParams {
    const char* key; // substring of the level name; null on the final (default) row
    float levelGrade;
    float brightness; // x 0.25 is the level brightness
    int32_t waterRow;
    float fallLimit;
    float cameraHeightMin;
    float cameraHeightMax;
    int32_t weather; // Weather type, 0 none
    int32_t backgroundLow;  // the background grey at low camera heights
    int32_t backgroundHigh; // and at high ones
    int32_t waterPatches; // twice this many patch records when the level changes
    int32_t surfaceKind;  // 0 stone, 1 ice, 2 dirt, 3 snow, 4 wood
    float worldModelScale;
    uint32_t levelFlags;
    int32_t reserved;
};
static_assert(sizeof(LevelParams) == 64);

// The look of the level's water: the first surface's height scale, colour and alpha, the
// second surface's (objects flagged as second water), and the random drops that stir it.
struct WaterParams {
    float heightScale; // x 3/128 on copy
    float dropStrength;
    float dropRadius;
    int32_t dropInterval;    // the wait to the next drop is drawn below it; <= 0 counts as 1
    int32_t alpha;           // x 0.9 (truncated) on copy when below 250
    int32_t colour;          // 0x00RRGGBB
    float secondHeightScale; // x 3/128 on copy
    int32_t secondColour;
    int32_t secondAlpha;
};
static_assert(sizeof(WaterParams) == 36);

inline constexpr int kLevelParamRows = 46; // 45 keyed rows and the default row
inline constexpr int kWaterParamRows = 17;
inline constexpr uint32_t kLevelFlagFillWaterMasks = 0x8000000;
inline constexpr uint32_t kLevelFlagBrightMap = 0x1000;

extern const LevelParams levelParamsTable[kLevelParamRows];
extern const WaterParams waterParamsTable[kWaterParamRows];

// The first row whose key the level name contains ("cuttown" comes before "town"); the
// default row when none does (null names included).
const LevelParams& findLevelParams(const char* levelName);
// The row's water values with the load scalings applied; a row outside the table gives row 0.
WaterParams scaledWaterParams(int32_t row);

// The current level's copies (set by the level loader; zero between plays).
extern float levelGrade;
extern float levelBrightness;
extern float killHeight;
extern float cameraHeightMin;
extern float cameraHeightMax;
extern int32_t surfaceKind;
extern float worldModelScale;
extern uint32_t levelFlags;
// Frame values A and B: the background grey levels at low and high camera heights.
extern int32_t levelBackgroundLow;
extern int32_t levelBackgroundHigh;
extern WaterParams currentWater;
