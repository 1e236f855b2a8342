#pragma once
// Physics props: things that fall and tumble (dropped weapons and armour, gore, ice chunks,
// items thrown out of chests). A rigid body bounces on the hull points of the selected
// parts, slides against walls, sounds its landing by material, splashes once in water and,
// once still, becomes a resting Prop (or, carrying an item, an ItemProp). An item prop
// offers "PickUp" and moves the item into the hero's bags when used.
#include "player/items.h"
#include "props/prop.h"
#include "props/rigid_body.h"

#include <cstdint>

struct AnimChannelStack;

// Creation flags a physics prop adds to those of Prop.
namespace PhCreate {
constexpr int32_t WideSpin = 0x400;   // (as 0x10) spin range 10 instead of 2
constexpr int32_t SoftBounce = 0x800; // restitution 0.1 instead of 0.4
constexpr int32_t NoTurn = 0x1000;    // impulses never turn the body
} // namespace PhCreate

class PhProp : public Prop {
public:
    PhProp(const Vec3* position, const char* lump, const char* modelName, const char* textureName,
           uint64_t partMask, int32_t creationFlags, const ItemInstance* item);

    // A piece flying off a posed character (armour and body parts of monsters): built in a
    // pool block (null when none is free), placed by the bone of its main part in the posed
    // model, turned by the heading about the origin.
    static PhProp* spawnAtBone(const Vec3& origin, int16_t heading, const VifHeader& posedModel,
                               AnimChannelStack* posedAnimation, const char* lump,
                               const char* modelName, const char* textureName, uint64_t partMask,
                               int32_t creationFlags);

    void initPhysics(int32_t creationFlags);
    const char* className() const override { return "PhProp"; }
    void update() override;
    // The update's work: returns false when the prop came to rest and was replaced (this
    // object is gone then).
    bool stepPhysics();
    void draw() override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;

    // The highest selected part among the low 32 mask bits that the model has; -1 when none.
    static int mainPartOf(const VifHeader& model, uint64_t partMask);
    // The "fx.lmp" entry of this prop's landing, or null for none.
    const char* landingSoundName() const;
    // Hull point k of a part in model units: the model's hull table, or the part box corners
    // when the model has no usable table. False when neither exists.
    bool hullPoint(int part, int k, Vec3* out) const;
    // The draw transform of the body: rows the columns of R, the box centre kept on the centre.
    void bodyTransform(Matrix43& out) const;

    ItemInstance item{};
    RigidBody body{};
    float groundHeight = 0;
    int32_t mainPart = -1;
    int32_t touching = 0;
    int32_t contactSkip = 0;
    uint8_t hasItem = 0;
    uint8_t splashed = 0;
    float restitution = -0.4f;

protected:
    // The placement of spawnAtBone, for classes built the same way (gore pieces).
    struct AtBone {};
    PhProp(AtBone, const Vec3& origin, int16_t heading, const VifHeader& posedModel,
           AnimChannelStack* posedAnimation, const char* lump, const char* modelName,
           const char* textureName, uint64_t partMask, int32_t creationFlags);

private:
    void settle();
};

// Moves an item into a hero's bags: 1 taken, 0 refused (too heavy).
int pickUpItem(int player, const ItemInstance* item);
// The "fx.lmp" entry played on the hero when an item is picked up.
const char* pickUpSoundName(const ItemInstance& item);
// The pick-up prompt appended to the text already in the buffer (kInteractPromptUnits).
void appendPickUpPrompt(uint16_t* text, const ItemInstance& item);
// Plays an entry of "fx.lmp" on an object (nothing when the entry is missing).
void playFxOnObject(const char* entryName, GameObject* object, float volume);
