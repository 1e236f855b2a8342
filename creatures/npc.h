#pragma once
// The named, talking characters of the towns and quests (bartenders, shopkeepers, quest
// givers, talking guards, thieves met in the sewers). They never fight and cannot be hurt:
// they idle (or walk when a script or cut scene says so), offer the talk prompt to a hero in
// front of them, start their conversation when used or signalled, show an exclamation mark
// while they have something new to say and swap to low-detail looks away from the camera.
// Level object names: the 24 named characters (their lump, model, texture, idle clip, low
// detail kind and speed bound in their rows) and the plain "NPC", the name every one of them
// is saved under.
#include "creatures/creature.h"

#include <cstddef>
#include <cstdint>

// Asset names are copied (bounded) into the character: the object block a restored one read
// them from does not live as long as it does.
inline constexpr size_t kNpcNameBytes = 48;
// The saved state's size.
inline constexpr int kNpcStateSize = 24;
// The talk cone's cosine without a "talkCone" key.
inline constexpr float kDefaultTalkCone = 0.8f;

// The named constructor's arguments.
struct NpcLooks {
    const char* lump;
    const char* model;
    const char* texture;
    const char* idle;
    int16_t lowDetailKind;  // -1 the "low" entries far away, 0 or 1 a variant bit
    float speed;
};

class NPC : public Creature {
public:
    NPC(const Vec3* position, int16_t heading, const NpcLooks& looks, ObjectParams params);
    // The plain "NPC": no asset names (it draws and loads nothing until a restore names them).
    NPC(const Vec3* position, int16_t heading, ObjectParams params);

    const char* className() const override { return "NPC"; }
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    void trigger(int on) override;
    void update() override;
    void draw() override;
    int restoreState(const void* record, size_t size) override;
    int saveState(void* record) override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;
    void setState(int state) override;
    void updatePartMask() override;

    // Whether the character has asset names (a plain one has none until restored).
    bool named() const { return lumpName[0] != 0; }

    char lumpName[kNpcNameBytes] = {};
    char modelName[kNpcNameBytes] = {};
    char textureName[kNpcNameBytes] = {};
    char idleAnimName[kNpcNameBytes] = {};
    const uint8_t* model = nullptr;
    const uint8_t* texture = nullptr;
    int16_t lowDetailKind = 0;

private:
    void setUp(ObjectParams params);
    void bindLooks();
    void applyLumpRules();
    bool liesDead() const;
    // The looks by distance and the icon: the model, texture and drawn parts of this frame.
    void chooseLooks(const uint8_t*& drawnModel, const uint8_t*& drawnTexture, uint64_t& drawn,
                     bool& far);
    void drawIcon();
    void drawHair();
    void startTalking();
};

// Whether a name may name a lump or an entry: not empty, shorter than kNpcNameBytes, no path
// separator, no ".." or "." component, nothing a data name refuses.
bool plainAssetName(const char* name);
// Cleared by every NPC construction and restore; set by the first "Keledon" drawn.
extern bool keledonStingPlayed;
