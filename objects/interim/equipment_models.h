#pragma once
// Interim: the equipment model table's names until the play set-up lands with its binding:
// 108 rows of "equipmnt.lmp" entry names, ended by a row whose model name is null.
#include <cstdint>

struct EquipmentModelRow {
    const char* model;
    const char* texture;
    const uint8_t* modelData;   // filled by the binding (none here)
    const uint8_t* textureData;
};

inline constexpr int kEquipmentModelRows = 108;
extern const EquipmentModelRow equipmentModelTable[kEquipmentModelRows + 1];
// The row of an index, null outside the table.
const EquipmentModelRow* equipmentModelRow(int index);
