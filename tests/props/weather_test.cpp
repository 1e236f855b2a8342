// Weather: rain drops and splashes around the point ahead of the camera, snow by height with
// its hold after crossing the snow line, constant snow, tweaks that are zero, not a number or
// absurdly large, and the weather object the loader makes (none for type 0, never saved).
#include "prop_fixture.h"

#include "engine/math/angle16.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "props/weather.h"
#include "render/emitter_defs.h"
#include "tests/support/testing/particle_store.h"
#include "world/collision_queries.h"

#include <cmath>
#include <limits>

namespace {

// Each test here overwrites the weather tweaks. SetUp saves them and TearDown restores them, and
// gameTick starts at 0 so snow hold times count from there.
class WeatherTest : public PropTest {
  protected:
    void SetUp() override {
        PropTest::SetUp();
        // The order of the values saved must match the indices setTweakValues reads.
        saved = tweakValues();
        // Looking along +x from (0, 0, 100): the centre lies at (400, 0, 100).
        cameraMatrix = Matrix43{};
        cameraMatrix.m[0][2] = 1.0f;
        cameraEye = Vec3{0, 0, 100};
        gameTick = 0;
    }
    void TearDown() override {
        setTweakValues(saved);
        PropTest::TearDown();
    }
    // This order fixes indices 0 to 10. A new tweak needs a slot here and in setTweakValues.
    static std::vector<float> tweakValues() {
        return {tweak::weather_rain_count, tweak::weather_rain_area, tweak::weather_rain_zrange,
                tweak::weather_rain_hcount, tweak::weather_rain_hxyvelt, tweak::weather_rain_harea,
                tweak::weather_snow_count, tweak::weather_snow_zrange, tweak::weather_snow_xyvelv,
                tweak::weather_snow_area, tweak::weather_rain_zvel};
    }
    static void setTweakValues(const std::vector<float>& v) {
        tweak::weather_rain_count = v[0];
        tweak::weather_rain_area = v[1];
        tweak::weather_rain_zrange = v[2];
        tweak::weather_rain_hcount = v[3];
        tweak::weather_rain_hxyvelt = v[4];
        tweak::weather_rain_harea = v[5];
        tweak::weather_snow_count = v[6];
        tweak::weather_snow_zrange = v[7];
        tweak::weather_snow_xyvelv = v[8];
        tweak::weather_snow_area = v[9];
        tweak::weather_rain_zvel = v[10];
    }
    // Calls createWeather, then walks the scheduled objects and keeps the last Weather the walk
    // reaches. It returns null when none is scheduled, as for WeatherNone.
    Weather* weather(int32_t type) {
        createWeather(type);
        Weather* found = nullptr;
        forEachScheduledObject(
            [](GameObject* o, void* c) {
                // The found pointer reaches the lambda through the void* argument.
                if (auto* w = dynamic_cast<Weather*>(o)) *static_cast<Weather**>(c) = w;
            },
            &found);
        return found;
    }
    // Empties the particle store, so each liveCount below counts one update's output only.
    void freshParticles() {
        clearParticles();
    }
    std::vector<float> saved;
};

TEST_F(WeatherTest, TheLoadersWeatherIsInvisibleNeverSavedAndNoneForType0) {
    EXPECT_EQ(weather(WeatherNone), nullptr);
    // Seed 99 makes the wind heading predictable: it equals the value after one step from 99.
    gameSeed = 99;
    Weather* w = weather(WeatherRain);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->weatherType, WeatherRain);
    // Exactly these three flags are set, with no others.
    EXPECT_EQ(w->flags, uint32_t(NotSolid | Hidden | NotSaved));
    EXPECT_EQ(w->snowHoldUntil, 0);
    EXPECT_EQ(w->lastCentreHeight, 0.0f);
    EXPECT_EQ(uint16_t(w->windHeading), GameRandom::value(GameRandom::step(99))) << "drawn last";
}

TEST_F(WeatherTest, RainDropsAndSplashesFillTheBoxesAroundTheCentre) {
    // A floor at height 40 across ±2000 gives the splashes ground to land on.
    floor(-2000, -2000, 2000, 2000, 40);
    ASSERT_TRUE(loadWorld());
    Weather* w = weather(WeatherRain);
    w->update();
    // Each emitter gets twice its count tweak: 2 × 50 drops and 2 × 100 splashes.
    const int drops = 2 * int(tweak::weather_rain_count), splashes = 2 * int(tweak::weather_rain_hcount);
    EXPECT_EQ(drops, 100);
    EXPECT_EQ(splashes, 200);
    EXPECT_EQ(weatherDropEmitter.liveCount, drops);
    EXPECT_EQ(weatherSplashEmitter.liveCount, splashes);
    const float area = tweak::weather_rain_area; // the live value (the built-in table gives 280)
    // The drops move at 20 along the wind heading. Particle velocities are kept × 256 in int16.
    const float vx = 20.0f * cosAngle16(w->windHeading), vy = 20.0f * sinAngle16(w->windHeading);
    for (const ParticleRecord& r : testsupport::liveRecordsOf(weatherDropEmitter)) {
        // Positions are centred on (400, 0). The extra 1 allows for truncation to integers.
        EXPECT_GE(r.x, int(400 - area) - 1);
        EXPECT_LE(r.x, int(400 + area));
        EXPECT_GE(r.y, int(-area) - 1);
        EXPECT_LE(r.y, int(area));
        // Height is measured from the eye's 100 plus the start tweak, and must stay within the z
        // range plus 1.
        const float z = float(r.z) - 100.0f - tweak::weather_rain_zstart;
        EXPECT_LE(std::fabs(z), tweak::weather_rain_zrange + 1.0f);
        EXPECT_EQ(r.vx, int16_t(vx * 256.0f));
        EXPECT_EQ(r.vy, int16_t(vy * 256.0f));
        EXPECT_EQ(r.vz, int16_t(tweak::weather_rain_zvel * 256.0f));
    }
    for (const ParticleRecord& r : testsupport::liveRecordsOf(weatherSplashEmitter)) {
        EXPECT_EQ(r.z, 45) << "5 above the floor";
        // Splashes stay within the splash area of the centre's x of 400.
        EXPECT_LE(std::abs(r.x - 400), int(tweak::weather_rain_harea) + 1);
    }
}

TEST_F(WeatherTest, SnowByHeightFallsAboveTheLineAndHoldsAfterACrossing) {
    Weather* w = weather(WeatherSnowByHeight);
    const struct {
        float centre;
        int flakes;
    } heights[] = {{-990, 0}, {-983, 0}, {-982, 1}, {-900, 5}, {-640, 20}};
    for (const auto& h : heights) {
        freshParticles();
        // The centre is 400 ahead along x, so its height is the eye's height.
        cameraEye.z = h.centre;
        w->update();
        EXPECT_EQ(weatherFlakeEmitter.liveCount, h.flakes) << h.centre;
        EXPECT_EQ(w->lastCentreHeight, h.centre);
    }
    // Down through -1000: at most one flake a frame for 180 to 779 ticks, then none.
    cameraEye.z = -1100;
    freshParticles();
    int held = 0;
    // gameTick advances every update, so the hold can run out within the 900 ticks.
    for (int i = 0; i < 900; ++i) {
        const int before = weatherFlakeEmitter.liveCount;
        w->update();
        const int made = weatherFlakeEmitter.liveCount - before;
        // No single update adds more than one flake.
        ASSERT_LE(made, 1);
        held += made;
        ++gameTick;
    }
    EXPECT_GE(held, 180);
    EXPECT_LE(held, 779);
    // Back up through it above the line: a hold turns the count to nothing.
    freshParticles();
    // Rising to -600 crosses the line again and starts a new hold.
    cameraEye.z = -600;
    w->update();
    EXPECT_EQ(weatherFlakeEmitter.liveCount, 0) << "a fresh hold inverts 22 flakes to none";
    // The new hold ends after the current tick.
    EXPECT_GT(w->snowHoldUntil, gameTick);
}

TEST_F(WeatherTest, ConstantSnowMakesTheTweaksCount) {
    Weather* w = weather(WeatherSnow);
    w->update();
    // With constant snow the count tweak sets the flake count directly, 25 here.
    EXPECT_EQ(weatherFlakeEmitter.liveCount, int(tweak::weather_snow_count));
    EXPECT_EQ(weatherFlakeEmitter.liveCount, 25);
    const float area = tweak::weather_snow_area;
    for (const ParticleRecord& r : testsupport::liveRecordsOf(weatherFlakeEmitter)) {
        // Flakes spread around the centre's x within the snow area.
        EXPECT_LE(std::abs(r.x - 400), int(area) + 1);
        // The horizontal spread of 6: (r % 12) - 6 on each axis.
        EXPECT_GE(r.vx, -6 * 256);
        EXPECT_LT(r.vx, 6 * 256);
    }
}

TEST_F(WeatherTest, ZeroNanAndHugeTweaksGiveNoSpreadAndBoundedCounts) {
    // The spread alone: its divisor 2 trunc(x).
    const struct {
        float x;
        bool zero;
    } spreads[] = {{0.0f, true},      {0.4f, true},   {-0.9f, true},
                   {std::numeric_limits<float>::quiet_NaN(), true},
                   {std::numeric_limits<float>::infinity(), true},
                   {1e12f, true},     {-1e12f, true}, {3.0f, false}};
    // Each spread call advances gameSeed exactly one step, however bad the tweak.
    for (const auto& c : spreads) {
        const uint32_t seed = gameSeed;
        // Zero spread whenever trunc(x) is 0, x is not finite, or x is ±1e12. For 3 the spread
        // lies in [-3, 3).
        const float s = weatherSpread(c.x);
        EXPECT_EQ(gameSeed, GameRandom::step(seed)) << c.x << ": one value drawn whatever the tweak";
        if (c.zero)
            EXPECT_EQ(s, 0.0f) << c.x;
        else
            EXPECT_TRUE(s >= -3.0f && s < 3.0f) << c.x;
    }
    // NaN and negative counts give 0, 1e12 gives the particle limit, and 49.9 truncates to 49.
    EXPECT_EQ(weatherCount(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(weatherCount(-5.0f), 0);
    EXPECT_EQ(weatherCount(1e12f), kWeatherParticleLimit);
    EXPECT_EQ(weatherCount(49.9f), 49);

    floor(-2000, -2000, 2000, 2000, 0);
    ASSERT_TRUE(loadWorld());
    Weather* rain = weather(WeatherRain);
    Weather* snow = weather(WeatherSnow);
    for (float v : {0.0f, std::numeric_limits<float>::quiet_NaN(), 1e12f}) {
        freshParticles();
        // Every spread, area and count tweak takes the same value v.
        tweak::weather_rain_zrange = tweak::weather_rain_hxyvelt = tweak::weather_snow_zrange = v;
        tweak::weather_rain_area = tweak::weather_rain_harea = tweak::weather_snow_area = v;
        tweak::weather_snow_xyvelv = v;
        tweak::weather_rain_count = tweak::weather_rain_hcount = tweak::weather_snow_count = v;
        rain->update();
        snow->update();
        // Only 1e12 asks for counts; zero and NaN ask for none.
        const int expected = v == 1e12f ? kWeatherParticleLimit : 0;
        // The store holds 36,864 records at most: the drops fill it, the rest are dropped.
        EXPECT_LE(weatherDropEmitter.liveCount + weatherSplashEmitter.liveCount + weatherFlakeEmitter.liveCount,
                  kWeatherParticleLimit);
        // Zero and NaN make no drops; 1e12 makes some.
        if (expected == 0) EXPECT_EQ(weatherDropEmitter.liveCount, 0) << v;
        else EXPECT_GT(weatherDropEmitter.liveCount, 0) << v;
    }
}

} // namespace
