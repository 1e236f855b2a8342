// A hero carried from one game into another through real save files, by two runs of the krux
// program on the sample installation: the first starts a new game with the fighter and saves
// it at the save crystal; the second starts an archer's game, connects two controllers, brings
// the first game's hero into the second hero slot from the pause menu's party changer (by the
// keys its prompts name), and saves again once the level has reloaded. The second save's hero
// 1 is the first save's hero 0 with the archer's quests and recall point. Both runs use an
// Xvfb display of the test's own.
#include "save/save_format.h"
#include "player/player_record.h"
#include "tests/port/krux_process.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kruxtest::KruxProcess;
using kruxtest::Outcome;

// The first game: a new one-player normal game with the fighter (the class screen's second
// row); the hero walks over the gold to the save crystal and saves into a new folder.
constexpr const char* kSaveScript = R"(
wait menu entered
40 key Return down
41 key Return up
50 key Return down
51 key Return up
60 key Return down
61 key Return up
68 key Down down
69 key Down up
75 key Return down
76 key Return up
wait level "cuttown" ready
10 key W down
42 key W up
50 key D down
86 key D up
95 key X down
96 key X up
150 key Return down
151 key Return up
200 key Return down
201 key Return up
wait game saved to
10 say done
)";

// The second game (an archer's, started at the level): the same walk to the crystal, two
// controllers connected, the pause menu down to "menu_changeplayers"; then the keyboard, by
// the keys the changer's prompts name: the Right Arrow highlights the empty second slot, Z
// ("[Z] Bring in") browses the saves, Return takes the first game's save and its hero, Return
// on the party screen reloads the level. Then the crystal saves (the first row).
constexpr const char* kImportScript = R"(
wait level "cuttown" ready
1 pad 0 button x up
1 pad 1 button x up
10 key W down
42 key W up
50 key D down
86 key D up
95 key Escape down
96 key Escape up
105 key Down down
106 key Down up
111 key Down down
112 key Down up
117 key Down down
118 key Down up
123 key Down down
124 key Down up
130 key Return down
131 key Return up
140 key Right down
141 key Right up
150 key Z down
151 key Z up
190 key Return down
191 key Return up
210 key Return down
211 key Return up
230 key Return down
231 key Return up
wait level "cuttown" ready
10 key X down
11 key X up
60 key Return down
61 key Return up
110 key Return down
111 key Return up
wait game saved to
10 say done
)";

Outcome play(const kruxtest::KruxSetUp& setUp, const char* name, const char* script, bool startAtLevel) {
    KruxProcess krux = setUp.krux({{"KRUX_INPUT_SCRIPT", setUp.writeScript(name, script).string()},
                                   {"KRUX_START_LEVEL", startAtLevel ? "cuttown" : ""}});
    krux.stopMarker = "krux: done";
    return krux.run(true);
}

// A hero's record as a save holds it, read through the record check.
PlayerRecord heroRecord(const std::vector<uint8_t>& save, int hero) {
    PlayerRecord r{};
    EXPECT_EQ(save.size(), size_t(kSaveFileBytes));
    if (save.size() != size_t(kSaveFileBytes)) return r;
    EXPECT_NE(readPlayerRecord(save.data() + saveHeroRecordOffset(hero), kPlayerRecordImageSize, &r),
              RecordCheck::Refused);
    return r;
}

std::vector<uint8_t> image(const PlayerRecord& r) {
    std::vector<uint8_t> bytes(kPlayerRecordImageSize);
    EXPECT_TRUE(writePlayerRecord(r, bytes.data(), bytes.size()));
    return bytes;
}

TEST(KruxHeroImport, AHeroSavedByOneGameIsImportedIntoAnotherAndSavedAgain) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "two plays through: the AddressSanitizer and optimised builds'";
#endif
    const kruxtest::KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    ASSERT_TRUE(setUp.ready());
    const fs::path savedata = setUp.local() / "krux" / "savedata";

    const Outcome first = play(setUp, "save.script", kSaveScript, false);
    EXPECT_TRUE(kruxtest::endedCleanly(first));
    ASSERT_NE(first.err.find("classes 2 2, level cuttown"), std::string::npos) << first.err;
    ASSERT_NE(first.err.find("krux: game saved to \"" + (savedata / "save0000" / "krux.sav").string() + "\""),
              std::string::npos)
        << first.err;

    // Read now: the second game's save may take the place of this one.
    const std::vector<uint8_t> before = testsupport::readFileBytes(savedata / "save0000" / "krux.sav");

    const Outcome second = play(setUp, "import.script", kImportScript, true);
    EXPECT_TRUE(kruxtest::endedCleanly(second));
    // The level loads, reloads with two heroes, and the crystal saves: the changer went idle.
    size_t at = 0;
    for (const char* milestone : {"krux: new game: players 1, difficulty 1, classes 0 2", "krux: level \"cuttown\" ready",
                                  "krux: level \"cuttown\" ready", "krux: hero 1 at", "krux: game saved to \""}) {
        const size_t found = second.err.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << milestone << "\n" << second.err;
        at = found + std::strlen(milestone);
    }
    const fs::path saved = second.err.substr(at, second.err.find('"', at) - at);
    const std::vector<uint8_t> after = testsupport::readFileBytes(saved);
    const SaveCheck check = checkSaveImage(after.data(), after.size(), SaveCheckScope::Whole);
    ASSERT_TRUE(check.ok()) << saveFaultName(check.fault) << " at " << check.offset;
    SaveSummary summary{};
    readSaveSummary(after.data(), &summary);
    EXPECT_EQ(summary.heroCount, 2);

    const PlayerRecord archer = heroRecord(after, 0);
    const PlayerRecord carried = heroRecord(after, 1);
    PlayerRecord expected = heroRecord(before, 0);
    EXPECT_EQ(archer.heroClass, 0);
    EXPECT_EQ(expected.heroClass, 2);
    std::memcpy(expected.quests, archer.quests, sizeof expected.quests);
    expected.questCount = archer.questCount;
    std::memcpy(expected.recallLevelName, archer.recallLevelName, sizeof expected.recallLevelName);
    expected.recallPosition = archer.recallPosition;
    const std::vector<uint8_t> want = image(expected), got = image(carried);
    size_t differ = 0;
    while (differ < want.size() && want[differ] == got[differ]) ++differ;
    EXPECT_EQ(differ, want.size()) << "the carried hero's record differs first at byte " << differ;
}

} // namespace
