// Interim: no lumps are loaded until the lump manager lands.
#include "engine/interim/lumps.h"

const void* requireLumpEntry(const char*, const char*) { return nullptr; }
