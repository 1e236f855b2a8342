// Rain and snow.
#include "props/weather.h"

#include "render/view.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>

namespace {

const Vec3 kOrigin = {0, 0, 0};
constexpr float kCentreDistance = 400.0f;
constexpr float kWindSpeed = 20.0f;
// A tweak that truncates beyond this would overflow twice its value: it counts as 0.
constexpr float kSpreadLimit = 1073741824.0f;

// A real tweak as the weather uses it: a value that is no finite number counts as 0.
float usable(float v) { return std::isfinite(v) ? v : 0.0f; }

// The centre of the weather box: 400 units ahead of the camera along its view direction.
Vec3 weatherCentre() {
    // The third column of the camera matrix serves as the view direction; normalising it makes the
    // distance exactly 400.
    Vec3 d{cameraMatrix.m[0][2], cameraMatrix.m[1][2], cameraMatrix.m[2][2]};
    vecNormalize(d);
    return vecAdd(cameraEye, vecScale(d, kCentreDistance));
}

} // namespace

float weatherSpread(float x) {
    // The random value is drawn before any check, so every call uses one draw whatever x is.
    const uint32_t r = gameRandom();
    if (!std::isfinite(x) || std::fabs(x) >= kSpreadLimit) return 0.0f;
    const int32_t divisor = 2 * int32_t(std::trunc(x));
    if (divisor == 0) return 0.0f;
    // For example, x 10 and r 37 give 37 % 20 − 10 = 7; for x 10.5 the same r gives 6.5.
    return float(int32_t(r) % divisor) - x;
}

float weatherBox(float halfWidth) {
    const uint32_t r = gameRandom();
    // For example, r 49152 gives (0.75 − 0.5) × 2a = 0.5a; a half width that is not finite gives
    // 0, but the draw is still used.
    return (float(r) / 65536.0f - 0.5f) * 2.0f * usable(halfWidth);
}

// For example, 12.7 gives 12, 0.5 gives 0 and NaN gives 0.
int32_t weatherCount(float v) {
    if (!std::isfinite(v) || v < 1.0f) return 0;
    if (v >= float(kWeatherParticleLimit)) return kWeatherParticleLimit;
    return int32_t(v);
}

Weather::Weather(int32_t type) : GameObject(&kOrigin, nullptr, nullptr), weatherType(type) {}

void createWeather(int32_t type) {
    if (type == WeatherNone) return;
    Weather* weather = createPooledObject<Weather>(type);
    if (!weather) return;
    weather->flags |= NotSolid | Hidden | NotSaved;
    scheduleEveryFrame(weather);
    // The heading keeps only the low 16 bits of the draw.
    weather->windHeading = int16_t(gameRandom());
}

void Weather::update() {
    const Vec3 c = weatherCentre();
    int32_t flakes = 0;
    switch (weatherType) {
    case WeatherRain: {
        // Rain slants by the wind alone; the x and y velocity tweaks are not read.
        const Vec3 v{kWindSpeed * cosAngle16(windHeading), kWindSpeed * sinAngle16(windHeading),
                     usable(tweak::weather_rain_zvel)};
        // Twice the tweak count, held to the particle limit even after the doubling.
        const int32_t drops = std::min(2 * weatherCount(tweak::weather_rain_count), kWeatherParticleLimit);
        for (int32_t i = 0; i < drops; ++i) {
            const float x = weatherBox(tweak::weather_rain_area);
            const float y = weatherBox(tweak::weather_rain_area);
            const float z = weatherSpread(tweak::weather_rain_zrange) + usable(tweak::weather_rain_zstart);
            emitParticle(&weatherDropEmitter, Vec3{c.x + x, c.y + y, c.z + z}, v, 0.0f);
        }
        const int32_t splashes = std::min(2 * weatherCount(tweak::weather_rain_hcount), kWeatherParticleLimit);
        for (int32_t i = 0; i < splashes; ++i) {
            Vec3 p{c.x + weatherBox(tweak::weather_rain_harea), c.y + weatherBox(tweak::weather_rain_harea), 0};
            const float vx = weatherSpread(tweak::weather_rain_hxyvelt);
            const float vy = weatherSpread(tweak::weather_rain_hxyvelt);
            // The splash height is the floor sampled at the splash's x and y, plus 5.
            p.z = sampleFloorHeight(&p) + 5.0f;
            emitParticle(&weatherSplashEmitter, p, Vec3{vx, vy, usable(tweak::weather_rain_hzvelt)}, 0.0f);
        }
        return;
    }
    case WeatherSnowByHeight: {
        const float h = c.z;
        // The centre's height as a whole number; a centre that is no usable number snows nothing.
        const int32_t whole = std::isfinite(h) && std::fabs(h) < kSpreadLimit ? int32_t(std::trunc(h)) : -1000000;
        // For example, a centre at −500 gives 500 / 18 = 27 flakes, −982 gives 1, and anything
        // below −982 gives 0.
        flakes = whole < kSnowLine ? 0 : (whole + 1000) / 18;
        // Crossing −1000 in either direction between two frames starts a hold of 180 to 779 ticks;
        // because lastCentreHeight starts at 0, a first frame below −1000 also counts as a
        // crossing.
        const bool crossed = (lastCentreHeight < kSnowCrossing && h > kSnowCrossing) ||
                             (lastCentreHeight > kSnowCrossing && h < kSnowCrossing);
        if (crossed) snowHoldUntil = gameTick + 180 + int32_t(gameRandom() % 600);
        // While the hold lasts the count is turned over: a count of 0 becomes 1 flake, and any
        // other count becomes 0.
        if (snowHoldUntil > gameTick) flakes = flakes == 0 ? 1 : 0;
        lastCentreHeight = h;
        break;
    }
    case WeatherSnow: flakes = weatherCount(tweak::weather_snow_count); break;
    default: return;
    }
    flakes = std::min(flakes, kWeatherParticleLimit);
    for (int32_t i = 0; i < flakes; ++i) {
        const float x = weatherBox(tweak::weather_snow_area);
        const float y = weatherBox(tweak::weather_snow_area);
        const float z = weatherSpread(tweak::weather_snow_zrange) + usable(tweak::weather_snow_zstart);
        Vec3 v{usable(tweak::weather_snow_xvel), usable(tweak::weather_snow_yvel), usable(tweak::weather_snow_zvel)};
        // When the magnitude is 1 or less, the spread would be 0 anyway, so the test also saves
        // random draws.
        if (std::fabs(tweak::weather_snow_xyvelv) > 1.0f) {
            v.x += weatherSpread(tweak::weather_snow_xyvelv);
            v.y += weatherSpread(tweak::weather_snow_xyvelv);
        }
        if (std::fabs(tweak::weather_snow_zvelv) > 1.0f) v.z += weatherSpread(tweak::weather_snow_zvelv);
        emitParticle(&weatherFlakeEmitter, Vec3{c.x + x, c.y + y, c.z + z}, v, 0.0f);
    }
}
