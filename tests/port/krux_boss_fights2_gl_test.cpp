// Five boss arenas of the sample installation played by the real krux program on a display of
// its own, each entered directly (KRUX_START_LEVEL) and played by an input script as a person
// would: the lizard king Sessth ("lizking"), the floating eye Davivi ("eyelair") and Karne
// ("hideout") are spoken to, released (their arena's force field goes up), seen on the boss
// meter and strike the hero, and Sessth is then struck down, which opens his hall's way up to
// the halls again; the crypt orb ("crypt") wakes as the hero walks up to it, closes
// the vault, goes through its stages and is struck until it bursts, after which its timer takes
// the force field down and the hero leaves by the way up; the bugbear chief ("den") comes at the
// hero and is struck down, and its death opens the way up. The pictures the scripts name are
// kept under the test artefacts' folder "bosses" with each run's log. A run takes about 40 s to
// two minutes under AddressSanitizer.
#include "tests/port/boss_arena.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using kruxtest::ArenaRun;
using kruxtest::expectInOrder;
using kruxtest::meterPixelsChanged;

// Plays `script` in `level` until the program reports "shot end".
ArenaRun playArena(const std::string& level, const std::string& script) {
    return kruxtest::playArena(level, script, "krux: shot end");
}

// The way up to a waiting boss and the talk: the hero walks north-west up to the talk point in
// front of the boss, speaks (the action button) and answers (Return) until the boss is free.
std::string talkTo(const std::string& level, const std::string& boss) {
    return "wait level \"" + level + "\" ready\n"
           "0 mouse 640 200\n"
           "30 key W down\n"
           "145 key W up\n"
           "20 say shot calm\n"
           "160 key X down\n"
           "161 key X up\n"
           "190 say shot talk\n"
           "280 key Return down\n"
           "281 key Return up\n"
           "wait boss \"" + boss + "\" released\n";
}

// The hero swings at each click of the left button at the mouse point (ahead), one click every
// `every` frames from frame `from` on; a picture every 300 frames, named after `part`.
std::string strike(int from, int frames, const std::string& part, int every = 25) {
    std::map<int, std::vector<std::string>> byFrame;
    for (int f = from + 300; f < frames; f += 300) byFrame[f].push_back("say shot " + part + std::to_string(f));
    for (int f = from + 30; f < frames; f += every)
        byFrame[f].push_back("button left down"), byFrame[f + 2].push_back("button left up");
    std::string lines;
    for (const auto& [f, actions] : byFrame)
        for (const std::string& a : actions) lines += std::to_string(f) + " " + a + "\n";
    return lines;
}

// From anywhere in the room to the way up in its south-east corner: south to the south wall,
// then east along it.
const char* const kToTheCorner = "20 key S down\n"
                                 "20 key A down\n"
                                 "520 key A up\n"
                                 "520 key D down\n"
                                 "1020 key S up\n"
                                 "1020 key D up\n"
                                 "wait level \"halls\" ready\n"
                                 "20 say shot end\n";

// A talking boss who strikes the hero once released: the talk, the meter, the first blow. The
// script goes on from the blow with `then`, whose milestones `thenMilestones` follow in the log.
void talkAndTakeABlow(const char* level, const char* boss, const char* door, const std::string& then = {},
                      const std::vector<std::string>& thenMilestones = {}) {
    const ArenaRun p = playArena(level, talkTo(level, boss) + "60 key W down\n"
                                                               "wait hero 0 hurt\n"
                                                               "0 key W up\n"
                                                               "2 say shot hurt\n" +
                                            (then.empty() ? std::string("10 say shot end\n") : then));
    const std::string& log = p.outcome.err;
    std::vector<std::string> milestones = {"krux: level \"", "krux: shot talk",
                                           "krux: force field \"" + std::string(door) + "\" up",
                                           "krux: boss \"" + std::string(boss) + "\" released", "krux: hero 0 hurt by",
                                           "krux: shot hurt"};
    milestones.insert(milestones.end(), thenMilestones.begin(), thenMilestones.end());
    expectInOrder(log, milestones);
    EXPECT_EQ(log.find("krux: text \""), std::string::npos) << log;
    // The meter is drawn once the fight has started (the boss's blow), and not before.
    const char* shot = "hurt";
    EXPECT_GT(meterPixelsChanged(p.picture("calm"), p.picture(shot)), 800) << "no boss meter";
}

} // namespace

// Sessth, once he has struck the hero, is struck down in a few seconds by the blade his hall
// arms the hero with (a click every four frames: superhaste leaves no recovery between swings);
// his death sets "SLEY_KilledKing", the hall's watching thread takes the force field down, and
// the hero leaves for the halls.
TEST(KruxBossFights2, SessthTalksFightsWithHisMeterShownAndIsStruckDown) {
    talkAndTakeABlow("lizking", "Sessth", "lizkingDoor",
                     strike(0, 1800, "fight", 4) + "wait creature \"Sessth\" died\n"
                                                   "wait force field \"lizkingDoor\" down\n"
                                                   "10 say shot open\n"
                                                   // Back the way the hero came, down the diagonal.
                                                   "20 key S down\n"
                                                   "wait level \"halls\" ready\n"
                                                   "0 key S up\n"
                                                   "20 say shot end\n",
                     {"krux: creature \"Sessth\" died", "krux: force field \"lizkingDoor\" down",
                      "krux: shot open", "krux: level \"lizking\" left for \"halls\"", "krux: level \"halls\" ready"});
}

TEST(KruxBossFights2, DaviviTalksAndFightsWithHisMeterShown) { talkAndTakeABlow("eyelair", "Beholder", "eyelairDoor"); }

TEST(KruxBossFights2, KarneTalksAndFightsWithHisMeterShown) { talkAndTakeABlow("hideout", "Karne", "hideoutDoor"); }

TEST(KruxBossFights2, TheCryptOrbWakesClosesTheVaultAndBursts) {
    const ArenaRun p = playArena("crypt", "wait level \"crypt\" ready\n"
                                           "0 mouse 640 200\n"
                                           "20 say shot calm\n"
                                           "30 key W down\n"
                                           "130 key W up\n" +
                                               strike(140, 3000, "wake") +
                                               "wait boss \"Orb\" stage charging\n"
                                               "90 say shot meter\n" +
                                               strike(0, 3000, "fight") +
                                               "wait boss \"Orb\" stage bursting\n"
                                               "60 say shot bursting\n"
                                               "wait boss \"Orb\" stage gone\n"
                                               "0 key W up\n"
                                               "wait force field \"orbBlocker\" down\n"
                                               "10 say shot gone\n" +
                                               kToTheCorner);
    const std::string& log = p.outcome.err;
    const char* shot = "meter";
    expectInOrder(log, {"krux: level \"crypt\" ready", "krux: boss \"Orb\" stage rising",
                        "krux: force field \"orbBlocker\" up", "krux: boss \"Orb\" stage charging",
                        "krux: shot meter", "krux: boss \"Orb\" stage bursting", "krux: boss \"Orb\" stage gone",
                        "krux: force field \"orbBlocker\" down", "krux: level \"halls\" ready"});
    EXPECT_EQ(log.find("krux: text \""), std::string::npos) << log;
    EXPECT_GT(meterPixelsChanged(p.picture("calm"), p.picture(shot)), 800) << "no boss meter";
}

// The bugbear chief comes at the hero who waits in its den's corner, its meter up from the
// moment the hero is near; the chief's first blow lands, the hero strikes it down with the
// attack button, its death script takes the force field over the way up down, and the hero
// leaves for the halls.
TEST(KruxBossFights2, TheBugbearChiefIsStruckDownAndItsDeathOpensTheWayUp) {
    // The hero stands still in the corner it comes in at, facing the way the chief comes from,
    // its back to the walls (its swings go where the chief stands).
    const std::string approach = "wait level \"den\" ready\n"
                                 "0 mouse 640 200\n"
                                 "20 say shot calm\n";
    const ArenaRun p = playArena("den", approach +
                                             "wait hero 0 hurt\n"
                                             "2 say shot hurt\n" +
                                             strike(5, 3600, "fight") +
                                             "wait creature \"BugBear\" died\n"
                                             "wait force field \"denDoor\" down\n"
                                             "10 say shot open\n" +
                                             kToTheCorner);
    const std::string& log = p.outcome.err;
    expectInOrder(log, {"krux: level \"den\" ready", "krux: hero 0 hurt by", "krux: creature \"BugBear\" died",
                        "krux: force field \"denDoor\" down", "krux: level \"halls\" ready"});
    EXPECT_EQ(log.find("krux: text \""), std::string::npos) << log;
    EXPECT_GT(meterPixelsChanged(p.picture("calm"), p.picture("hurt")), 800) << "no boss meter";
}
