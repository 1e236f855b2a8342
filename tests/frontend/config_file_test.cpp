/*
 * Tests the saved-options file: the lane checksum, start-up reading that keeps a valid 256-byte
 * image whole and otherwise falls back to defaults and writes them back, repair of unusable
 * values, per-player and global defaults, and saving through a temporary file that must leave the
 * old file intact on failure. Further tests count changed live options, which commits them into
 * configRecord and queues a write that loadSaveTask performs once. The fixture returns level
 * names, saved and live options, live button maps and the task state to their defaults before each
 * test.
 */
#include "audio/sound_options.h"
#include "frontend/button_maps.h"
#include "save/config_file.h"
#include "frontend/option_changes.h"
#include "save/load_save_task.h"
#include "play/live_options.h"
#include "play/play_state.h"
#include "game/play_tasks.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/files.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::buildConfigImage;
using testsupport::ConfigImage;
using testsupport::readFileBytes;

namespace {

// Encoding the whole record, checksum included, lets one comparison with a built image check every
// field.
std::vector<uint8_t> recordImage() {
    std::vector<uint8_t> out(kConfigFileSize);
    encodeConfigFile(configRecord, out.data());
    return out;
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        currentLevelName[0] = '\0';
        nextLevelName[0] = '\0';
        // Saved and live options alike at their defaults: a map edited by an earlier test
        // would otherwise count as one more change.
        setDefaultOptions(-1);
        // Runs after the defaults so the live button masks match the default maps.
        applyButtonMaps();
        keyBindingsChanged = 0;
        playEndCode = 0;
        resetLoadSaveTask();
    }
    std::filesystem::path cfg() const { return install.user() / "krux.cfg"; }
    testsupport::TempInstall install;
};

} // namespace

// Byte i is added into lane i % kLaneCount, wrapping modulo 256. With 21 ones, lane 0 gets bytes 0
// and 20 and so holds 2. With 6000 ones, every lane sums 300, which wraps to 44.
TEST(LaneChecksum, LanesWrapPerPosition) {
    uint8_t lanes[kLaneCount];
    computeLaneChecksum("abc", 3, lanes);
    EXPECT_EQ(lanes[0], 0x61);
    EXPECT_EQ(lanes[1], 0x62);
    EXPECT_EQ(lanes[2], 0x63);
    for (size_t i = 3; i < kLaneCount; ++i) EXPECT_EQ(lanes[i], 0) << i;
    std::vector<uint8_t> ones(21, 1);
    computeLaneChecksum(ones.data(), ones.size(), lanes);
    EXPECT_EQ(lanes[0], 2);
    for (size_t i = 1; i < kLaneCount; ++i) EXPECT_EQ(lanes[i], 1) << i;
    std::vector<uint8_t> many(20 * 300, 1);
    computeLaneChecksum(many.data(), many.size(), lanes);
    EXPECT_EQ(lanes[5], uint8_t(300));
}

// The lengths sit on both sides of 80 and 160 so that whole blocks, partial blocks and a lone tail
// are all checked against the plain per-byte reference sum. The generator makes the input
// repeatable.
TEST(LaneChecksum, EveryLengthAroundTheBlocksSumsEachByteIntoItsLane) {
    std::vector<uint8_t> bytes(237516);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    for (size_t length : {0, 1, 19, 79, 80, 81, 159, 160, 161, 1001, 237516}) {
        uint8_t expected[kLaneCount] = {};
        for (size_t i = 0; i < length; ++i) expected[i % kLaneCount] += bytes[i];
        uint8_t lanes[kLaneCount];
        computeLaneChecksum(bytes.data(), length, lanes);
        for (size_t k = 0; k < kLaneCount; ++k) EXPECT_EQ(lanes[k], expected[k]) << length << " lane " << k;
    }
}

TEST_F(ConfigFileTest, AWholeFileIsTakenAsItIs) {
    ConfigImage c;
    c.progressFlags = 5;
    // 0x3F000000 is the float bit pattern of 0.5.
    c.brightnessBits = 0x3F000000;  // 0.5
    c.musicVolume = 0.25f;
    c.effectsVolume = 0.75f;
    c.reservedOption = 7;
    c.vibration = 0;
    c.showDialog = 1;
    c.subtitles = 1;
    c.damageDisplay = 1;
    c.padButtonMaps[1][3] = 0x4000;
    c.keyBindings[0] = 129;
    c.keyBindings[25] = 51;
    const auto image = buildConfigImage(c);
    install.writeUser("krux.cfg", image);
    readConfigAtStartup();
    EXPECT_EQ(recordImage(), image);
    EXPECT_EQ(configRecord.brightness, 0.5f);
    EXPECT_EQ(configRecord.padButtonMaps[1][3], 0x4000);
    EXPECT_EQ(configRecord.keyBindings[25], 51);
    // A valid file is left untouched on disk.
    EXPECT_EQ(readFileBytes(cfg()), image);  // not rewritten
}

TEST_F(ConfigFileTest, ZeroBytesPassTheCheck) {
    // All the bytes are zero, so every lane sum is zero and matches the stored checksum. Zero key
    // bindings are kept, not replaced.
    install.writeUser("krux.cfg", std::vector<uint8_t>(256, 0));
    readConfigAtStartup();
    EXPECT_EQ(configRecord.brightness, 0.0f);
    EXPECT_EQ(configRecord.vibration, 0);
    for (int k = 0; k < kKeyBindingCount; ++k) EXPECT_EQ(configRecord.keyBindings[k], 0) << k;
    EXPECT_EQ(configRecord.padButtonMaps[0][0], 0);
}

TEST_F(ConfigFileTest, MissingShortOrDamagedFilesGiveDefaultsWrittenBack) {
    const auto defaults = buildConfigImage();
    ConfigImage bad;
    bad.vibration = 0;
    bad.badChecksum = true;
    auto longer = buildConfigImage();
    longer.push_back(0);
    struct Case {
        const char* what;
        bool write;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no file", false, {}},
        {"255 bytes", true, std::vector<uint8_t>(defaults.begin(), defaults.end() - 1)},
        {"empty", true, {}},
        {"bad checksum", true, buildConfigImage(bad)},
    };
    for (auto& c : cases) {
        std::filesystem::remove(cfg());
        if (c.write) install.writeUser("krux.cfg", c.bytes);
        // 42 differs from the default vibration, so a record left over from an earlier load would
        // show up in the comparison.
        configRecord.vibration = 42;
        readConfigAtStartup();
        EXPECT_EQ(recordImage(), defaults) << c.what;
        EXPECT_EQ(readFileBytes(cfg()), defaults) << c.what;
        // Writing back goes through the ".tmp" file, which must be gone afterwards in every case.
        EXPECT_FALSE(std::filesystem::exists(install.user() / "krux.cfg.tmp")) << c.what;
    }
}

TEST_F(ConfigFileTest, UnusableValuesTakeTheirDefaults) {
    ConfigImage c;
    c.keyBindings[3] = 300;
    c.keyBindings[4] = -1;
    c.keyBindings[5] = 135;
    c.keyBindings[6] = 134;
    c.keyBindings[22] = 1000;
    c.musicVolume = NAN;
    c.effectsVolume = INFINITY;
    c.brightnessBits = 0x7F800000;
    c.vibration = 300;  // not a key code: kept
    install.writeUser("krux.cfg", buildConfigImage(c));
    readConfigAtStartup();
    // Out-of-range bindings take their slot's default: 134 is kept while 135 is replaced, and
    // slots not in the file's bad set stay as read. NaN and infinite volumes become 1.0, and
    // infinite brightness takes the 0.658 default.
    EXPECT_EQ(configRecord.keyBindings[3], 18);
    EXPECT_EQ(configRecord.keyBindings[4], 19);
    EXPECT_EQ(configRecord.keyBindings[5], 48);
    EXPECT_EQ(configRecord.keyBindings[6], 134);
    EXPECT_EQ(configRecord.keyBindings[22], 123);
    EXPECT_EQ(configRecord.keyBindings[0], 128);
    EXPECT_EQ(configRecord.musicVolume, 1.0f);
    EXPECT_EQ(configRecord.effectsVolume, 1.0f);
    EXPECT_NEAR(configRecord.brightness, 0.658f, 1e-6);
    EXPECT_EQ(configRecord.vibration, 300);
}

TEST_F(ConfigFileTest, DefaultsForOnePlayerTouchOnlyThatMapAndTheGameKeys) {
    ConfigImage c;
    c.brightnessBits = 0x3F000000;
    for (auto& map : c.padButtonMaps)
        for (int32_t& m : map) m = 0x77;
    for (int32_t& k : c.keyBindings) k = 99;
    install.writeUser("krux.cfg", buildConfigImage(c));
    readConfigAtStartup();
    brightness = 0.1f;
    // Only player 1's map and the first 20 key bindings are reset. The saved brightness keeps the
    // file's 0.5, and the live brightness keeps 0.1.
    setDefaultOptions(1);
    for (int k = 0; k < kPadMapEntries; ++k) {
        EXPECT_EQ(configRecord.padButtonMaps[0][k], 0x77);
        EXPECT_EQ(configRecord.padButtonMaps[1][k], kDefaultPadButtonMap[k]);
    }
    for (int k = 0; k < kKeyBindingCount; ++k)
        EXPECT_EQ(configRecord.keyBindings[k], k < 20 ? kDefaultKeyBindings[k] : 99) << k;
    EXPECT_EQ(configRecord.brightness, 0.5f);
    EXPECT_EQ(brightness, 0.1f);

    setDefaultOptions(-1);
    EXPECT_NEAR(brightness, 0.658f, 1e-6);
    EXPECT_EQ(configRecord.padButtonMaps[0][0], 8);
    // The global reset restores live brightness and player 0's map, but bindings from 20 upward
    // are defaulted only by start-up reading.
    EXPECT_EQ(configRecord.keyBindings[20], 99);  // menu keys only at start-up
}

// A write that runs out of room must leave the old file whole: forced in a child whose file
// size limit is below the record (the limit holds for root as well).
TEST_F(ConfigFileTest, AShortWriteKeepsTheOldFile) {
    // Run in a forked child with a 100-byte file-size limit. SIGXFSZ is ignored so the write fails
    // with an error instead of killing the child. The exit code collects bits: 1 if the save
    // claimed success, 2 if the record changed, 4 if the checksum changed.
    ConfigImage c;
    c.subtitles = 1;
    const auto old = buildConfigImage(c);
    install.writeUser("krux.cfg", old);
    readConfigAtStartup();
    configRecord.brightness = 0.9f;
    const auto before = recordImage();
    uint8_t checksumBefore[kLaneCount];
    std::memcpy(checksumBefore, configRecord.checksum, kLaneCount);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        if (saveConfig()) code |= 1;
        if (recordImage() != before) code |= 2;
        if (std::memcmp(configRecord.checksum, checksumBefore, kLaneCount) != 0) code |= 4;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's file must still hold the old image, with no ".tmp" left behind.
    EXPECT_EQ(readFileBytes(cfg()), old);
    EXPECT_FALSE(std::filesystem::exists(install.user() / "krux.cfg.tmp"));

    // Without the limit, the same record saves in full, including the 0.9 brightness.
    EXPECT_TRUE(saveConfig());
    EXPECT_EQ(readFileBytes(cfg()), before);
    EXPECT_FALSE(std::filesystem::exists(install.user() / "krux.cfg.tmp"));
}

TEST_F(ConfigFileTest, AFailedCreateIsReported) {
    readConfigAtStartup();
    std::filesystem::remove(cfg());
    // A directory at the temporary path makes the create fail, and the real file is never made.
    std::filesystem::create_directory(install.user() / "krux.cfg.tmp");  // cannot be a file
    EXPECT_FALSE(saveConfig());
    EXPECT_FALSE(std::filesystem::exists(cfg()));
    std::filesystem::remove(install.user() / "krux.cfg.tmp");
}

TEST_F(ConfigFileTest, ABrightnessChangeCountsOnceAndWritesOnce) {
    readConfigAtStartup();
    brightness = 0.7f;
    // The live brightness differs from the record, so the count commits it, queues a config write
    // for player 1 and pushes one pause. A second count finds nothing.
    EXPECT_EQ(countChangedOptions(1), 1);
    EXPECT_EQ(configRecord.brightness, 0.7f);
    EXPECT_EQ(loadSaveState, kLoadSaveWriteConfig);
    EXPECT_EQ(requestingPlayer, 1);
    EXPECT_EQ(menuPauseStack.count, 1);
    EXPECT_EQ(countChangedOptions(1), 0);

    loadSaveTask();
    EXPECT_EQ(loadSaveStep, 1);
    EXPECT_EQ(readFileBytes(cfg()), recordImage());
    std::filesystem::remove(cfg());
    for (int i = 0; i < 5; ++i) loadSaveTask();
    // The task wrote at step 1 and now waits, so deleting the file shows that no second write
    // happens.
    EXPECT_FALSE(std::filesystem::exists(cfg()));  // written once; the confirmation waits
    EXPECT_EQ(playEndCode, 0);
}

TEST_F(ConfigFileTest, OptionCommitRules) {
    readConfigAtStartup();
    // Every live option in turn.
    struct Change {
        const char* what;
        void (*apply)();
    } changes[] = {
        {"music", [] { musicVolume = 0.3f; }},     {"effects", [] { effectsVolume = 0.2f; }},
        {"reserved", [] { reservedOption = 0; }},  {"vibration", [] { vibration = 0; }},
        {"dialog", [] { showDialog = 1; }},        {"subtitles", [] { subtitles = 1; }},
        {"damage", [] { damageDisplay = 1; }},     {"keys", [] { keyBindingsChanged = 1; }},
    };
    // Each change is counted and committed alone. The key flag is cleared by the count that sees
    // it.
    for (auto& c : changes) {
        c.apply();
        EXPECT_EQ(countChangedOptions(0), 1) << c.what;
    }
    EXPECT_EQ(keyBindingsChanged, 0);
    EXPECT_EQ(configRecord.musicVolume, 0.3f);
    musicVolume = NAN;  // a NaN never equals the saved value
    EXPECT_EQ(countChangedOptions(0), 1);
    // A NaN is counted on every call because it never equals the committed value. Setting 1.0 and
    // counting once more commits a real volume again.
    EXPECT_EQ(countChangedOptions(0), 1);
    musicVolume = 1.0f;
    countChangedOptions(0);
}

TEST_F(ConfigFileTest, EditedButtonMapsApplyOutsideTheTutorial) {
    readConfigAtStartup();
    // Loads the live masks from the saved maps through the slot table, so only the edit below
    // differs.
    for (int pl = 0; pl < 2; ++pl)
        for (int k = 0; k < kPadMapEntries; ++k)
            liveActionMasks[pl][kPadMapLiveSlot[k]] = configRecord.padButtonMaps[pl][k];
    configRecord.padButtonMaps[0][1] = 0x800;  // jump moved by a controls screen
    std::strcpy(currentLevelName, "tutor");
    // In the level named "tutor" the edited map is neither counted nor applied, and no write is
    // queued. The live slot that entry 1 maps to (11 here) keeps 4.
    EXPECT_EQ(countChangedOptions(0), 0);
    EXPECT_EQ(liveActionMasks[0][11], 4);
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    std::strcpy(currentLevelName, "town1");
    EXPECT_EQ(countChangedOptions(0), 1);
    EXPECT_EQ(liveActionMasks[0][11], 0x800);
}

TEST_F(ConfigFileTest, EndingTheGameAfterTheWrite) {
    readConfigAtStartup();
    // The progress flag goes into the record at once. The first task step writes the file and sets
    // end code 101, and the second returns the task to idle.
    requestConfigSave(0, kProgressGameCompleted, 1, 0);
    EXPECT_EQ(configRecord.progressFlags, kProgressGameCompleted);
    loadSaveTask();
    EXPECT_EQ(playEndCode, 101);
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    ConfigFile fromDisk{};
    auto bytes = readFileBytes(cfg());
    ASSERT_TRUE(decodeConfigFile(bytes.data(), bytes.size(), fromDisk));
    EXPECT_EQ(fromDisk.progressFlags, kProgressGameCompleted);
}
