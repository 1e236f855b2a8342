#pragma once
// Interim: the inventory screen's opening until the inventory screen lands: it is refused.
#include <cstdint>

// 0 when the screen opened, -1 when refused.
int32_t openInventory(int32_t player);
