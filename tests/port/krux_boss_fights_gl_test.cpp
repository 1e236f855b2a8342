// Three boss arenas of the sample installation played by the real krux program on a display of
// its own, each entered directly (KRUX_START_LEVEL) and driven by an input script of real SDL
// events as a player would play it: the hero, armed by the arena, walks in from the door, which
// wakes the boss or starts its talk (answered with Enter), and the fight begins. Pictures of
// the window are taken at the script's "shot" lines, kept under the test artefacts ("bosses")
// with each run's log, and checked: the boss meter drawn at the bottom of the view once the
// fight is on, none before, and the boss's first act on the hero: the Dragon's frost breath;
// Lroderora's and Eldrith's blows once their talks have released them.
#include "tests/port/boss_arena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kruxtest::ArenaRun;
using kruxtest::expectInOrder;
using kruxtest::meterPixelsChanged;
using kruxtest::playArena;

TEST(KruxBossFights, TheDragonWakesBreathesIceAndHurtsTheHero) {
    const std::string script = R"(
wait level "icecave" ready
20 say shot door
# Forward (north-west, towards the dragon) over the line that wakes him.
30 key W down
150 say shot walk
190 key W up
wait hero 0 hurt
2 say shot breath
)";
    const ArenaRun run = playArena("icecave", script, "krux: shot breath");
    expectInOrder(run.outcome.err, {"krux: level \"icecave\" ready", "krux: shot door", "krux: hero 0 hurt by",
                                    "krux: shot breath"});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("breath")), 800) << "no boss meter drawn";
}

TEST(KruxBossFights, RoderoraTalksThenFightsAndHurtsTheHero) {
    const std::string script = R"(
wait level "mine" ready
20 say shot door
30 key W down
130 key W up
200 say shot talk
# The talk's one answer, taken with Enter as its prompt says (the press does not also pause).
220 key Return down
222 key Return up
wait hero 0 hurt
2 say shot bolt
)";
    const ArenaRun run = playArena("mine", script, "krux: shot bolt");
    expectInOrder(run.outcome.err, {"krux: level \"mine\" ready", "krux: shot talk", "krux: hero 0 hurt by",
                                    "krux: shot bolt"});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("bolt")), 800) << "no boss meter drawn";
}

TEST(KruxBossFights, EldrithTalksThenFightsAndHurtsTheHero) {
    const std::string script = R"(
wait level "arena" ready
20 say shot door
# Forward past the line that starts her talk.
30 key W down
130 key W up
200 say shot talk
# The talk's one answer, taken with Enter as its prompt says (the press does not also pause).
220 key Return down
222 key Return up
wait hero 0 hurt
2 say shot fight
)";
    const ArenaRun run = playArena("arena", script, "krux: shot fight");
    expectInOrder(run.outcome.err, {"krux: level \"arena\" ready", "krux: shot talk", "krux: hero 0 hurt by",
                                    "krux: shot fight"});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("fight")), 800) << "no boss meter drawn";
}

} // namespace
