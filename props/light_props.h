#pragma once
// The flames of the levels: torches, camp fires, fire pots and oil lamps (Torch by kind),
// candles (Candle, Candle2), lanterns and hanging lamps. Each is an invisible object whose
// holder is level geometry; it owns a point light in the light grid that flickers by the
// shared noise table, emits flame, smoke or spark particles and, for torches, lanterns and
// lamps, queues a glow sprite. They animate only while drawn: a draw puts them on the
// AlwaysList, and an update that finds them undrawn for more than 30 frames takes them off.
#include "objects/game_object.h"
#include "render/light_grid.h"

#include <cstddef>
#include <cstdint>

// The level class names a Torch is made from, by kind.
enum TorchKind : uint8_t {
    TorchWall = 0,     // "Torch"
    TorchCampfire = 1, // "Campfire"
    TorchFirepot = 2,  // "Firepot"
    TorchFirepot2 = 3, // "Firepot2": never burns a hero, flames start aged
    TorchOilLamp = 4,  // "OilLamp": four flames, no smoke, no sparks
};
inline constexpr int kTorchKinds = 5;
inline constexpr int kTorchStateSize = 4;
inline constexpr int kLightPropIdleLimit = 30; // undrawn updates kept on the AlwaysList

// The noise table read with linear interpolation between entries: phase p gives entry
// (p >> 4) & 255 blended toward the next by (p & 15) / 16.
float flickerNoise(uint32_t phase);
// A light prop's flicker seed: its creation serial x 1664525 (never an address, so seeded
// runs repeat). Every light prop and signal fire takes the next serial.
uint32_t nextFlickerSeed();
// Light props made since start-up (tests set it to replay a seed).
extern uint32_t flickerSerial;
// The flickering radius of a light prop: base - trunc(-n(seed + 0x7efe41 + 16 tick) x 22 / 32768).
float flickerRadius(uint32_t seed, int32_t tick, float base);
// trunc(n(seed + 0x7efe41 + 16 tick) x 22 / 32768): the glow size's flicker term.
int32_t flickerStep(uint32_t seed, int32_t tick);
// The warm light of the light props at the position, placed in the grid: colour
// (200, 150, 50), radius 240, full strength, the second colour (51, 39, 18).
void initLightPropLight(PointLight& light, const Vec3& position);
// Both radius pairs with their 1 / r^2.
void setLightPropRadius(PointLight& light, float radius);

// The draw and update halves of the visibility scheduling every light prop shares.
struct VisibilitySchedule {
    uint8_t scheduled = 0;
    uint8_t framesSinceDrawn = 0;
    // A draw: seen now; onto the AlwaysList when not on it.
    void drawn(GameObject* object);
    // The end of an update: off the update list after more than 30 undrawn updates. True when
    // it just left.
    bool updated(GameObject* object);
};

class Torch : public GameObject {
  public:
    Torch(const Vec3* position, ObjectParams params, int kind);
    ~Torch() override;
    // Written under the row it was made from, so a revisited level rebuilds its kind.
    const char* className() const override;
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    PointLight light{};
    VisibilitySchedule visibility;
    uint8_t kind = TorchWall;
    uint32_t seed = 0;

  private:
    void applyKindFlags();
};

class Candle : public GameObject {
  public:
    Candle(const Vec3* position, int kind);
    ~Candle() override;
    const char* className() const override { return kind ? "Candle2" : "Candle"; }
    void update() override;
    void draw() override;

    PointLight light{};
    int32_t radiusCounter = 0;
    VisibilitySchedule visibility;
    int32_t kind = 0;
};

// The small candle: flame only, no light.
class Candle2 : public GameObject {
  public:
    explicit Candle2(const Vec3* position);
    const char* className() const override { return "Candle3"; }
    void update() override;
    void draw() override;

    VisibilitySchedule visibility;
};

class Lantern : public GameObject {
  public:
    explicit Lantern(const Vec3* position);
    ~Lantern() override;
    const char* className() const override { return "Lantern"; }
    void update() override;
    void draw() override;

    PointLight light{};
    Vec3 flamePoint{0, 0, 0};
    VisibilitySchedule visibility;
    uint32_t seed = 0;
};

class Lamp : public GameObject {
  public:
    explicit Lamp(const Vec3* position);
    ~Lamp() override;
    const char* className() const override { return "Lamp"; }
    void update() override;
    void draw() override;

    PointLight light{};
    VisibilitySchedule visibility;
    uint32_t seed = 0;
};

// The factory row name of a torch kind ("Torch", "Campfire", "Firepot", "Firepot2", "OilLamp").
const char* torchRowName(int kind);
