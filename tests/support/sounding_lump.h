#pragma once
// A lump whose animation clips play a sound the lump holds itself, for the lump fuzz targets'
// seeds and their fixed lumps: its clips' sound rows are field registrations no release drops
// (they go with the lump's memory), and its sample is a sound registry row.
#include "tests/support/lump_builder.h"

#include <string>

namespace testsupport {

// Clips "<stem>_a.anm" and "<stem>_b.anm", each naming "<stem>.vag" with an event playing it,
// then "<stem>.vag": a 16-bit mono tone `seconds` long at 22050 per second (the length sets
// the lump's size).
LumpBuilder soundingClipLump(const std::string& stem, double seconds);

} // namespace testsupport
