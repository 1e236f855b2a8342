#include "frontend/interim/inventory_screen.h"

int32_t openInventory(int32_t) { return -1; }
