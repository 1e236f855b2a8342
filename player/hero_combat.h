#pragma once
// The hero's weapon combat: the recovery time between attacks, the attack and block starts of
// the ready state, the bow shot state with its arrows and quivers, the targeting line, the
// melee chain state with its per-style timing tables and sweeping blows, one melee blow, and
// the block state.
#include <cstdint>

struct Player;
struct PadState;
struct PlayerRecord;
struct ItemInstance;

// One row of the melee chain tables: hit frames (frames since the chain began; entry 0 is the
// start itself, entries past the last swing hold 999), end times in seconds after each
// granted swing, and the frames after which a press can add the next swing.
struct MeleeChainRow {
    int32_t swings;
    int32_t hitFrames[6];
    float endTimes[5];
    int32_t windows[6];
    bool windowsAreHitFrames; // the windows are the hit frames divided by the speed
};
inline constexpr int32_t kChainNever = 999;

// The chain of a weapon style (0 one-handed, 1 "dhs", 2 "dha", 3 "l", 5 no weapon), or the
// drow hero's own row for class 3 whatever its style; null for a style without a chain (the
// bow, or a value outside the table).
const MeleeChainRow* meleeChainRow(int heroClass, int weaponStyle);

// The forward lunge of a swing: speed in units per second while the swing's frame count lies
// in [first, last].
struct LungeWindow {
    float speed;
    float first;
    float last;
};
// The lunge of a class and style; null for a style without one.
const LungeWindow* meleeLunge(int heroClass, int weaponStyle);

// The weapon of the current weapon set (weapons-bag entry weaponSets[currentWeaponSet]), or
// none.
ItemInstance* heroWeapon(PlayerRecord& record);

// The recovery time (seconds) between attacks for the player's record as it stands.
float heroRecoveryTime(int player);

// Whether the player's hero may block.
bool canBlock(int player);

// Queues the targeting line of the player's hero (needs the Targetting feat).
void drawAimLine(int player);

// Equips the last quiver of the weapons bag; false when there is none.
bool equipLastQuiver(int player);
// The quiver warnings: few arrows (1 to 20) and none at all.
void quiverWarnings(int player);

// The ready state's attack start, block start and block timer refill. True when the handler
// ends here (an attack started, or the bow only aims this frame).
bool heroAttackAndBlockStart(Player& hero, const PadState& pad);
// The block timer's refill of every ready frame.
void refillBlockTimer(PlayerRecord& record);

// The shot (0), swing (1) and block (7) states.
void heroShotState(Player& hero, const PadState& pad);
void heroSwingState(Player& hero, const PadState& pad);
void heroBlockState(Player& hero, const PadState& pad);
