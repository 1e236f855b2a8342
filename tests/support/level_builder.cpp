/*
 * Assembles level archives in memory. levelLump puts the world bytes under "<name>.world" and
 * appends the extra entries. levelGob wraps that lump as "<name>.lmp" inside a gob, followed by
 * any further lumps. plainLump fills a lump with placeholder entries, and smallWorld serialises
 * the sample world from the world builder.
 */
#include "tests/support/level_builder.h"

#include "tests/support/gob_builder.h"
#include "tests/support/world_builder.h"

namespace testsupport {

LumpBuilder levelLump(const std::string& name, const std::vector<uint8_t>& world,
                      const LumpEntries& extra) {
    LumpBuilder lump;
    lump.add(name + ".world", world);
    for (const auto& [entry, bytes] : extra) lump.add(entry, bytes);
    return lump;
}

std::vector<uint8_t> levelGob(const std::string& name, const std::vector<uint8_t>& world,
                              const LumpEntries& extra, const LumpEntries& moreLumps) {
    GobBuilder gob;
    gob.add(name + ".lmp", levelLump(name, world, extra).build());
    for (const auto& [lump, bytes] : moreLumps) gob.add(lump, bytes);
    return gob.build();
}

std::vector<uint8_t> plainLump(const std::vector<std::string>& entryNames) {
    LumpBuilder lump;
    for (const std::string& name : entryNames) {
        // A name must be longer than four characters to count as a texture, so a bare ".tex" gets
        // the 64 zero bytes.
        const bool texture = name.size() > 4 && name.compare(name.size() - 4, 4, ".tex") == 0;
        lump.add(name, texture ? plainImageRecord(16, 16) : std::vector<uint8_t>(64, 0));
    }
    return lump.build();
}

std::vector<uint8_t> smallWorld() { return sampleWorldBuilder().build().bytes; }

} // namespace testsupport
