/*
 * Tests the table of named float tweaks: the catalogue rows set up by static initialisation,
 * exact-name lookup, registration of further rows and of game-variable rows, and the loading of
 * "tweekvalues.h" overrides from the install and per-user copies. The fixture snapshots every row
 * and the float each row points at before a test and puts them back afterwards, so tests may load
 * overrides, add rows or fill the table in any order. Loading first reapplies the built-in
 * defaults table and then the file text, and a load can close and later reopen a disc archive that
 * was being read.
 */
#include "engine/tweak_registry.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "script/game_vars.h"
#include "tests/engine/lump_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Keeps every row and variable as the static initialisation left them.
class TweakTest : public lumptest::LumpTest {
protected:
    // Must run after the base SetUp. A row without a float, such as a game-variable row, records
    // 0.0f, which TearDown never writes back because it checks the row's pointer first.
    void SetUp() override {
        LumpTest::SetUp();
        savedCount = tweakCount;
        for (int32_t i = 0; i < tweakCount; ++i) {
            rows.push_back(tweakRegistry[i]);
            values.push_back(tweakRegistry[i].value ? *tweakRegistry[i].value : 0.0f);
        }
    }
    // Names are freed before tweakCount is reset, because the loop bound is the current count.
    // Rows added by registerTweak are dropped only by the truncation at the end.
    void TearDown() override {
        // Game-variable rows own their heap names.
        for (int32_t i = savedCount; i < tweakCount; ++i)
            if (tweakRegistry[i].gameVar) std::free(const_cast<char*>(tweakRegistry[i].name));
        // The row is copied back first and the value is then written through the restored pointer.
        // Overrides that changed both the float and defaultValue are therefore undone together.
        for (int32_t i = 0; i < savedCount; ++i) {
            tweakRegistry[i] = rows[size_t(i)];
            if (rows[size_t(i)].value) *rows[size_t(i)].value = values[size_t(i)];
        }
        tweakCount = savedCount;
        LumpTest::TearDown();
    }
    // -12345.0f is returned when the name is missing or the row has no float, so a comparison
    // against a real value fails instead of reading through null.
    static float valueOf(const char* name) {
        TweakValue* row = findTweak(name);
        EXPECT_NE(row, nullptr) << name;
        return row && row->value ? *row->value : -12345.0f;
    }

    int32_t savedCount = 0;
    std::vector<TweakValue> rows;
    std::vector<float> values;
};

// Rows per name prefix as {real, whole, on/off}.
using KindCounts = std::array<int, 3>;

// Checks the catalogue rows before any override load, which is why each float still equals its
// default.
TEST_F(TweakTest, CatalogueRowsKindsAndGroups) {
    ASSERT_GE(tweakCount, kTweakCatalogueRows);
    std::map<std::string, KindCounts> groups;
    int kinds[3] = {};
    std::set<const float*> variables;
    for (int32_t i = 0; i < kTweakCatalogueRows; ++i) {
        const TweakValue& row = tweakRegistry[i];
        ASSERT_NE(row.value, nullptr);
        EXPECT_EQ(row.gameVar, nullptr);
        EXPECT_EQ(*row.value, row.defaultValue) << row.name; // before the overrides
        // set::insert reports false on a second insert, so two rows aliasing one variable are
        // caught.
        EXPECT_TRUE(variables.insert(row.value).second) << row.name << " shares a variable";
        ASSERT_GE(row.kind, 0);
        ASSERT_LE(row.kind, 2);
        ++kinds[row.kind];
        std::string name = row.name;
        // The key runs up to and including the first underscore, so "hud_qs_x1" counts under
        // "hud_". A name without an underscore has find return npos, and npos + 1 wraps to 0.
        ++groups[name.substr(0, name.find('_') + 1)][size_t(row.kind)];
    }
    EXPECT_EQ(kinds[kTweakWhole], 643);
    EXPECT_EQ(kinds[kTweakReal], 98);
    EXPECT_EQ(kinds[kTweakOnOff], 1);
    EXPECT_EQ(findTweak("renderer_fog_enable")->kind, kTweakOnOff);
    const std::map<std::string, KindCounts> expected = {
        {"weather_", {17, 3, 0}},   {"torch_", {2, 6, 0}},      {"candle_", {2, 0, 0}},
        {"lantern_", {2, 6, 0}},    {"groupVolume_", {0, 302, 0}}, {"ptest_", {32, 5, 0}},
        {"bossmeter_", {0, 1, 0}},  {"renderer_", {2, 6, 1}},   {"frontend_", {0, 6, 0}},
        {"fe_", {0, 18, 0}},        {"spell_", {0, 4, 0}},      {"hud_", {1, 75, 0}},
        {"inventory_", {6, 49, 0}}, {"light_", {2, 7, 0}},      {"test_", {5, 6, 0}},
        {"particle_", {12, 44, 0}}, {"shop_", {12, 74, 0}},     {"stats_", {3, 31, 0}}};
    // Comparing whole maps fails on a new prefix as well as on a moved count.
    EXPECT_EQ(groups, expected);
}

TEST_F(TweakTest, BuiltInTableNamesEachRowOnce) {
    std::set<std::string> registered;
    for (int32_t i = 0; i < kTweakCatalogueRows; ++i) registered.insert(tweakRegistry[i].name);
    EXPECT_EQ(registered.size(), size_t(kTweakCatalogueRows)); // no name twice
    std::set<std::string> builtIn;
    int32_t n = 0;
    // The built-in defaults table ends at a row with a null name, and each name in it must be
    // unique.
    for (const TweakDefault* row = builtInTweakDefaults; row->name; ++row, ++n)
        EXPECT_TRUE(builtIn.insert(row->name).second) << row->name;
    EXPECT_EQ(n, kTweakCatalogueRows);
    EXPECT_EQ(builtIn, registered);
}

TEST_F(TweakTest, StartUpValuesWithoutAnOverrideFile) {
    EXPECT_EQ(valueOf("weather_rain_area"), 350.0f); // compiled
    loadTweakOverrides();
    struct Case {
        const char* name;
        float value;
    };
    for (const Case& c : {Case{"weather_rain_count", 50}, Case{"weather_rain_area", 280},
                          Case{"lantern_halo_red", 250}, Case{"hud_qs_x1", 20},
                          Case{"shop_human_scale", 2.119998f},
                          Case{"groupVolume_musicVolume", 200}, Case{"groupVolume_g1_09", 200},
                          Case{"groupVolume_27", 0}, Case{"weather_snow_area", 500.02576f}})
        EXPECT_EQ(valueOf(c.name), c.value) << c.name;
    EXPECT_EQ(findTweak("weather_rain_area")->defaultValue, 280.0f);
    EXPECT_EQ(groupVolumeTweaks[109], 200.0f);
    EXPECT_EQ(groupVolumeTweaks[27], 0.0f);
    EXPECT_EQ(tweak::groupVolume_musicVolume, 200.0f);
    // The "g2_99" name points into the shared groupVolumeTweaks array at index 299 rather than at
    // a variable of its own.
    EXPECT_EQ(findTweak("groupVolume_g2_99")->value, &groupVolumeTweaks[299]);
}

TEST_F(TweakTest, LookupIsExactAndFirstMatchWins) {
    EXPECT_EQ(findTweak("hud_qs_x1"), findTweak("hud_qs_x1"));
    EXPECT_EQ(findTweak("HUD_QS_X1"), nullptr);
    EXPECT_EQ(findTweak("hud_qs_x"), nullptr);
    EXPECT_EQ(findTweak(""), nullptr);
    float second = 0;
    // A duplicate name is still accepted. Lookup keeps returning the earlier row, and the extra
    // row lasts until TearDown truncates the table.
    ASSERT_TRUE(registerTweak("hud_qs_x1", kTweakWhole, &second, 5));
    EXPECT_EQ(findTweak("hud_qs_x1")->value, &tweak::hud_qs_x1);
}

struct FileCase {
    const char* what;
    std::string text;
    const char* name;
    float expected; // after the built-in table: hud_qs_x1 20, weather_rain_count 50
};

// Each case overwrites the install file and reloads. Because every load starts again from the
// built-in table, a case expecting 20 shows that the previous case's value did not carry over.
TEST_F(TweakTest, OverrideFileCases) {
    // 19 characters of directive plus 1981 blanks make a line of exactly 2000 characters before
    // its newline.
    const std::string longLine = "#define hud_qs_x1 7" + std::string(1981, ' ') + "\n";
    const std::vector<FileCase> cases = {
        {"blanks", "#define weather_rain_count 80\n", "weather_rain_count", 80},
        {"tabs and blanks", "#define \t  weather_rain_count\t\t 80  \n", "weather_rain_count", 80},
        {"no blank after #define", "#defineweather_rain_count 81\n", "weather_rain_count", 81},
        {"fraction in a whole row", "#define hud_qs_x1 12.5\n", "hud_qs_x1", 12.5f},
        {"leading blank", " #define hud_qs_x1 7\n", "hud_qs_x1", 20},
        {"no value", "#define hud_qs_x1\n", "hud_qs_x1", 20},
        {"name in other case", "#define HUD_QS_X1 7\n", "hud_qs_x1", 20},
        {"two lines: the later wins", "#define hud_qs_x1 7\n#define hud_qs_x1 9\n", "hud_qs_x1", 9},
        {"CR LF", "#define hud_qs_x1 7\r\n#define weather_rain_count 3\r\n", "weather_rain_count", 3},
        {"CR LF first line", "#define hud_qs_x1 7\r\n#define weather_rain_count 3\r\n", "hud_qs_x1", 7},
        {"no final line end", "#define hud_qs_x1 1\n#define hud_qs_x1 -4e1", "hud_qs_x1", -40},
        {"letters store 0", "#define hud_qs_x1 abc\n", "hud_qs_x1", 0},
        {"trailing letters", "#define hud_qs_x1 6px extra words\n", "hud_qs_x1", 6},
        {"2000-character line skipped", longLine, "hud_qs_x1", 20},
        {"long line does not stop the next", longLine + "#define hud_qs_x1 8\n", "hud_qs_x1", 8},
        {"512-character token skipped", "#define hud_qs_x1 " + std::string(512, '1') + "\n",
         "hud_qs_x1", 20},
        {"out of range value ignored", "#define hud_qs_x1 1e999\n", "hud_qs_x1", 20},
        {"text after a NUL", std::string("#define hud_qs_x1 3\n") + '\0' + "#define hud_qs_x1 4\n",
         "hud_qs_x1", 3},
        {"comment lines", "// #define hud_qs_x1 4\n#define  hud_qs_x1 +2.5e0\n", "hud_qs_x1", 2.5f},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        install->writeInstallText("tweekvalues.h", c.text);
        loadTweakOverrides();
        EXPECT_EQ(valueOf(c.name), c.expected);
        // Unlike the built-in table, the file changes only the float and leaves defaultValue
        // alone.
        EXPECT_EQ(findTweak("hud_qs_x1")->defaultValue, 20.0f); // the file never changes it
        EXPECT_EQ(findTweak("weather_rain_count")->defaultValue, 50.0f);
        // The disc file opened for the load must be closed again by the time the load returns.
        EXPECT_FALSE(WINEMU::isHandle(currentDiscFile));
    }
}

TEST_F(TweakTest, PerUserCopyComesFirstAndGameVariableRowsStayUntouched) {
    int32_t karne = 4;
    // The row is named with a "gamestate_" prefix. It holds an int pointer instead of a float,
    // with defaultValue 0.
    ASSERT_TRUE(addGameVarTweak("karneCut1", &karne));
    TweakValue* row = findTweak("gamestate_karneCut1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, kTweakWhole);
    EXPECT_EQ(row->value, nullptr);
    EXPECT_EQ(row->gameVar, &karne);
    EXPECT_EQ(row->defaultValue, 0.0f);
    install->writeInstallText("tweekvalues.h", "#define light_enable 5\n");
    install->writeUserText("tweekvalues.h", "#define light_enable 6\n#define gamestate_karneCut1 9\n");
    loadTweakOverrides();
    // Both copies name light_enable, and the per-user copy's 6 wins. The line naming the
    // game-variable row leaves karne at 4.
    EXPECT_EQ(tweak::light_enable, 6.0f);
    EXPECT_EQ(karne, 4);
}

TEST_F(TweakTest, EveryGameVariableGetsARowThatTheFileCannotChange) {
    loadTweakOverrides();
    int32_t rows = 0;
    // GameVarTable ends at an entry with a null name, and every entry adds exactly one row.
    for (GameVar* v = GameVarTable; v->name; ++v, ++rows) ASSERT_TRUE(addGameVarTweak(v->name, &v->value));
    EXPECT_EQ(tweakCount, savedCount + rows); // as many rows as the table has
    EXPECT_EQ(rows, kGameVarCount);
    const std::string name = std::string("gamestate_") + GameVarTable[0].name;
    TweakValue* row = findTweak(name.c_str());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->gameVar, &GameVarTable[0].value);
    const int32_t before = GameVarTable[0].value;
    // The length is "#define " (8) plus the name plus " 77" (3) plus the newline (1), hence
    // name.size() + 12. The call returns 0 and the int is left unchanged.
    EXPECT_EQ(applyTweakOverrideText(("#define " + name + " 77\n").c_str(), name.size() + 12), 0);
    EXPECT_EQ(GameVarTable[0].value, before);
}

TEST_F(TweakTest, HandOverReopensAnArchiveBeingRead) {
    writeRes("level.gob", lumptest::pattern(4096, 3));
    std::vector<uint8_t> buffer(2048);
    uint8_t done = 0;
    // Reading 2048 of the archive's 4096 bytes leaves a disc read in progress. archivePosition is
    // then set by hand to the point that continueDiscRead must resume from.
    ASSERT_EQ(readDiscAsync("level.gob", buffer.data(), &done, 2048, 0), 0);
    archiveOpen = 1;
    std::strcpy(archiveName, "level.gob");
    archivePosition = 2048;
    install->writeInstallText("tweekvalues.h", "#define hud_qs_x1 1\n");
    // The load takes the disc over. It stops the read, closes the archive and flags it for
    // reopening, then closes its own file before returning.
    loadTweakOverrides();
    EXPECT_EQ(readState, kReadIdle);
    EXPECT_EQ(archiveOpen, 0);
    EXPECT_EQ(archiveReopen, 1);
    EXPECT_FALSE(WINEMU::isHandle(currentDiscFile));
    EXPECT_EQ(tweak::hud_qs_x1, 1.0f);
    EXPECT_TRUE(continueDiscRead(buffer.data(), 2048)); // reopens at its position
}

TEST_F(TweakTest, RegistrationPastTheTableIsRefused) {
    float spare[kTweakCapacity];
    testing::internal::CaptureStderr();
    int32_t accepted = 0;
    // i % kTweakCapacity keeps the index inside spare. The loop makes two more attempts than there
    // are free slots, so exactly those two are refused and logged to stderr.
    for (int32_t i = tweakCount; i < kTweakCapacity + 2; ++i)
        accepted += registerTweak("spare", kTweakReal, &spare[i % kTweakCapacity], 0) ? 1 : 0;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tweakCount, kTweakCapacity);
    EXPECT_EQ(accepted, kTweakCapacity - savedCount);
    EXPECT_NE(err.find("tweak registry full"), std::string::npos);
    int32_t karne = 0;
    // A full table refuses game-variable rows too, so TearDown has no heap name to free.
    EXPECT_FALSE(addGameVarTweak("karneCut1", &karne));
}

} // namespace
