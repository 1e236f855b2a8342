#pragma once
// The named game variables: quest flags and counters that scripts, action strings, objects and
// saves read and write by name. The set of names is fixed; unknown names read 0 and are never
// created. Main thread only.
#include <cstddef>
#include <cstdint>

struct GameVar {
    const char* name;  // null in the row after the last
    int32_t value;
};

inline constexpr int kGameVarCount = 114;
// Save records: {char name[32]; int32 value}, an empty name after the last.
inline constexpr size_t kGameVarNameBytes = 32;
inline constexpr size_t kGameVarRecordBytes = kGameVarNameBytes + 4;

// The rows in save order, ended by a row with a null name.
extern GameVar GameVarTable[kGameVarCount + 1];

// The value of the variable whose name matches exactly, 0 when none does.
int32_t getGameVar(const char* name);
// Stores the value; an unknown name changes nothing.
void setGameVar(const char* name, int32_t value);

// A new game: every value 0, then the five toggles 1.
void resetGameVarsForNewGame();

// Bytes that saveGameVarRecords writes: every row and the empty record.
inline size_t gameVarRecordsSize() {
    return (kGameVarCount + 1) * kGameVarRecordBytes;
}
// Writes the records in table order; returns the bytes written, 0 when the buffer is short.
size_t saveGameVarRecords(uint8_t* out, size_t size);
// Sets each record's variable by name, in file order, until the empty name or the end of the
// buffer; names the table lacks are skipped and variables the buffer lacks keep their value.
// Returns the bytes consumed (including the empty record when present).
size_t loadGameVarRecords(const uint8_t* in, size_t size);
