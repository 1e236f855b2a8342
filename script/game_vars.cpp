/*
 * Holds the fixed table of named quest variables and their values, and serves every access through
 * one exact-match name search that stops at the null-named last row. Because get and set share
 * that search, unknown names read 0 and are never added. A new game zeroes every row, then raises
 * five toggles to 1. Saving writes fixed 36-byte records in table order plus a zeroed record.
 * Loading matches records by name, so their order in the buffer does not matter, and rows the
 * buffer lacks keep their current value.
 */
#include "script/game_vars.h"

#include "kot/system/bytes.h"

#include <cstring>
#include <initializer_list>

// Save order: the save file writes the rows in this order.
GameVar GameVarTable[kGameVarCount + 1] = {
    {"PLAY_firstDrink", 0}, {"PLAY_firstRecall", 0}, {"SLEY_Toggle", 0}, {"SLEY_MetOnce", 0},
    {"SLEY_KingDeadTalk", 0}, {"SLEY_TalkAtTemple", 0}, {"SLEY_Untangled", 0},
    {"SLEY_EnteredChelimb1", 0}, {"SLEY_EnteredTemple", 0}, {"SLEY_AgreeBog", 0},
    {"SLEY_LKBattleInit", 0}, {"SLEY_KilledKing", 0}, {"SLEY_TempleKey", 0},
    {"SLEY_ElBattleInit", 0}, {"SLEY_EldrithDead", 0}, {"SLEY_PhaseTwo", 0}, {"KELD_Toggle", 0},
    {"KELD_FirstTalk", 0}, {"KELD_ExitKey", 0}, {"alythToggle", 0}, {"ethonToggle", 0},
    {"jherekToggle", 0}, {"knowIpswitch", 0}, {"knowAboutMedallion", 0}, {"haveMedallion", 0},
    {"medalQuestComplete", 0}, {"HOO_KnowAboutKeisen", 0}, {"HOO_QuestComplete", 0},
    {"NEB_Quest", 0}, {"NEB_HaveBottle", 0}, {"NEB_QuestComplete", 0}, {"KAE_HaveSpice", 0},
    {"KAE_KnowAboutSpice", 0}, {"KAE_QuestComplete", 0}, {"altCryptEntrance", 0},
    {"altThievesEntrance", 0}, {"altSewerEntrance", 0}, {"bugbearCutScene", 0}, {"cellarDoor", 0},
    {"sewerKey", 0}, {"sewerKey2", 0}, {"ratMission", 0}, {"allRatsKilled", 0},
    {"allTutRatsKilled", 0}, {"givenRatReward", 0}, {"heardAboutBeholder", 0},
    {"ethonKidnapped", 0}, {"ethonCellKey", 0}, {"ethonRescued", 0}, {"heardAboutKidnap", 0},
    {"alythGivesRewardForRescue", 0}, {"ethonGivesReward", 0}, {"orbDestroyed", 0},
    {"spokenToDavur", 0}, {"gotGariksMessage", 0}, {"acceptDavurMission", 0},
    {"refusedDavurMission", 0}, {"karneBattleInit", 0}, {"karneDead", 0}, {"daviviBattleInit", 0},
    {"killedDavivi", 0}, {"enteredSewers", 0}, {"enteredTemple", 0}, {"cryptKey1", 0},
    {"talkedToFayed", 0}, {"enteredTemple2", 0}, {"fayedStiffUpperLip", 0}, {"guildKey", 0},
    {"guildKeyActive", 0}, {"cryptPallOpen", 0}, {"cryptPallWasOpen", 0}, {"karneCut1", 0},
    {"karneCut2", 0}, {"ethonCellCut", 0}, {"davurCutScene", 0}, {"halvestenRules", 0},
    {"BART_Toggle", 0}, {"BART_PraiseForDavivi", 0}, {"BART_TheifComment", 0},
    {"BART_OrbComment", 0}, {"mineCampVirgin", 0}, {"mineDoorOpen", 0}, {"seenMine1", 0},
    {"seenMine2", 0}, {"mine1Clear", 0}, {"mine2Clear", 0}, {"mine3Clear", 0},
    {"TORR_GotBurneyeMission", 0}, {"TORR_TowerWasLit", 0}, {"TORR_GuyDefrosted", 0},
    {"TORR_GotMineKey", 0}, {"TORR_GotGearMission", 0}, {"TORR_GotGear1", 0},
    {"TORR_GotGear2", 0}, {"TORR_GotGear3", 0}, {"TORR_GearMissionComplete", 0},
    {"TORR_TookMineMission", 0}, {"TORR_MinesClear", 0}, {"TORR_AwardedForMines", 0},
    {"BRO_GotKeyAndHorn", 0}, {"BRO_SawMe", 0}, {"BRO_HeardAboutZuvarev", 0},
    {"KOL_SearchedForTorch", 0}, {"KOL_SearchedForFlint", 0}, {"KOL_OfferedFlask", 0},
    {"KOL_GotFlask", 0}, {"KOL_GotTorch", 0}, {"KOL_GotFlint", 0}, {"KOL_Dead", 0},
    {"zuvarevDead", 0}, {"talkedToRoderora", 0}, {"killedRoderora", 0}, {"iceSheetBroken", 0},
    {"bowEquipped", 0},
    {nullptr, 0},
};

namespace {

// A linear scan of the 114 rows; a null name returns null before any strcmp, and the first row
// with an equal name wins.
GameVar* findGameVar(const char* name) {
    if (!name) return nullptr;
    for (GameVar* row = GameVarTable; row->name; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

} // namespace

int32_t getGameVar(const char* name) {
    const GameVar* row = findGameVar(name);
    return row ? row->value : 0;
}

void setGameVar(const char* name, int32_t value) {
    if (GameVar* row = findGameVar(name)) row->value = value;
}

// Every value is zeroed first so that the toggles set next are the only non-zero rows; a toggle
// name missing from the table would be skipped silently by setGameVar.
void resetGameVarsForNewGame() {
    for (GameVar* row = GameVarTable; row->name; ++row) row->value = 0;
    for (const char* toggle :
         {"alythToggle", "jherekToggle", "BART_Toggle", "SLEY_Toggle", "KELD_Toggle"})
        setGameVar(toggle, 1);
}

size_t saveGameVarRecords(uint8_t* out, size_t size) {
    // The buffer must hold all 115 records, 115 × 36 = 4140 bytes, or nothing is written.
    if (!out || size < gameVarRecordsSize()) return 0;
    // Zeroing the whole area pads each name with zero bytes and leaves the final record empty,
    // which loadGameVarRecords reads as the end.
    std::memset(out, 0, gameVarRecordsSize());
    uint8_t* p = out;
    for (const GameVar* row = GameVarTable; row->name; ++row, p += kGameVarRecordBytes) {
        // At most 31 characters are copied, so byte 31 keeps the 0 from the memset and every saved
        // name is terminated.
        std::strncpy(reinterpret_cast<char*>(p), row->name, kGameVarNameBytes - 1);
        // The value is stored as unsigned little-endian: -1 is written as four 0xFF bytes and
        // comes back as -1 through the int32_t cast on load.
        KOT::storeU32LE(p + kGameVarNameBytes, uint32_t(row->value));
    }
    return gameVarRecordsSize();
}

size_t loadGameVarRecords(const uint8_t* in, size_t size) {
    size_t used = 0;
    // Only whole records are read, and used never passes size. With size 80, two records are read,
    // the last 8 bytes are ignored and 72 is returned. A null buffer returns 0.
    while (in && size - used >= kGameVarRecordBytes) {
        const uint8_t* p = in + used;
        // Used is advanced before the empty-name check, so the empty record is counted in the
        // result.
        used += kGameVarRecordBytes;
        if (p[0] == 0) break;
        // A name that fills all 32 bytes has no terminator and matches no row.
        if (!std::memchr(p, 0, kGameVarNameBytes)) continue;
        setGameVar(reinterpret_cast<const char*>(p), int32_t(KOT::loadU32LE(p + kGameVarNameBytes)));
    }
    return used;
}
