#pragma once
// The replay kit: a deterministic run of frames from a builder level, recorded as a hash of
// the game's values every N frames and compared against a golden list in tests/data/replays.
//
// A replay test writes the fixture level (replayArchive) into its installation, enters it
// through the real level change with the seams in force (enterReplayLevel), places scripted
// actors or lets the level change place the heroes, and runs frames (runReplayFrame) with a
// ReplayRecorder; checkGolden then compares the hashes. The golden files are rewritten only
// when the test program runs with --update-golden.
#include "engine/math/vector.h"
#include "tests/support/level_builder.h"
#include "tests/support/object_block_builder.h"
#include "tests/support/world_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport::replay {

// ---- The fixture level ----

// 4 x 4 flat floor tiles of 160 units from the origin (height 0), a wall line down x = 400
// from y = 160 to y = 320, and a water box over x 480..640, y 480..640.
WorldBuilder replayWorld();

struct ReplayLevel {
    std::string name = "replay";  // contains no key of the level parameter table
    WorldBuilder world = replayWorld();
    ObjectBlockBuilder objects;   // "objects.ob"
    // When not empty, "objects.ob" as given in place of `objects` (a saved object block: the
    // level entered again with the states its objects were saved in).
    std::vector<uint8_t> savedObjects;
    LumpEntries extra;            // further entries of the level lump
    LumpEntries moreLumps;        // further lumps of the archive
};
// "<name>.gob" as the level loader reads it.
std::vector<uint8_t> replayArchive(const ReplayLevel& level);
// An object block record of a class at a point with its parameters.
ObjectBlockRecord placed(const std::string& className, float x, float y, int16_t heading = 0,
                         std::vector<std::optional<std::string>> params = {});

// What a replay fixes before the level is entered.
struct ReplaySeams {
    float levelGrade = 1.0f;
    uint32_t levelFlags = 0;
    int32_t difficulty = 1;
    int32_t playerCount = 1;
    uint32_t seed = 1;
};
// The seams with the named level's row of the level parameter table (its grade and flags).
ReplaySeams levelSeams(const std::string& name);
enum class ReplayHeroes {
    Placed,    // the level change places the heroes of living records (real heroes)
    Scripted,  // none are placed: the test spawns scripted actors tied to the records
};
// Sets the seams (the level parameter row, difficulty, player count, seed, game clock 0),
// installs the game's weather maker and enters the level through the real level change (a
// movie it plays shows no frame), the loading screen stopped again. False
// when the level did not load.
bool enterReplayLevel(const std::string& name, const ReplaySeams& seams, ReplayHeroes heroes);
// The level torn down and the parameter seam removed.
void leaveReplayLevel();

// ---- Frames ----

// One frame of play logic as the play loop runs it, without drawing: the view focus point on
// the heroes (what the camera would give), the logic pass, the game clock, the path searches,
// the sound hold and combat lock counters.
void runReplayFrame();
// The game thread's frame with its drawing, the frame's tasks in their order: the follow
// camera, runReplayFrame, the world, the objects and the held-back draws, up to the last
// command written to the ring (handing the frame over is the caller's).
void runDrawnReplayFrame();

// ---- Hashes and goldens ----

struct FrameHash {
    int32_t frame;
    uint64_t hash;
    std::string values;  // the hashed values in text, for a mismatch report
};
// A hash of values only, never addresses: gameTick, the seed, every object (class, position,
// heading, flags, and for creatures state, hit points and the clips and times of their
// channels) in an order that does not depend on where the objects live, and both player
// records (hit points, experience, level, gold). `values` receives them as text when given.
uint64_t hashGameState(std::string* values = nullptr);

class ReplayRecorder {
public:
    explicit ReplayRecorder(int32_t every = 30) : every_(every) {}
    // Call after each frame with its number (1 for the first): hashes every `every` frames.
    void afterFrame(int32_t frame);
    const std::vector<FrameHash>& hashes() const { return hashes_; }

private:
    int32_t every_;
    std::vector<FrameHash> hashes_;
};

// Set by the test main from --update-golden: checkGolden then writes the file.
extern bool updateGolden;
// The golden list tests/data/replays/<name>.txt against the hashes: "" when equal (or when
// written), else a message naming the first differing frame with the run's values there.
std::string checkGolden(const std::string& name, const std::vector<FrameHash>& hashes);
// The golden file's path.
std::string goldenPath(const std::string& name);

} // namespace testsupport::replay
