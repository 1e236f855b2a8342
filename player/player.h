#pragma once
// The hero game object: a creature tied to its PlayerRecord by its player index, steered by
// its player's PadState. Its update is the hero's state machine (hero_update.cpp), its
// movement the locomotion step (locomotion.cpp).
#include "creatures/creature.h"
#include "engine/math/matrix.h"
#include "input/pad_state.h"
#include "render/light_grid.h"

#include <cstdint>

// The hero's state numbers. While a scene holds the hero (holdMode != 0), 0 and 1 are its
// scripted idle and walk.
enum HeroState : int32_t {
    HeroShot = 0,
    HeroSwing = 1,
    HeroReady = 2,
    HeroStagger = 3,
    HeroDead = 4,
    HeroCast = 5,
    HeroJump = 6,
    HeroBlock = 7,
    HeroRush = 8,
    HeroWhirlwind = 9,
    HeroQuake = 10,
};

// Movement modes of Player::move.
enum MoveMode : int { MoveWalk = 0, MoveTurnOnly = 1, MoveRush = 2, MoveNone = 3 };

// Footstep flags of Player::move.
inline constexpr uint8_t kWalkStep = 0x1;
inline constexpr uint8_t kRunStep = 0x4;

// Animation rows of the hero's asset table: the death clip, and nine rows per weapon style
// from 12 + 9 x style (idle, walk, jog, sprint, jump, cast, attack sequence, hit reaction,
// block).
inline constexpr int kHeroModelRow = 3;
inline constexpr int kHeroDeathRow = 5;
inline constexpr int kHeroStyleRows = 12;
enum HeroStyleRow : int {
    StyleIdle, StyleWalk, StyleJog, StyleSprint, StyleJump, StyleCast, StyleAttack, StyleHit,
    StyleBlock
};

enum class TrailRef : uint64_t;  // render/trails.h

struct Player : public Creature {
    // A hero at the origin with no assets or parameters, in no record.
    Player();
    // Player `index` standing at a start point with a heading, with its class's assets, its
    // light, its locomotion clips and stats; it stores itself in the record of that index
    // unless it is a preview (a cut scene's display copy).
    Player(const Vec3* position, int16_t heading, int32_t index, uint8_t isPreview = 0);
    ~Player() override;

    void update() override;
    // The body with its tints, then hair and equipment, then the hands' glow (hero_draw.cpp).
    void draw() override;
    // Hair and every equipped piece at the glow strength; the inventory and stats screens
    // pass their own matrix and pose, the world draw none (the hero's own).
    void drawHeroModel(float glow, const Matrix43* matrix, AnimChannelStack* pose);
    // The body parts the worn pieces cover, cleared from all.
    uint64_t equipmentBodyMask();
    // Two glow sprites at the hands while the cast glow is up; the sprites queued.
    int drawHandGlows();
    // In a rush: another hero is bumped (no damage, knock-back kind), anything else struck
    // once per rush.
    void touch(GameObject* other) override;
    // Books a hit for the next frame's damage reaction.
    void takeDamage(int amount, GameObject* attacker, uint32_t damageKinds) override;
    // Scripted idle (0) and walk (1) while a scene holds the hero; other values do nothing.
    void setState(int state) override;
    // The clang and sparks of a blocked hit.
    void playBlockSparks();
    // The shimmer in which a fallen hero returns: hidden for the first frames, a light, the
    // cure sound and particles streaming into the body's points. Gives the particles made.
    int playHealEffect();

    // ---- Locomotion (locomotion.cpp) ----
    // One movement step from the pad's left stick; footstep flags (0 outside mode 0).
    uint8_t move(int mode, const PadState& pad);
    // Keeps the velocity (units per second) inside the view; the mask of planes the hero
    // stands outside of. 1 when the velocity changed.
    int clipToView(Vec3* velocity, uint32_t* planeMask);

    // ---- Combat (hero_combat.cpp) ----
    // One melee blow at the object (nothing when the world lies between).
    void meleeHit(GameObject* victim);

    // ---- Interaction and weapon switch (interaction.cpp) ----
    void updateInteraction(const PadState& pad);
    void updateWeaponSwitch(const PadState& pad);

    // ---- Upkeep (hero_update.cpp) ----
    void processDamage();
    void regenerateHealth();
    void regenerateMana();
    void playFootstep();
    // Animation advance slowed by cold; the event flags passed.
    uint8_t advanceHeroAnimation(float dt);

    // The carried light follows the hero (radius by the light factor and the living heroes);
    // the cast glow's light shines while its fade is up.
    void updateHeroLight();
    void updateCastLight();

    // The standing set, as when a hero is built: the idle, walk, jog and sprint of the weapon
    // style (the second idle and style 0's on peaceful levels) as the four base channels,
    // looping, held and kept, the idle at full weight; whatever played before goes; the hero
    // state becomes HeroReady. A cut scene's end stands its heroes so.
    void resetStanding();

    // The clip of a row of the hero's asset table, or null.
    const uint8_t* heroClip(int row) const;
    const uint8_t* styleClip(int styleRow) const;
    int weaponStyle() const;

    uint8_t isPreview = 0;
    PointLight heroLight{};   // the light the hero carries
    PointLight castLight{};   // the light of the cast glow
    int32_t heroState = HeroReady;
    int32_t stateStartTick = 0;
    int32_t attackQueued = 0;
    int32_t blockRequested = 0;
    int8_t comboStep = 0;
    float lastStickMagnitude = 0;
    float locomotionBlend = 0;
    uint8_t castPhase = 0;
    uint8_t jumpStarted = 0;
    uint8_t jumpLaunched = 0;
    uint8_t jumpShouted = 0;
    uint8_t blockAnimActive = 0;
    uint8_t arrowAbility = 0;
    uint8_t rushHitDone = 0;      // the rush has struck something (the rush start clears it)
    int32_t loopSound = -1;
    int16_t castCooldown = 0;
    int16_t idleFrames = 0;
    int16_t idleRemarkAt = 0;
    int16_t spawnGrace = 0;
    float moveVelocity[2] = {0, 0};    // stick-driven velocity of this step, units per second
    float carriedVelocity[2] = {0, 0}; // of the last unblocked step
    float enchantGlow = 0;
    // The direction the hero pushes things this frame (the push props read it).
    float moveDirection[2] = {0, 0};
    int8_t abilityModifiers[6] = {}; // STR, INT, WIS, DEX, CON, CHA
    int16_t hideCountdown = 0;       // frames the healing effect still hides the hero
    int16_t spellBlockCount = 0;     // spells are blocked while it is 1 or more (HUD: dim mana)
    uint32_t lastDamageKinds = 0;    // the kinds of the last hit booked
    ListHead sweepList = nullptr;    // objects a sweeping blow may still hit
    // The bull rush's trails (None when none was free); checked: a trail that aged out while
    // the hero was held and was made again for another owner is none.
    TrailRef rushTrails[5] = {};
};

// The glow of a player's hands and its light while a spell is held or a recall runs.
struct CastGlow {
    int32_t hand[3];    // hand colour 0..255
    int32_t level;      // 0..80
    int32_t step;       // +1 while a spell is held, -1 otherwise
    float fade;         // light fade 0..1
    float fadeRate;     // per frame
    int32_t light[4];   // light colour and a fourth value
};
extern CastGlow castGlow[2];

// Player 0's hero turns toward the ground point under the mouse (keyboard and mouse play
// only); other players do nothing.
void faceMousePoint(int player);
// The same, aimed from the point between the hero's hands.
void faceMouseFromHands(int player);
// The point between the hero's hands (attachments 0 and 1 of its model under the current
// pose); the position raised by 36 without a model.
Vec3 heroHandPoint(Player& hero);

// Anything that changes what a hero wears calls this; nothing to do without a live hero.
void refreshHeroAppearance(int player);
// Set once the button cheat has been used (a new game clears it).
extern int32_t heroOneShotFlag;
// The cheat's button word.
inline constexpr uint32_t kHeroCheatButtons = 0x2A41;
