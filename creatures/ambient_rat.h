#pragma once
// AmbientRat: scenery with one hit point. It idles, scurries about, flees from a nearby hero
// and is squished when its hero touches it or runs into it. It takes no parameters. Level
// object name "AmbientRat".
#include "creatures/creature.h"

class AmbientRat : public Creature {
public:
    // The parameters are not passed on: its keys have no effect.
    AmbientRat(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "AmbientRat"; }
    void update() override;
    void draw() override;
    void touch(GameObject* other) override;
    void bumped(GameObject** overlapped) override;
    void setState(int state) override;
};
