// Activation and perception: which creatures run every frame, whether a target is in sight
// or jammed behind other creatures, which hero to go after and whether to keep at it. The
// checks that cost a ray or a box query run on the creature's AI frames only.
#include "creatures/creature.h"

#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "objects/object_sweeps.h"
#include "world/world_sweeps.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A creature hit within this many ticks stays engaged at any distance.
constexpr int32_t kRecentHitFrames = 480;
// Touching reach beyond both radii.
constexpr float kTouchMargin = 50.0f;
// Sweeps reach 1.1 multiples of the direction so that a hit just at its end still counts.
constexpr float kSightLimit = 1.1f;

float distSq(const Vec3& a, const Vec3& b) { return vecDistSq(a, b); }

GameObject* heroOf(int player) {
    Player* hero = playerRecords[player].player;
    return hero ? static_cast<GameObject*>(hero) : nullptr;
}

// Clamped to 1..2, so slot 0 is still tried when no players are counted.
int playersInGame() { return std::clamp(int(playerCount), 1, 2); }

// Radii 25 and 16 give a reach of 91, compared squared against 8281.
bool withinTouch(const GameObject* a, const GameObject* b) {
    const float reach = a->radius + b->radius + kTouchMargin;
    return distSq(a->position, b->position) < reach * reach;
}

} // namespace

int Creature::updateActivation(int activationRadius) {
    active = GameObject::updateActivation(this, active != 0, activationRadius) ? 1 : 0;
    return active;
}

// n must be a power of two. The creature's frames are the ticks whose low bits match aiSerial's: n
// 8 and aiSerial 5 give ticks 5, 13, 21, and so on.
bool Creature::onAiFrame(int n) const {
    return ((uint32_t(aiSerial) ^ uint32_t(gameTick)) & uint32_t(n - 1)) == 0;
}

// Rejects by bearing (strictly inside halfAngle) and then by horizontal range before the ray from
// the creature's top; a NaN distance fails the range test.
bool Creature::canSee(GameObject* other, float range, int16_t halfAngle) {
    if (!other) return false;
    const float dx = other->position.x - position.x;
    const float dy = other->position.y - position.y;
    const float dz = (other->position.z + other->height * 0.5f) - (position.z + height * 0.5f);
    const int16_t bearing = int16_t(headingOfOffset(dx, dy) - heading);
    if (std::abs(int(bearing)) >= int(halfAngle)) return false;
    if (!(std::sqrt(dx * dx + dy * dy) < range)) return false;
    Vec3 from{position.x, position.y, position.z + height};
    Vec3 direction{dx, dy, dz};
    const float t = sweepWorld(currentWorld, &from, &direction, kSightLimit, 3);
    return t < 0 || t > 1;
}

// Off its AI frames it repeats previous, so an answer holds for eight ticks. Becoming blocked
// needs more than 3 creatures near the other, staying blocked more than 2. The other must be in
// sight within a quarter turn, and a level probe toward it must first strike something else.
bool Creature::blockedByCrowd(GameObject* other, float range, float probeLength, bool previous) {
    if (!onAiFrame(8)) return previous;
    if (!other) return false;
    const int crowd = countCreaturesNear(&other->position, 1.75f * other->radius);
    if (!canSee(other, range, 0x4000)) return false;
    const int16_t d = headingOfOffset(other->position.x - position.x, other->position.y - position.y);
    const Vec3 from{position.x, position.y, position.z + 13.0f};
    // cos(d − 0x4000) is sin d, so the probe points at the other.
    Vec3 direction{cosAngle16(d) * probeLength, cosAngle16(int16_t(d - 0x4000)) * probeLength, 0};
    GameObject* hit = nullptr;
    const float t = sweepWorldAndObjects(currentWorld, &from, &direction, 1.0f, this, &hit, 3);
    const bool crowded = previous ? crowd > 2 : crowd > 3;
    return crowded && t > 0 && t < 1 && hit != other;
}

void Creature::adoptPickedTarget() {
    if (GameObject* found = pickTarget()) {
        target.clear();
        target.set(found);
    }
}

// With two players, odd and even aiSerial start from different heroes. A hero is taken if the
// creature was hit recently, if the hero is within leash of home or nearer home than the creature,
// or if it is within touch.
GameObject* Creature::pickTarget() {
    if (mode != 0) return nullptr;
    const int players = playersInGame();
    const int first = players == 2 ? (aiSerial & 1) : 0;
    for (int i = 0; i < players; ++i) {
        GameObject* hero = heroOf((first + i) % players);
        if (!hero || (hero->flags & NotAlive)) continue;
        const float heroFromHome = distSq(home, hero->position);
        // Kept: lastHitFrame starts at 0, so in a play's first 480 ticks every creature counts
        // as recently hit.
        if (lastHitFrame > gameTick - kRecentHitFrames || heroFromHome < leash * leash ||
            heroFromHome < distSq(home, position) || withinTouch(this, hero))
            return hero;
    }
    return nullptr;
}

// Runs one frame in sixteen with two players. It switches to the last attacker if that is the
// other, nearer hero; otherwise, one frame in 128, it takes whichever hero is nearer, comparing
// hero0 with hero1 when the target is no hero. Then pickTarget's test runs, with the recent-hit
// bound inclusive, and a dead target fails.
bool Creature::checkTarget() {
    GameObject* current = target.get();
    if (!current) return false;
    if (onAiFrame(16) && playerCount == 2) {
        GameObject* hero0 = heroOf(0);
        GameObject* hero1 = heroOf(1);
        GameObject* last = attacker.get();
        const bool lastIsHero = last && (last == hero0 || last == hero1);
        if (lastIsHero && last != current &&
            distSq(position, current->position) > distSq(position, last->position)) {
            target.set(last);
        } else if (hero0 && hero1 && onAiFrame(128)) {
            GameObject* other = current == hero0 ? hero1 : hero0;
            GameObject* compared = (current == hero0 || current == hero1) ? current : hero1;
            if (distSq(position, other->position) < distSq(position, compared->position))
                target.set(other);
        }
        current = target.get();
        if (!current) return false;
    }
    const float fromHome = distSq(home, current->position);
    const bool engaged = lastHitFrame >= gameTick - kRecentHitFrames || fromHome < leash * leash ||
                         fromHome < distSq(home, position) || withinTouch(this, current);
    return engaged && !(current->flags & NotAlive);
}
