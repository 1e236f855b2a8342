#pragma once
// GiantRat: a fast biting monster that never stands still. It wanders, chases with a leaning
// run that blends its side-stepping clips by its turn rate, waits when its target is crowded,
// flees when nearly dead, swims, can be placed caged and can be cut in two by a slash. "type"
// 1 is the big rat; "color" 1 the black, tougher one. Level object name "GiantRat".
#include "creatures/creature.h"

class GiantRat : public Creature {
public:
    GiantRat(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "GiantRat"; }
    void update() override;
    void draw() override;
    void setState(int state) override;

    bool big() const { return ratType == 1; }
    // The texture entry of its colour.
    const char* textureName() const {
        return ratColour == 1 ? "giant_rat_black.tex" : "giant_rat_brown.tex";
    }

    int32_t bodyTwist = 0;    // Angle16 the drawn body turns against the heading: lean x 2177
    float lean = 0;           // the spring that follows the turn rate
    float leanVelocity = 0;
    int32_t ratType = 0;      // "type": 1 the big rat
    int32_t ratColour = 0;    // "color": 1 the black rat

private:
    void updateLean();
    void cutInTwo();
};

inline constexpr int kGiantRatCrowdWait = 4;
inline constexpr int kGiantRatSniff = 11;
inline constexpr int kGiantRatCaged = 12;
