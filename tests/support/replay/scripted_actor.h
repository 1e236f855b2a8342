#pragma once
// The scripted actor of replays: a hero object (flag IsHero, tied to its player record, so
// monsters target it and experience goes to the record) that reads no pad. It walks and strikes
// as its script records them, by game clock frames; every strike goes through resolveHit.
#include "player/player.h"

#include <cstdint>
#include <vector>

namespace testsupport::replay {

// From frame `from` on, walk straight toward `to` at `speed` units a frame (turning to face
// the way), standing when there.
struct ActorMove {
    int32_t from;
    Vec3 to;
    float speed;
};
// Strikes on frames from, from + every, ... up to `until`: the nearest living creature that is
// not a hero within `reach` (beyond both radii), if any. With `alsoClass`, objects of that
// class that are not creatures (the crypt orb) are struck too while they are alive and drawn.
struct ActorStrike {
    int32_t from, until, every;
    float reach;
    int minDamage, maxDamage, attack;
    uint32_t weaponFlags = 0, hitFlags = 1;
    const char* alsoClass = nullptr;
};
// Shots on frames from, from + every, ... up to `until`: an arrow (a plain missile weapon owned
// by the actor, so the monsters that dodge missiles see one) from 48 above the actor's feet
// straight at the nearest living creature that is not a hero within `reach` (beyond both radii).
struct ActorShot {
    int32_t from, until, every;
    float reach;
    float speed;
    int minDamage, maxDamage, attack;
    uint32_t hitFlags = 4;
};
struct ActorScript {
    std::vector<ActorMove> moves;
    std::vector<ActorStrike> strikes;
    std::vector<ActorShot> shots;
};

class ScriptedActor : public Player {
public:
    // Ties itself to record `index`; the script must outlive it.
    ScriptedActor(const Vec3* position, int16_t heading, int32_t index, const ActorScript* script);
    const char* className() const override { return "ScriptedActor"; }
    void update() override;
    // Damage comes off the record's hit points, never below 1: the actor stays for the run.
    void takeDamage(int amount, GameObject* attacker, uint32_t kinds) override;
    void setState(int) override {}

    int32_t strikesLanded = 0;
    int32_t shotsFired = 0;

private:
    const ActorScript* script_;
};

// A scripted actor for record `index` (living, with the hit points given), updated every frame.
ScriptedActor* spawnScriptedActor(int32_t index, const Vec3& at, int16_t heading,
                                  const ActorScript& script, float hitPoints = 1000.0f);

} // namespace testsupport::replay
