/*
 * Builds save-file seeds from sampleSaveImage. There are one- and two-hero files and a file whose
 * slots are replaced by three level slots. Each of those slots holds one object record, two decals
 * and explored bytes, along with saved variables. One damaged file is added per saveDamages entry,
 * plus the leading bytes of a one-hero file alone.
 */
#include "tests/support/object_block_builder.h"
#include "tests/support/registry.h"
#include "tests/support/save_file_builder.h"

using namespace testsupport;

KRUX_FUZZ_SEEDS(save_image) {
    sink.add("one_hero", buildSaveFile(sampleSaveImage("town", 1)));
    sink.add("two_heroes", buildSaveFile(sampleSaveImage("crypt1", 2)));
    // Three levels of one act with objects, decals and explored cells.
    SaveFileImage visited = sampleSaveImage("windwalk", 2);
    // Clearing the sample's slots leaves only the three levels pushed below.
    visited.slots.clear();
    ObjectBlockRecord thing;
    thing.className = "Prop";
    thing.x = 10;
    thing.params = {std::string("callName=door")};
    thing.state = {1, 2, 3, 4};
    for (const auto& [level, size] :
         {std::pair{"windwalk", 9600}, {"mine1", 21632}, {"snowpeak", 2560}}) {
        // The object block holds the single "Prop" record. The two empty braces are filled next
        // with decals and explored bytes.
        SaveSlotImage slot{
            level, size, ObjectBlockBuilder().withState().record(thing).build(), {}, {}};
        slot.decals = {{1, 2, 3, 40, 0, 3}, {-5, 6, 7, 12, 0x8000, 10}};
        // Each slot gets 1089 explored bytes, all 0x80.
        slot.explored.assign(1089, 0x80);
        visited.slots.push_back(slot);
    }
    visited.variables = {{"orbDestroyed", 1}, {"karneDead", 0}};
    sink.add("three_levels", buildSaveFile(visited));
    for (const auto& [name, damage] : saveDamages()) {
        SaveFileImage bad = sampleSaveImage("town", 2);
        bad.damage = damage;
        sink.add("damaged_" + name, buildSaveFile(bad));
    }
    std::vector<uint8_t> header = buildSaveFile(sampleSaveImage("town", 1));
    // resize keeps only the first 35068 bytes of the one-hero file.
    header.resize(35068);
    sink.add("header_alone", header);
}
