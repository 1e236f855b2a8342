// The lump fix-up fuzz target's seeds: each damaged one is refused for the damage it carries,
// not for an earlier entry, and each whole one gets through the fix-up of every entry.
#include "tests/engine/lump_fixture.h"

#include "engine/font/font_format.h"
#include "engine/lumps/lump_format.h"
#include "tests/support/registry.h"

#include <map>
#include <string>
#include <vector>

namespace {

class SeedMap : public testsupport::SeedSink {
public:
    void add(const std::string& name, const std::vector<uint8_t>& bytes) override { seeds[name] = bytes; }
    std::map<std::string, std::vector<uint8_t>> seeds;
};

// The target's seeds without their leading language byte.
std::map<std::string, std::vector<uint8_t>> lumpFixUpSeeds() {
    SeedMap sink;
    for (const testsupport::SeedWriter& w : testsupport::seedWriters())
        if (std::string(w.target) == "lump_fixup") w.write(sink);
    for (auto& [name, bytes] : sink.seeds)
        if (!bytes.empty()) bytes.erase(bytes.begin());
    return sink.seeds;
}

class LumpFixUpSeeds : public lumptest::LumpTest {};

TEST_F(LumpFixUpSeeds, EachDamagedSeedIsRefusedForItsOwnDamage) {
    // Rows sorted by name: a.anm 0, b.vif 1, f.tex 5, z.bin 12.
    const std::map<std::string, std::string> refusals = {
        {"count_past_end", "entry count outside the lump"},
        {"truncated", "entry count outside the lump"},
        {"offset_past_end", "entry data outside the lump (row 12)"},
        {"negative_size", "negative entry size (row 1)"},
        {"overlap", "entry data overlaps an earlier entry (row 1)"},
        {"short_texture", "texture entry under 56 bytes (row 5)"},
        {"unterminated", "entry name not terminated (row 12)"},
    };
    const auto seeds = lumpFixUpSeeds();
    for (const auto& [name, reason] : refusals) {
        ASSERT_TRUE(seeds.count(name)) << name;
        std::vector<uint8_t> lump = seeds.at(name);
        char why[160] = {};
        EXPECT_FALSE(validateLump(lump.data(), lump.size(), why, sizeof why)) << name;
        EXPECT_EQ(std::string(why), reason) << name;
        EXPECT_EQ(fixUpLump(lump.data(), int32_t(lump.size())), -1) << name;
    }
}

TEST_F(LumpFixUpSeeds, EachWholeSeedIsFixedUpToItsFontAndAnimation) {
    const auto seeds = lumpFixUpSeeds();
    for (const char* name : {"every_kind_en", "every_kind_fr", "unsorted", "sample_gtext"}) {
        ASSERT_TRUE(seeds.count(name)) << name;
        std::vector<uint8_t> lump = seeds.at(name);
        char why[160] = {};
        EXPECT_TRUE(validateLump(lump.data(), lump.size(), why, sizeof why)) << name << ": " << why;
        log.calls.clear();
        EXPECT_GE(fixUpLump(lump.data(), int32_t(lump.size())), 0) << name;
        if (std::string(name) == "sample_gtext") continue; // texts only
        const LumpEntry font = findLumpEntry(lump.data(), "e.fnt");
        ASSERT_TRUE(font) << name;
        EXPECT_TRUE(fontUsable(font.data())) << name; // a refused font keeps no glyphs
        EXPECT_EQ(log.count("fixUpAnimation:96"), 1u) << name;
        clearTextTable();
    }
}

TEST_F(LumpFixUpSeeds, EachSharedRowSeedPassesTheLumpCheck) {
    size_t shared = 0;
    for (const auto& [name, lump] : lumpFixUpSeeds()) {
        if (name.rfind("shared_on_", 0) != 0) continue;
        ++shared;
        char why[160] = {};
        EXPECT_TRUE(validateLump(lump.data(), lump.size(), why, sizeof why)) << name << ": " << why;
    }
    EXPECT_GE(shared, 10u); // an owner of each kind and the dropped ones
}

} // namespace
