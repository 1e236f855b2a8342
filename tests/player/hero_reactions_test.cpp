// The reaction clip table: what each class says or plays for an event under the generator.
#include "player/hero_reactions.h"

#include "engine/math/gamerandom.h"
#include "player/player_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Seeds the shared generator first so each draw can be repeated; a null result, meaning the class
// has no clip for the event, comes back as "-" so it can sit among the expected strings.
std::string chosen(int heroClass, int event, uint32_t seed) {
    gameSeed = seed;
    char buffer[64];
    const char* clip = chooseHeroReactionClip(heroClass, event, buffer, sizeof buffer);
    return clip ? clip : "-";
}

TEST(HeroReactions, TheTableGivesTheChosenClipUnderASeed) {
    // The value of a seed's step is what each choice reads.
    auto valueAfter = [](uint32_t seed) { return GameRandom::value(GameRandom::step(seed)); };
    // Each want is computed from the same step and value the chooser draws. For the five-clip row,
    // value % 5 + 9 spans 9 to 13, and only 9 gains the leading zero, giving arch09.vag.
    struct Case {
        int heroClass, event;
        uint32_t seed;
        std::string want;
    } cases[] = {
        {0, 2, 7, "arch18.vag"},                                               // one clip, no draw
        {0, 0, 7, valueAfter(7) & 1 ? "arch02.vag" : "arch01.vag"},            // two: the low bit
        {1, 0, 7, "sorc0" + std::to_string(valueAfter(7) % 3 + 1) + ".vag"},   // three: mod 3
        {0, 9, 9, "arch" + std::string(valueAfter(9) % 5 + 9 < 10 ? "0" : "") +
                      std::to_string(valueAfter(9) % 5 + 9) + ".vag"},         // five: mod 5
        {3, 1, 5, "mrvn1" + std::to_string(valueAfter(5) % 4 + 4) + ".vag"},   // four: low two bits
        {0, 11, 3, "man_b_hitreaction" + std::to_string((valueAfter(3) & 1) + 1) + ".anm"},
        {1, 12, 3, "elf_b_jump" + std::to_string((valueAfter(3) & 1) + 4) + ".anm"},
        {3, 11, 3, "morvan_vx_hit" + std::to_string(valueAfter(3) % 3 + 1) + ".anm"},
        {0, 15, 3, "man_nw_attacka1.anm"},
        {2, 18, 3, "dwarf_b_deatha1.anm"},
        {1, 13, 3, "-"}, {1, 14, 3, "-"}, {2, 17, 3, "-"},
        {3, 13, 3, "-"}, {3, 14, 3, "-"}, {3, 15, 3, "-"}, {3, 16, 3, "-"},
        {0, 19, 3, "-"}, {4, 0, 3, "-"}, {0, -1, 3, "-"},
    };
    // The class/event pair goes into the failure message because several rows share a seed.
    for (const Case& c : cases)
        EXPECT_EQ(chosen(c.heroClass, c.event, c.seed), c.want) << c.heroClass << "/" << c.event;
}

TEST(HeroReactions, TheCastCryComesAboutOneTimeInThree) {
    int said = 0;
    gameSeed = 12345;
    char buffer[64];
    // One seed serves all 3000 calls; about 1000 cries are expected, and the bounds allow 150
    // either way.
    for (int i = 0; i < 3000; ++i)
        if (chooseHeroReactionClip(2, 10, buffer, sizeof buffer)) ++said;
    EXPECT_GT(said, 850);
    EXPECT_LT(said, 1150);
}

TEST(HeroReactions, ADeadHeroIsSilent) {
    // Zeroed records give every hero zero hit points, so none of events 0 to 18 may reach the log.
    std::memset(playerRecords, 0, sizeof playerRecords);
    heroReactionLog = HeroReactionLog{0, -1, -1, {}};
    for (int event = 0; event <= 18; ++event) playHeroReaction(0, event);
    EXPECT_EQ(heroReactionLog.count, 0);
    playerRecords[0].hitPoints = 5;
    playHeroReaction(0, 2);
    EXPECT_EQ(heroReactionLog.count, 1);
    EXPECT_STREQ(heroReactionLog.clip, "arch18.vag");
    // Set back to zero so the record stays as the memset left it.
    playerRecords[0].hitPoints = 0;
}

} // namespace
