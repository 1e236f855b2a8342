#pragma once
// Spider: a large biting monster whose bite poisons, and SmallSpider, its small kin built on
// it with its own size, stats and speeds. Both take their walk and run speeds from two
// operations of their own. Ice spiders in levels whose name holds "ice", onyx spiders in
// "tower" levels. Level object names "Spider" and "SmallSpider".
#include "creatures/creature.h"

enum SpiderKind : int32_t { SpiderCommon = 0, SpiderIce = 1, SpiderOnyx = 2 };

class Spider : public Creature {
public:
    Spider(const Vec3* position, int16_t heading, ObjectParams params);

    static AssetTable* classAssets();
    const char* className() const override { return "Spider"; }
    void update() override;
    void draw() override;
    void setState(int state) override;
    virtual float runSpeed() const { return 160.0f; }
    virtual float walkSpeed() const { return 80.0f; }

    int32_t spiderKind = SpiderCommon;

protected:
    // What differs between the two classes.
    struct Traits {
        float knockback;
        uint32_t biteKind;
        int32_t runPitch;
        int decalBase;
    };
    virtual const Traits& spiderTraits() const;
    void drawBody();
};

class SmallSpider : public Spider {
public:
    SmallSpider(const Vec3* position, int16_t heading, ObjectParams params);

    const char* className() const override { return "SmallSpider"; }
    void draw() override;
    float runSpeed() const override { return 120.0f; }
    float walkSpeed() const override { return 50.0f; }

protected:
    const Traits& spiderTraits() const override;
};
