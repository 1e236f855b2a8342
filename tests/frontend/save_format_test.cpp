// The save file's layout: the act table's sizing, the header writer against the independent
// builder, and the one check every damaged image must fail.
#include "play/front_end_state.h"
#include "save/load_save_task.h"
#include "save/save_format.h"
#include "save/save_hooks.h"
#include "level/level_markers.h"
#include "player/player.h"
#include "player/player_record.h"
#include "script/game_vars.h"
#include "tests/objects/object_fixture.h"
#include "tests/support/player_record_builder.h"
#include "tests/support/save_file_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

namespace O = testsupport::SaveFileOffsets;

// Every equipment slot and both weapon sets of a record hold none, the rest reads zero.
bool startsEmpty(const PlayerRecord& r) {
    // The range from `equipment` to the end of `weaponSets` is skipped in the byte scan, so any
    // field between them is not checked; padding bytes outside that range are checked and must be
    // zero as well.
    for (ItemRef e : r.equipment)
        if (e != -1) return false;
    if (r.weaponSets[0] != -1 || r.weaponSets[1] != -1) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    const size_t from = offsetof(PlayerRecord, equipment);
    const size_t to = offsetof(PlayerRecord, weaponSets) + sizeof r.weaponSets;
    for (size_t i = 0; i < sizeof r; ++i)
        if ((i < from || i >= to) && bytes[i] != 0) return false;
    return true;
}

// Taken during the static initialisation, before the main routine and any test.
const bool g_importRecordsStartEmpty =
    startsEmpty(characterImportRecords[0]) && startsEmpty(characterImportRecords[1]);
// Taking these before any test runs keeps the result from depending on the order of tests, since
// the tests in this file write to both arrays.
const bool g_heroRecordsStartEmpty = startsEmpty(playerRecords[0]) && startsEmpty(playerRecords[1]);

TEST(SaveFormatTest, ImportAndHeroRecordsHoldNoItemsBeforeAnyGame) {
    EXPECT_TRUE(g_importRecordsStartEmpty);
    EXPECT_TRUE(g_heroRecordsStartEmpty);
}

TEST(SaveFormatTest, TheActTableSizesTheBlockAndTheFile) {
    // The block fits the largest act sum below, 202112, plus 336 bytes; block + 336 is where the
    // fault table further down finds the first slot.
    EXPECT_EQ(computeLevelStateBlockSize(), 202448);
    EXPECT_EQ(kSaveFileBytes, 237516);
    EXPECT_EQ(levelSlotSize(600), 2688);
    // The sums of every level's slot size in each act; the largest, act 1, sets the size of the
    // block.
    const int32_t expectedSums[kActCount] = {171136, 202112, 147456, 114688};
    for (int32_t a = 0; a < kActCount; ++a) {
        int32_t sum = 0;
        for (int32_t i = 0; i < kActLevelTable[a].count; ++i)
            sum += levelSlotSize(kActLevelTable[a].levels[i].budget);
        EXPECT_EQ(sum, expectedSums[a]) << "act " << a;
    }
    struct Row {
        const char* level;
        int32_t act, slot;
    };
    for (const Row& r :
         {Row{"town", 0, 9088}, Row{"bthrone", 0, 6400}, Row{"snowpeak", 1, 2560},
          Row{"temple1", 2, 12416}, Row{"gauntlet", 2, 12032}, Row{"towert", 3, 2688}}) {
        SCOPED_TRACE(r.level);
        ASSERT_EQ(findActOfLevel(r.level), r.act);
        const ActLevel& level = kActLevelTable[r.act].levels[levelIndexInAct(r.act, r.level)];
        EXPECT_EQ(levelSlotSize(level.budget), r.slot);
    }
    // Matches are exact and case-sensitive: "town2" and "Town" are not found, and neither is the
    // empty name.
    for (const char* none : {"tutor", "cuttown", "", "town2", "Town"})
        EXPECT_EQ(findActOfLevel(none), -1) << none;
}

// The running game the header is built from, set to what a builder image describes.
class SaveHeaderTest : public ObjectTest {
  protected:
    void SetUp() override {
        ObjectTest::SetUp();
        resetGameVarsForNewGame();
        // Kept so TearDown can put the real hooks back for later tests.
        saved = saveGameHooks;
        saveGameHooks = SaveGameHooks{};
        saveGameHooks.automapMode = [] { return 1; };
        saveGameHooks.readCamera = [](Vec3& focus, uint16_t& pitch, uint16_t& yaw) {
            focus = Vec3{1.5f, -2.25f, 300.0f};
            pitch = 11000;
            yaw = 0x1234;
        };
    }
    void TearDown() override {
        saveGameHooks = saved;
        for (PlayerRecord& r : playerRecords)
            r = PlayerRecord{};
        playerCount = 1;
        difficulty = 0;
        playSeconds = 0;
        ObjectTest::TearDown();
    }

    // The builder's image of a game with `heroes` heroes in "crypt1", every variable set.
    testsupport::SaveFileImage describe(int heroes) {
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("crypt1", heroes);
        image.playSeconds = 4321;
        image.gameMode = 2;
        image.automapMode = 1;
        image.camera[0] = 1.5f, image.camera[1] = -2.25f, image.camera[2] = 300.0f;
        image.pitch = 11000;
        image.yaw = 0x1234;
        int32_t value = 7;
        // The table ends at the entry whose name is null.
        for (GameVar* v = GameVarTable; v->name; ++v)
            image.variables.push_back({v->name, value += 3});
        return image;
    }

    // Makes the game what the image says: level, time, mode, records, heroes, variables.
    void enter(const testsupport::SaveFileImage& image) {
        // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because the ASSERT inside returns only
        // from this helper.
        std::snprintf(currentLevelName, kLevelNameBytes, "%s", image.level.c_str());
        playSeconds = image.playSeconds;
        difficulty = image.gameMode;
        playerCount = int32_t(image.heroes.size());
        for (size_t i = 0; i < image.heroes.size(); ++i) {
            const testsupport::SaveHeroImage& h = image.heroes[i];
            ASSERT_NE(readPlayerRecord(h.record.data(), h.record.size(), &playerRecords[i]),
                      RecordCheck::Refused);
            heroes[i].position = Vec3{h.x, h.y, h.z};
            heroes[i].heading = int16_t(h.heading);
            // The writer reads each hero's placement through this object, so each record points at
            // its own `heroes` entry.
            playerRecords[i].player = &heroes[i];
        }
        for (const auto& [name, value] : image.variables)
            setGameVar(name.c_str(), value);
    }

    SaveGameHooks saved;
    Player heroes[2];
};

TEST_F(SaveHeaderTest, TheWriterAndTheBuilderAgreeByteForByte) {
    for (int heroes : {1, 2}) {
        SCOPED_TRACE(heroes);
        const testsupport::SaveFileImage image = describe(heroes);
        ASSERT_NO_FATAL_FAILURE(enter(image));
        const std::vector<uint8_t> expected = testsupport::buildSaveFile(image);
        std::vector<uint8_t> header(kSaveHeaderBytes);
        buildSaveHeader(header.data());
        // The header is sealed over the builder's own block, so both checksums cover the same
        // bytes and any difference must come from the header itself.
        sealSaveImage(header.data(), expected.data() + kSaveHeaderBytes, kLevelStateBlockBytes);
        for (size_t at = 0; at < header.size(); ++at)
            ASSERT_EQ(header[at], expected[at]) << "header byte " << at;
        // A second hero moves the variables by 14588 bytes, from 14684 to 29272.
        const size_t variables = heroes == 1 ? 14684 : 29272;
        EXPECT_EQ(testsupport::saveVariablesAt(heroes), variables);
        EXPECT_STREQ(reinterpret_cast<const char*>(header.data() + variables),
                     GameVarTable[0].name);
        // Building the header also copies each hero's record into `characterImportRecords`.
        for (int i = 0; i < heroes; ++i)
            EXPECT_EQ(
                std::memcmp(&characterImportRecords[i], &playerRecords[i], sizeof(PlayerRecord)),
                0);
    }
}

TEST_F(SaveHeaderTest, AHeroWithoutItsObjectTakesThePartnersPlacement) {
    testsupport::SaveFileImage image = describe(2);
    ASSERT_NO_FATAL_FAILURE(enter(image));
    // The second hero has no object, so the writer has no placement of its own for it.
    playerRecords[1].player = nullptr;
    std::vector<uint8_t> header(kSaveHeaderBytes);
    buildSaveHeader(header.data());
    const size_t second = O::heroes + O::entrySize;
    // The first 14 bytes of each hero entry, ahead of the record at `O::heroes + 14`, hold the
    // placement; the second entry must repeat the first.
    EXPECT_EQ(std::memcmp(header.data() + O::heroes, header.data() + second, 14), 0);
}

TEST_F(SaveHeaderTest, RuntimeOnlyRecordFieldsAreWrittenAsZeros) {
    testsupport::SaveFileImage image = describe(1);
    ASSERT_NO_FATAL_FAILURE(enter(image));
    // Filling this field with a non-zero pattern shows whether the writer copies the field or
    // writes zeros.
    std::memset(&playerRecords[0].weaponEffectState, 0x5A,
                sizeof playerRecords[0].weaponEffectState);
    std::vector<uint8_t> header(kSaveHeaderBytes);
    buildSaveHeader(header.data());
    const uint8_t* record = header.data() + O::heroes + O::entryRecord;
    for (size_t at : {size_t(testsupport::PlayerRecordOffsets::player),
                      size_t(testsupport::PlayerRecordOffsets::weaponEffectState)})
        for (size_t k = 0; k < 8; ++k)
            EXPECT_EQ(record[at + k], 0) << at + k;
    // Checks all 88 bytes of the effect state, not just the first 8.
    for (size_t k = 0; k < 88; ++k)
        ASSERT_EQ(record[testsupport::PlayerRecordOffsets::weaponEffectState + k], 0);
}

TEST_F(SaveHeaderTest, ApplyingAHeaderRestoresTheGameItDescribes) {
    const testsupport::SaveFileImage image = describe(2);
    const std::vector<uint8_t> file = testsupport::buildSaveFile(image);
    ASSERT_TRUE(checkSaveImage(file.data(), file.size(), SaveCheckScope::Whole).ok());
    int32_t mode = -1;
    // The hook takes a lambda without captures, so the result reaches the test through a static
    // pointer.
    static int32_t* modeOut;
    modeOut = &mode;
    saveGameHooks.setAutomapMode = [](int32_t m) { *modeOut = m; };
    resetGameVarsForNewGame();
    applySaveHeader(file.data());
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(playerCount, 2);
    EXPECT_EQ(difficulty, 2);
    EXPECT_EQ(playerStart[1].position.x, 140.0f);
    EXPECT_EQ(uint16_t(playerStart[1].heading), 0x4000);
    EXPECT_EQ(playerRecords[1].heroClass, 1);
    // An applied record carries no object pointer; the hero's placement goes to `playerStart`
    // instead.
    EXPECT_EQ(playerRecords[0].player, nullptr);
    // `describe` gave the first variable 7 + 3 = 10.
    EXPECT_EQ(getGameVar(GameVarTable[0].name), 10);
}

TEST(SaveCheckTest, EveryDamageIsCaughtAtItsScope) {
    for (int heroes : {1, 2}) {
        const testsupport::SaveFileImage good = testsupport::sampleSaveImage("town", heroes);
        const std::vector<uint8_t> file = testsupport::buildSaveFile(good);
        for (SaveCheckScope scope :
             {SaveCheckScope::Summary, SaveCheckScope::Header, SaveCheckScope::Whole})
            EXPECT_TRUE(checkSaveImage(file.data(), file.size(), scope).ok());
        // A header read alone passes the header scopes.
        EXPECT_TRUE(checkSaveImage(file.data(), kSaveHeaderBytes, SaveCheckScope::Header).ok());
        // The same header-only read fails the whole-file check, since the block is missing.
        EXPECT_FALSE(checkSaveImage(file.data(), kSaveHeaderBytes, SaveCheckScope::Whole).ok());
        for (const auto& [name, damage] : testsupport::saveDamages()) {
            SCOPED_TRACE(name + " with " + std::to_string(heroes) + " heroes");
            testsupport::SaveFileImage bad = good;
            bad.damage = damage;
            const std::vector<uint8_t> damaged = testsupport::buildSaveFile(bad);
            const SaveCheck summary =
                checkSaveImage(damaged.data(), damaged.size(), SaveCheckScope::Summary);
            EXPECT_EQ(summary.ok(), !testsupport::damageSeenBySummary(damage))
                << saveFaultName(summary.fault);
            const SaveCheck whole =
                checkSaveImage(damaged.data(), damaged.size(), SaveCheckScope::Whole);
            EXPECT_FALSE(whole.ok());
            EXPECT_GE(whole.offset, 0);
            EXPECT_LT(whole.offset, int32_t(kSaveFileBytes));
            // Checksums written again (the fuzz target's retry) mend the checksum damage alone.
            if (damaged.size() != size_t(kSaveFileBytes)) continue;
            std::vector<uint8_t> mended = damaged;
            testsupport::writeSaveChecksums(mended.data(), mended.size());
            // Only the two checksum damages become valid once the checksums are written again;
            // every other damage must still fail.
            const bool checksumOnly = damage == testsupport::SaveDamage::HeaderChecksum ||
                                      damage == testsupport::SaveDamage::BlockChecksum;
            EXPECT_EQ(checkSaveImage(mended.data(), mended.size(), SaveCheckScope::Whole).ok(),
                      checksumOnly);
        }
    }
}

TEST(SaveCheckTest, TheFaultNamesTheFieldAndItsOffset) {
    struct Row {
        testsupport::SaveDamage damage;
        SaveFault fault;
        int32_t offset;
    };
    using D = testsupport::SaveDamage;
    // Rows from `D::DirectoryOtherAct` on are offsets into the block, which starts right after the
    // header.
    const int32_t block = kSaveHeaderBytes;
    for (const Row& r : {Row{D::HeaderChecksum, SaveFault::HeaderChecksum, 0},
                         Row{D::BlockChecksum, SaveFault::BlockChecksum, 20},
                         Row{D::RecordSize, SaveFault::RecordSize, 60},
                         Row{D::HeroCountsDiffer, SaveFault::HeroCount, 88},
                         Row{D::AutomapMode, SaveFault::AutomapMode, 68},
                         Row{D::HeroClass, SaveFault::HeroClass, 92 + 14 + 80},
                         Row{D::HeroRecordRefused, SaveFault::HeroRecord, 92 + 14},
                         Row{D::VariableNameUnterminated, SaveFault::VariableName, 14684},
                         Row{D::DirectoryOtherAct, SaveFault::Directory, block + 16},
                         Row{D::DirectorySlotSize, SaveFault::Directory, block + 12},
                         Row{D::SlotLengthUnaligned, SaveFault::SlotLength, block + 336},
                         Row{D::DecalKind, SaveFault::DecalKind, block + 336 + 8 + 8 + 16 + 10}}) {
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("town", 1);
        image.damage = r.damage;
        const std::vector<uint8_t> file = testsupport::buildSaveFile(image);
        const SaveCheck check = checkSaveImage(file.data(), file.size(), SaveCheckScope::Whole);
        EXPECT_EQ(check.fault, r.fault) << saveFaultName(check.fault);
        EXPECT_EQ(check.offset, r.offset) << saveFaultName(r.fault);
    }
}

TEST(SaveCheckTest, SlotsMayFillTheWholeActInVisitingOrder) {
    testsupport::SaveFileImage image = testsupport::sampleSaveImage("windwalk", 1);
    image.slots.clear();
    // The slots are filled from the act's last level to its first.
    for (int32_t i = kActLevelTable[1].count - 1; i >= 0; --i) {
        const ActLevel& level = kActLevelTable[1].levels[i];
        testsupport::SaveSlotImage slot{
            level.name, levelSlotSize(level.budget), {0, 0, 1, 0, 8, 0, 0, 0}, {}, {}};
        // A slot filled to the last byte it may use: decals up to 244 bytes before its end.
        const int32_t room = slot.slotSize - 8 - 8 - 16 - 1104 - 244;
        slot.decals.resize(size_t(room / 12), testsupport::SaveDecalImage{1, 2, 3, 40, 0x8000, 10});
        image.slots.push_back(slot);
    }
    const std::vector<uint8_t> file = testsupport::buildSaveFile(image);
    EXPECT_TRUE(checkSaveImage(file.data(), file.size(), SaveCheckScope::Whole).ok());
}

} // namespace
