#pragma once
// Watcher: a sentry eye on a stand. Switched on it opens, then sweeps around, speeding up,
// until it sees a hero in its field of view with a clear line of sight; it turns to follow
// that hero and shoots glowing balls at it, and sweeps again once it has not seen a hero for
// two seconds. Switched off, the eye closes, slows down and stops. WatcherBall, its shot,
// flies straight and kills any creature it touches, heroes included.
#include "anim/anim_channels.h"
#include "creatures/projectile.h"
#include "objects/game_object.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kWatcherStateSize = 4;

enum WatcherState : int32_t { WatcherAsleep = 0, WatcherWaking = 1, WatcherScanning = 2, WatcherTracking = 3 };

class Watcher : public GameObject {
  public:
    Watcher(const Vec3* position, int16_t heading, ObjectParams params);
    const char* className() const override { return "Watcher"; }
    void trigger(int on) override;
    void update() override;
    // Its shadow, then the stand, the cornea and the eyebulb, posed by its clips.
    void draw() override;
    int saveState(void* record) override;
    // Wakes again from the start of its opening when the saved state was awake.
    int restoreState(const void* record, size_t size) override;

    // The sight test for one player's hero: true when the hero is alive, within 5000 units of
    // angle of the heading and the first thing a sweep from the eye's muzzle meets. The signed
    // angle and the muzzle point are given back (the muzzle also when the test fails).
    bool sees(int player, int16_t* angle, Vec3* muzzle);

    float turnSpeed = 0.0f;   // Angle16 units per second
    int32_t trackCounter = 0; // tracking updates since a hero was last seen
    int32_t shotCooldown = 0; // updates until it may shoot again; counts on below 0
    Vec3 eyePoint{0, 0, 0};   // the placed position lowered by 24: the model's origin
    int32_t state = WatcherAsleep;
    AnimChannelStack animation{4}; // lets go of its pose and caches when destroyed

  private:
    void shoot(const Vec3& muzzle, const GameObject& hero);
};

class WatcherBall : public Projectile {
  public:
    WatcherBall(const Vec3* position, const Vec3* velocity, GameObject* watcher);
    const char* className() const override { return "WatcherBall"; }
    void update() override;
    void touch(GameObject* other) override;
    void draw() override;

    int32_t age = 0; // updates
    Vec3 velocity{0, 0, 0};
};
