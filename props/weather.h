#pragma once
// The invisible object that makes it rain or snow around the camera: every frame rain drops
// and splashes, or snow flakes, in a box around the point 400 units ahead of the camera, all
// numbers from the "weather_" tweaks. The level loader makes one for a level whose parameter
// row names a weather type; it is never saved.
#include "objects/game_object.h"

#include <cstdint>

enum WeatherType : int32_t {
    WeatherNone = 0,
    WeatherRain = 1,
    WeatherSnowByHeight = 2,
    WeatherSnow = 3,
};

// The height the snow of type 2 starts below, and the one whose crossing holds it.
inline constexpr int32_t kSnowLine = -982;
inline constexpr float kSnowCrossing = -1000.0f;
// Particles a frame are at most what the particle store holds.
inline constexpr int32_t kWeatherParticleLimit = 36864;

class Weather : public GameObject {
  public:
    explicit Weather(int32_t type);
    const char* className() const override { return "Weather"; }
    void update() override;

    int32_t weatherType;
    int32_t snowHoldUntil = 0;   // gameTick until which the snow count is turned over
    float lastCentreHeight = 0;  // the centre's height in the previous frame
    int16_t windHeading = 0;     // Angle16 the rain slants to
};

// The level loader's weather: a Weather of the type (none for 0), invisible, not solid, never
// saved, on the AlwaysList, with a random wind heading.
void createWeather(int32_t type);

// The offsets of the weather's random draws, exposed for tests: spread(x) is
// (r % (2 trunc(x))) - x for the next value r, 0 when 2 trunc(x) is 0 or x is no usable number;
// box(a) is (r / 65536 - 0.5) x 2a.
float weatherSpread(float x);
float weatherBox(float halfWidth);
// A tweak as a count: truncated, 0 when not finite or negative, at most the particle limit.
int32_t weatherCount(float tweakValue);
