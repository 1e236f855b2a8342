#pragma once
// The equipment model table: 108 rows of "equipmnt.lmp" entry names, ended by a row whose
// model name is null; bindEquipmentModels fills the data pointers when a play starts.
#include <cstdint>

struct EquipmentModelRow {
    const char* model;
    const char* texture;
    const uint8_t* modelData;   // the entry data, null when the lump lacks it
    const uint8_t* textureData;
};

inline constexpr int kEquipmentModelRows = 108;
extern EquipmentModelRow equipmentModelTable[kEquipmentModelRows + 1];
// The row of an index, null outside the table.
const EquipmentModelRow* equipmentModelRow(int index);
// Makes sure "equipmnt.lmp" is loaded (waiting for the disc) and points every row at its
// model and texture entries; the lump's presence is checked again before each lookup.
void bindEquipmentModels();
