#pragma once
// Levels as the level loader finds them: "%s.gob" holding the level lump "%s.lmp" with a
// "world" entry (and any further entries), plus the small lumps around a level: a lump of
// named plain entries (".tex" entries get a 56-byte image record) for "dome.lmp",
// "waterenv.lmp", the hero lumps and the loading lumps.
#include "tests/support/lump_builder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using LumpEntries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The level lump: "<name>.world" with the world bytes, then the extra entries.
LumpBuilder levelLump(const std::string& name, const std::vector<uint8_t>& world,
                      const LumpEntries& extra = {});
// "<name>.gob" with "<name>.lmp" as its one lump (plus any further lumps).
std::vector<uint8_t> levelGob(const std::string& name, const std::vector<uint8_t>& world,
                              const LumpEntries& extra = {}, const LumpEntries& moreLumps = {});
// A lump of plain entries: ".tex" names get a 16 x 16 image record, others 64 zero bytes.
std::vector<uint8_t> plainLump(const std::vector<std::string>& entryNames);
// The sample world (one flat tile, a few objects) as bytes.
std::vector<uint8_t> smallWorld();

} // namespace testsupport
