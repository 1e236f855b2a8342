#pragma once
// The patrolling town guard: paces between its post and two points beside it, idles a while
// at each and faces its post's direction while it stands. It never fights and offers no
// prompt (the talking guards are NPCs). Level object name "Guard".
#include "creatures/creature.h"

class Guard : public Creature {
public:
    Guard(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Guard"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    int16_t postHeading = 0;       // the level's heading of the post
    Vec3 patrolLeft{0, 0, 0};
    Vec3 patrolRight{0, 0, 0};
    int32_t patrolLeg = 0;         // the goal chosen last: 0 the post, 1 left, 2 right
};

// A guard, or null for any other object.
Guard* asGuard(GameObject* object);
