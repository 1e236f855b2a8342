// The sample installation as a person walks it: its levels' object blocks, read by the game's
// own reader through a registry whose rows only note what they are asked to make, hold every
// creature class of the level factory, and the exit triggers lead from the new game's yard
// to every installed level and from every level back to it, through the halls.
#include "creatures/creature_rows.h"
#include "engine/lumps/lump_format.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "tests/support/files.h"
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The boss arenas the halls lead to; they are written by their own parts of the tool.
const std::set<std::string> kArenas = {"icecave", "arena", "mine", "lizking", "crypt", "hideout", "eyelair"};

// What the noting rows saw in the block being read.
struct Seen {
    std::vector<std::string> rowNames; // by row index
    std::set<std::string> classes;
    std::vector<std::string> exits;    // the targets of "t=+<level>"
    std::set<std::string> arrivals;    // the levels of the starts "from=<level>"
};
Seen* seen = nullptr;

constexpr size_t kMaxRows = 64;

template <size_t I>
GameObject* note(const Vec3&, int16_t, ObjectParams params) {
    const std::string& name = seen->rowNames[I];
    seen->classes.insert(name);
    for (ObjectParams p = params; p && *p; ++p) {
        if (name == "Trigger" && std::strncmp(*p, "t=+", 3) == 0) seen->exits.emplace_back(*p + 3);
        if (name == "Player1" && std::strncmp(*p, "from=", 5) == 0) seen->arrivals.insert(*p + 5);
    }
    return nullptr;
}

template <size_t... I>
constexpr std::array<ObjectConstructor, sizeof...(I)> notingRows(std::index_sequence<I...>) {
    return {note<I>...};
}

// The level factory's creature class names, in their rows' order.
std::vector<std::string> creatureClassNames() {
    ObjectClassRegistry creatures;
    registerCreatureRows(creatures);
    std::vector<std::string> names;
    for (const ObjectClassRow& row : creatures.rows()) names.emplace_back(row.name);
    return names;
}

// The entry of a lump (before its fix-up, when an entry's offset counts from the lump's start),
// empty when the lump has none; `found` tells whether it has.
std::vector<uint8_t> lumpEntry(const std::vector<uint8_t>& lump, const std::string& entry, bool* found = nullptr) {
    if (found) *found = false;
    char why[128] = {};
    if (!validateLump(lump.data(), lump.size(), why, sizeof why)) return {};
    const int32_t count = lumpEntryCount(lump.data());
    for (int32_t e = 0; e < count; ++e) {
        const uint8_t* row = lump.data() + kLumpCountSize + size_t(e) * kLumpRowSize;
        if (entry != reinterpret_cast<const char*>(row)) continue;
        const uint32_t at = KOT::loadU32LE(row + kLumpOffsetField), size = KOT::loadU32LE(row + kLumpSizeField);
        if (found) *found = true;
        return std::vector<uint8_t>(lump.begin() + at, lump.begin() + at + size);
    }
    return {};
}

// The level lump "<level>.lmp" of an archive, empty when it holds none.
std::vector<uint8_t> levelLumpInArchive(const fs::path& gob, const std::string& level) {
    const std::vector<uint8_t> bytes = testsupport::readFileBytes(gob);
    if (bytes.size() < size_t(kGobDirectorySize)) return {};
    GobEntry rows[kGobMaxEntries];
    char why[128] = {};
    const int32_t n = parseGobDirectory(bytes.data(), int64_t(bytes.size()), rows, why, sizeof why);
    EXPECT_GE(n, 0) << gob << ": " << why;
    for (int32_t i = 0; i < n; ++i)
        if (level + ".lmp" == rows[i].name)
            return std::vector<uint8_t>(bytes.begin() + rows[i].offset, bytes.begin() + rows[i].offset + rows[i].size);
    return {};
}

// The installation's levels, as the level loader finds them: an archive "<level>.gob" holding
// "<level>.lmp", or the lump file "<level>.lmp" itself, with a world entry "<level>.world".
std::map<std::string, std::vector<uint8_t>> installedLevelLumps(const fs::path& res) {
    std::map<std::string, std::vector<uint8_t>> levels;
    for (const fs::directory_entry& e : fs::directory_iterator(res)) {
        const std::string level = e.path().stem().string();
        std::vector<uint8_t> lump;
        if (e.path().extension() == ".gob")
            lump = levelLumpInArchive(e.path(), level);
        else if (e.path().extension() == ".lmp")
            lump = testsupport::readFileBytes(e.path());
        bool world = false;
        if (!lump.empty()) lumpEntry(lump, level + ".world", &world);
        if (world) levels[level] = std::move(lump);
    }
    return levels;
}

class SampleBestiary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() / ("sample-bestiary-" + std::to_string(getpid())));
        fs::remove_all(*folder_);
        ready_ = testsupport::copySampleInstallation(*folder_);
        if (!ready_) return;
        // Every class the factory knows gets a noting row, so that the reader makes nothing.
        ObjectClassRegistry all;
        registerCreatureRows(all);
        std::vector<std::string> names;
        for (const ObjectClassRow& row : all.rows()) names.emplace_back(row.name);
        names.emplace_back("Trigger");
        names.emplace_back("Player1");
        static const auto constructors = notingRows(std::make_index_sequence<kMaxRows>());
        ASSERT_LE(names.size(), kMaxRows);
        levels_ = new std::map<std::string, Seen>;
        for (const auto& [level, lump] : installedLevelLumps(*folder_ / "res")) {
            Seen& s = (*levels_)[level];
            s.rowNames = names;
            ObjectClassRegistry registry;
            for (size_t i = 0; i < names.size(); ++i) registry.add(s.rowNames[i].c_str(), constructors[i]);
            std::vector<uint8_t> block = lumpEntry(lump, "objects.ob");
            if (block.empty()) continue;
            seen = &s;
            objectParamPool.nextFree = 0;
            EXPECT_GT(loadObjectBlock(registry, block.data(), block.size()), 0) << level;
            seen = nullptr;
        }
    }
    static void TearDownTestSuite() {
        if (folder_) fs::remove_all(*folder_);
        delete folder_;
        delete levels_;
        folder_ = nullptr;
        levels_ = nullptr;
    }

    static inline fs::path* folder_ = nullptr;
    static inline bool ready_ = false;
    static inline std::map<std::string, Seen>* levels_ = nullptr;
};

TEST_F(SampleBestiary, EveryCreatureClassOfTheFactoryIsPlaced) {
    ASSERT_TRUE(ready_);
    std::set<std::string> placed;
    for (const auto& [level, s] : *levels_) placed.insert(s.classes.begin(), s.classes.end());
    std::string missing;
    const std::vector<std::string> classes = creatureClassNames();
    EXPECT_EQ(classes.size(), 43u);
    for (const std::string& name : classes)
        if (!placed.count(name)) missing += " " + name;
    EXPECT_TRUE(missing.empty()) << "classes placed in no sample level:" << missing;
}

TEST_F(SampleBestiary, EveryLevelIsReachedOnFootFromTheYard) {
    ASSERT_TRUE(ready_);
    ASSERT_TRUE(levels_->count("cuttown"));
    std::set<std::string> reached = {"cuttown"};
    std::deque<std::string> next = {"cuttown"};
    std::string absentArenas;
    while (!next.empty()) {
        const std::string level = next.front();
        next.pop_front();
        for (const std::string& target : levels_->at(level).exits) {
            if (!levels_->count(target)) {
                // An arena not yet written is listed, any other absent level is a fault.
                if (kArenas.count(target))
                    absentArenas += " " + target;
                else
                    ADD_FAILURE() << "\"" << level << "\" leads to \"" << target << "\", no installed level";
                continue;
            }
            if (reached.insert(target).second) next.push_back(target);
        }
    }
    for (const auto& [level, s] : *levels_) EXPECT_TRUE(reached.count(level)) << "\"" << level << "\" is not reached from the yard";
    if (!absentArenas.empty()) std::printf("arenas the halls lead to, not installed:%s\n", absentArenas.c_str());
}

} // namespace

// The way back: from every level the exits lead on foot to the yard again (the exit graph is
// strongly connected, as every level is also reached from the yard), and a hero coming into
// the halls or the yard through an exit arrives at that exit's own start.
TEST_F(SampleBestiary, EveryLevelLeadsBackToTheYardAndArrivesBesideItsWay) {
    ASSERT_TRUE(ready_);
    ASSERT_TRUE(levels_->count("cuttown"));
    std::map<std::string, std::set<std::string>> ledFrom; // level -> the levels whose exits lead to it
    for (const auto& [level, s] : *levels_)
        for (const std::string& target : s.exits) {
            ledFrom[target].insert(level);
            if ((target == "halls" || target == "cuttown") && levels_->count(target)) {
                EXPECT_TRUE(levels_->at(target).arrivals.count(level))
                    << "\"" << target << "\" has no start \"from=" << level << "\"";
            }
        }
    std::set<std::string> leadBack = {"cuttown"};
    std::deque<std::string> next = {"cuttown"};
    while (!next.empty()) {
        const std::string level = next.front();
        next.pop_front();
        for (const std::string& from : ledFrom[level])
            if (leadBack.insert(from).second) next.push_back(from);
    }
    for (const auto& [level, s] : *levels_)
        EXPECT_TRUE(leadBack.count(level)) << "no way leads from \"" << level << "\" back to the yard";
    for (const char* level : {"tutor", "town", "tavern", "sample"}) {
        ASSERT_TRUE(levels_->count(level)) << level;
        const std::vector<std::string>& exits = levels_->at(level).exits;
        EXPECT_NE(std::find(exits.begin(), exits.end(), "halls"), exits.end()) << "\"" << level << "\" has no way to the halls";
    }
}
