#pragma once
// The passers-by of the towns: four classes on one base that wander around their spawn point,
// keep clear of guards and stop to chat with another passer-by they walk into. They never
// fight, flinch or die and offer no prompt. Level object names "TownFemale1", "TownFemale2",
// "TownMale1" and "TownDwarf".
#include "creatures/creature.h"
#include "objects/membership.h"

// AI state of a chatting passer-by.
inline constexpr int16_t kTownFolkChat = 11;

class TownFolk : public Creature {
public:
    ~TownFolk() override;

    void update() override;
    void touch(GameObject* other) override;
    void bumped(GameObject** overlapped) override;
    // The visible parts of the drawn model for the variant selection.
    void updatePartMask() override;

    ObjectRef chatPartner;
    Vec3 avoidOffset{0, 0, 0};  // from the guard nearby to this person, or zero
    int32_t lookSet = 0;        // the colour, walk or model set the look chose
    int32_t modelVariant = 0;   // TownFemale2: the model and texture pair 0..4

protected:
    TownFolk(const Vec3* position, int16_t heading, AssetTable* assets, ObjectParams params,
             float speed);
    // The model drawn (its parts are the ones the look selects).
    virtual const uint8_t* lookModel() const;
    // The wander step of AiWander.
    virtual void walk();
    // Setting AiWander in the three walking classes: the path and approach point cleared and
    // a new wander goal.
    void startWalking();
    // Animation pushes of the set states: looped at the class's blend.
    void loopRow(int row, float blend);
};

class TownFemale1 : public TownFolk {
public:
    TownFemale1(const Vec3* position, int16_t heading, ObjectParams params);
    static AssetTable* classAssets();
    const char* className() const override { return "TownFemale1"; }
    void draw() override;
    void setState(int state) override;
};

class TownFemale2 : public TownFolk {
public:
    TownFemale2(const Vec3* position, int16_t heading, ObjectParams params);
    static AssetTable* classAssets();
    const char* className() const override { return "TownFemale2"; }
    void draw() override;
    void setState(int state) override;

protected:
    const uint8_t* lookModel() const override;
};

class TownMale1 : public TownFolk {
public:
    TownMale1(const Vec3* position, int16_t heading, ObjectParams params);
    static AssetTable* classAssets();
    const char* className() const override { return "TownMale1"; }
    void draw() override;
    void setState(int state) override;

protected:
    const uint8_t* lookModel() const override;
};

class TownDwarf : public TownFolk {
public:
    TownDwarf(const Vec3* position, int16_t heading, ObjectParams params);
    static AssetTable* classAssets();
    const char* className() const override { return "TownDwarf"; }
    void draw() override;
    void setState(int state) override;

protected:
    const uint8_t* lookModel() const override;
    void walk() override;
};

// The four passer-by classes (their shared base), or null for any other object.
TownFolk* asTownFolk(GameObject* object);
