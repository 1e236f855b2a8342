#pragma once
// Interim: lump entry lookup until the lump manager lands.

// The entry's data, or none.
const void* requireLumpEntry(const char* lump, const char* entry);
