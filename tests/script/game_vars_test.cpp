// The game variable table, its lookups, the new-game values and the save records.
#include "script/game_vars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The table ends at its first null name. Every name must be unique and at most 31 characters, and
// the row count must match kGameVarCount. Rows 0, 19, 75 and 113 pin the order.
TEST(GameVars, OneHundredFourteenUniqueNamesInOrder) {
    std::set<std::string> seen;
    int rows = 0;
    for (const GameVar* r = GameVarTable; r->name; ++r, ++rows) {
        EXPECT_TRUE(seen.insert(r->name).second) << r->name;
        EXPECT_LE(std::strlen(r->name), 31u) << r->name;
    }
    EXPECT_EQ(rows, kGameVarCount);
    EXPECT_STREQ(GameVarTable[0].name, "PLAY_firstDrink");
    EXPECT_STREQ(GameVarTable[19].name, "alythToggle");
    EXPECT_STREQ(GameVarTable[75].name, "halvestenRules");
    EXPECT_STREQ(GameVarTable[113].name, "bowEquipped");
    EXPECT_EQ(GameVarTable[114].name, nullptr);
}

// Lookups match exact names only. An unknown name reads 0 and is never created, empty and null
// names read 0, and a null set is ignored. karneDead is put back to 0 because the table is global.
TEST(GameVars, ExactNamesOnly) {
    setGameVar("karneDead", 4);
    EXPECT_EQ(getGameVar("karneDead"), 4);
    EXPECT_EQ(getGameVar("KarneDead"), 0);
    setGameVar("KARNEDEAD", 9);
    EXPECT_EQ(getGameVar("karneDead"), 4);
    EXPECT_EQ(getGameVar("KARNEDEAD"), 0) << "no row is created";
    EXPECT_EQ(getGameVar(""), 0);
    EXPECT_EQ(getGameVar(nullptr), 0);
    setGameVar(nullptr, 1);
    setGameVar("karneDead", 0);
}

TEST(GameVars, NewGameSetsTheFiveToggles) {
    // Every value is set to 3 first, so the check proves the reset writes each row rather than
    // leaving earlier zeros.
    for (GameVar* r = GameVarTable; r->name; ++r) r->value = 3;
    resetGameVarsForNewGame();
    const std::set<std::string> toggles = {"alythToggle", "jherekToggle", "BART_Toggle",
                                           "SLEY_Toggle", "KELD_Toggle"};
    for (const GameVar* r = GameVarTable; r->name; ++r)
        EXPECT_EQ(r->value, toggles.count(r->name) ? 1 : 0) << r->name;
}

TEST(GameVars, SaveRecordsRoundTrip) {
    resetGameVarsForNewGame();
    setGameVar("karneDead", 1);
    setGameVar("TORR_GotGear3", -7);
    // The buffer is sized by gameVarRecordsSize. A buffer one byte short makes the save return 0,
    // so nothing partial counts as saved. The records start with the first table name and end with
    // a record whose name is empty.
    std::vector<uint8_t> saved(gameVarRecordsSize());
    ASSERT_EQ(saveGameVarRecords(saved.data(), saved.size()), saved.size());
    EXPECT_EQ(saveGameVarRecords(saved.data(), saved.size() - 1), 0u) << "short buffer";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data())), "PLAY_firstDrink");
    EXPECT_EQ(saved[saved.size() - kGameVarRecordBytes], 0) << "an empty name ends the list";

    resetGameVarsForNewGame();
    EXPECT_EQ(loadGameVarRecords(saved.data(), saved.size()), saved.size());
    EXPECT_EQ(getGameVar("karneDead"), 1);
    EXPECT_EQ(getGameVar("TORR_GotGear3"), -7);
    resetGameVarsForNewGame();
}

TEST(GameVars, LoadSkipsUnknownAndDamagedRecords) {
    resetGameVarsForNewGame();
    setGameVar("orbDestroyed", 6);
    // A record is the name zero-padded to kGameVarNameBytes, followed by the value in
    // little-endian order. For example, 5 is stored as 05 00 00 00.
    auto record = [](std::vector<uint8_t>& out, const std::string& name, int32_t value,
                     size_t nameBytes = kGameVarNameBytes) {
        std::vector<uint8_t> r(kGameVarRecordBytes, 0);
        std::memcpy(r.data(), name.data(), std::min(name.size(), nameBytes));
        for (int i = 0; i < 4; ++i) r[kGameVarNameBytes + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
        out.insert(out.end(), r.begin(), r.end());
    };
    std::vector<uint8_t> file;
    record(file, "noLongerAVariable", 5);
    record(file, "karneDead", 1);
    record(file, std::string(32, 'k'), 2);  // no terminator within 32 bytes
    record(file, "karneCut1", 3);
    record(file, "", 0);
    record(file, "karneCut2", 4);  // after the end marker
    // Five records are consumed: the unknown name, karneDead, the unterminated name, karneCut1 and
    // the end marker. Unknown and damaged records are skipped but counted. karneCut2 comes after
    // the marker and is not read.
    EXPECT_EQ(loadGameVarRecords(file.data(), file.size()), 5 * kGameVarRecordBytes);
    EXPECT_EQ(getGameVar("karneDead"), 1);
    EXPECT_EQ(getGameVar("karneCut1"), 3);
    EXPECT_EQ(getGameVar("karneCut2"), 0);
    EXPECT_EQ(getGameVar("orbDestroyed"), 6) << "a variable missing from the file keeps its value";

    // A buffer cut inside a record stops before it.
    resetGameVarsForNewGame();
    // One byte short of two records means only the first, unknown, record is consumed, so
    // karneDead stays 0.
    EXPECT_EQ(loadGameVarRecords(file.data(), 2 * kGameVarRecordBytes - 1), kGameVarRecordBytes);
    EXPECT_EQ(getGameVar("karneDead"), 0);
    resetGameVarsForNewGame();
}

} // namespace
