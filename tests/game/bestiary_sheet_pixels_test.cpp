// The sample installation's bestiary: the model of every creature class of the level factory,
// from the class's own lump and asset table, drawn by the started renderer one at a time in
// front of the camera and read back into one cell of a contact sheet (eight cells a row), the
// class's name lettered under it. Each cell shows its model: pixels that differ from the
// cleared background. The sheet is kept
// under the test artefacts ("bestiary/bestiary.png"; tools/readme-screenshot.sh copies it for
// the README).
#include "anim/anim_clip.h"
#include "anim/anim_pose.h"
#include "audio/anim_sounds.h"
#include "creatures/ambient_rat.h"
#include "creatures/beholder.h"
#include "creatures/bugbear.h"
#include "creatures/bulette.h"
#include "creatures/cat.h"
#include "creatures/creature_rows.h"
#include "creatures/displacer_beast.h"
#include "creatures/dragon.h"
#include "creatures/drow_female.h"
#include "creatures/drow_male.h"
#include "creatures/drow_rider.h"
#include "creatures/eldrith.h"
#include "creatures/fire_elemental.h"
#include "creatures/frost_giant.h"
#include "creatures/gargoyle.h"
#include "creatures/gas_spore.h"
#include "creatures/gel_cube.h"
#include "creatures/ghost_male.h"
#include "creatures/giant_rat.h"
#include "creatures/gnoll.h"
#include "creatures/golems.h"
#include "creatures/karne.h"
#include "creatures/kobold.h"
#include "creatures/kobold_shaman.h"
#include "creatures/lizardman.h"
#include "creatures/lroderora.h"
#include "creatures/minotaur.h"
#include "creatures/ogre.h"
#include "creatures/orb.h"
#include "creatures/sessth.h"
#include "creatures/skeleton.h"
#include "creatures/slime.h"
#include "creatures/spider.h"
#include "creatures/thief.h"
#include "creatures/umberhulk.h"
#include "creatures/wisp.h"
#include "creatures/wolf.h"
#include "creatures/yeti.h"
#include "creatures/zombie.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "gfx/gl.h"
#include "objects/object_factory.h"
#include "render/model_draw.h"
#include "render/renderer.h"
#include "level/level_params.h"
#include "render/frame.h"
#include "render/scene_light.h"
#include "render/vif_model.h"
#include "render/view.h"
#include "tests/render/started_renderer.h"
#include "tests/support/files.h"
#include "tests/support/font_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kCellWidth = 160, kCellHeight = 120, kCellsARow = 8;
constexpr uint32_t kBackground = 0xFF202838u; // a dark slate, unlike the brown and grey beasts

// Each class's asset table: its first row names its lump, its first model and texture rows
// the model drawn.
const std::map<std::string, AssetTable*>& classTables() {
    static const std::map<std::string, AssetTable*> tables = {
        {"BugBear", BugBear::classAssets()},
        {"Gnoll", Gnoll::classAssets()},
        {"Minotaur", Minotaur::classAssets()},
        {"Umberhulk", Umberhulk::classAssets()},
        {"Spider", Spider::classAssets()},
        {"Ogre", Ogre::classAssets()},
        {"Yeti", Yeti::classAssets()},
        {"FrostGiant", FrostGiant::classAssets()},
        {"Dragon", Dragon::classAssets()},
        {"Skeleton", Skeleton::classAssets()},
        {"AmbientRat", AmbientRat::classAssets()},
        {"GiantRat", GiantRat::classAssets()},
        {"Slime", Slime::classAssets()},
        {"SmallSpider", Spider::classAssets()}, // the spider's table, drawn smaller by the class
        {"FireElemental", FireElemental::classAssets()},
        {"Gargoyle", Gargoyle::classAssets()},
        {"Sessth", Sessth::classAssets()},
        {"GelCube", GelCube::classAssets()},
        {"DisplacerBeast", DisplacerBeast::classAssets()},
        {"Cat", Cat::classAssets()},
        {"Kobold", Kobold::classAssets()},
        {"KoboldShaman", KoboldShaman::classAssets()},
        {"Lizardman", Lizardman::classAssets()},
        {"Lroderora", Lroderora::classAssets()},
        {"Bulette", Bulette::classAssets()},
        {"DrowFemale", DrowFemale::classAssets()},
        {"DrowMale", DrowMale::classAssets()},
        {"DrowRider", DrowRider::classAssets()},
        {"BlackSteelGolem", BlackSteelGolem::classAssets()},
        {"BrassGolem", BrassGolem::classAssets()},
        {"BronzeGolem", BronzeGolem::classAssets()},
        {"OnyxGolem", OnyxGolem::classAssets()},
        {"SteelGolem", SteelGolem::classAssets()},
        {"GhostMale", GhostMale::classAssets()},
        {"Eldrith", Eldrith::classAssets()},
        {"Beholder", Beholder::classAssets()},
        {"GasSpore", GasSpore::classAssets()},
        {"Karne", Karne::classAssets()},
        {"Orb", Orb::classAssets()},
        {"Thief", Thief::classAssets()},
        {"Wisp", Wisp::classAssets()},
        {"Wolf", Wolf::classAssets()},
        {"Zombie", Zombie::classAssets()},
    };
    return tables;
}

bool endsWith(const char* name, const char* tail) {
    const size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && std::strcmp(name + n - t, tail) == 0;
}

// The camera `distance` in front of the model (which faces -y) and a little above it, looking
// slightly down at `aimZ`.
void lookAtModel(float distance, float aimZ) {
    constexpr float kTilt = 0.25f; // radians down
    const float s = std::sin(kTilt), c = std::cos(kTilt);
    // Each world axis in the camera's axes: screen right, screen down, depth.
    const float rows[3][3] = {{1, 0, 0}, {0, -s, c}, {0, -c, -s}};
    rendertest::placeCamera(Vec3{0, -distance * c, aimZ + distance * s}, rows);
}

class BestiarySheet : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(32 << 20);
        ASSERT_TRUE(testsupport::copySampleInstallation(install->install()));
        ASSERT_TRUE(window.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        installModelHooks();
        installAnimationClipHooks();
        initAnimationPools(); // the identity pose unposed models are drawn in
    }
    void TearDown() override {
        unloadAllLumps();
        window.close();
        install.reset();
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow window;
};

TEST_F(BestiarySheet, EveryCreatureClassIsDrawnInItsCell) {
    ObjectClassRegistry creatures;
    registerCreatureRows(creatures);
    const std::vector<ObjectClassRow>& rows = creatures.rows();
    ASSERT_EQ(classTables().size(), rows.size()) << "a class of the factory has no table here";

    // Toward the light: from the eye's side, above and to the left; no level's flags dim it.
    levelFlags = 0;
    Vec3 light{-0.4f, -0.6f, 1.0f};
    setSceneLight(&light, 170, 170, 160, 80, 80, 90);
    sceneLight.lightSet = 0;
    worldBrightness = 1.0f;

    const int sheetRows = (int(rows.size()) + kCellsARow - 1) / kCellsARow;
    const int sheetWidth = kCellWidth * kCellsARow, sheetHeight = kCellHeight * sheetRows;
    std::vector<uint8_t> sheet; // red first; the cells left over in the background's colour
    for (int i = 0; i < sheetWidth * sheetHeight; ++i)
        sheet.insert(sheet.end(), {uint8_t(kBackground >> 16), uint8_t(kBackground >> 8), uint8_t(kBackground), 255});

    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string name = rows[i].name;
        const auto found = classTables().find(name);
        ASSERT_NE(found, classTables().end()) << name;
        AssetTable* table = found->second;
        const char* lump = table[0].name;
        const char *modelName = nullptr, *textureName = nullptr;
        for (int r = 1; table[r].name; ++r) {
            if (!modelName && endsWith(table[r].name, ".vif")) modelName = table[r].name;
            if (!textureName && endsWith(table[r].name, ".tex")) textureName = table[r].name;
        }
        uint8_t* model = modelName ? requireLumpEntry(lump, modelName) : nullptr;
        uint8_t* texture = textureName ? requireLumpEntry(lump, textureName) : nullptr;

        // The figures stand up to 120 high: all framed alike, so that their sizes compare.
        lookAtModel(170, 60);
        updateSceneLight(); // the light's scales of this view, as every frame sets them
        clearTarget(0, nullptr, 0xF3, kBackground, 1.0f);
        const Matrix43 at{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        // The base part, as a creature shows itself before its variant adds any other.
        if (model) drawModel(model, texture, nullptr, &at, nullptr, 1);
        const rendertest::WholeFrame frame = rendertest::readWholeFrame();
        ASSERT_GT(frame.width, 0);

        // Every fourth pixel of the frame into the cell, top row first; the background as the
        // frame's bottom left corner shows it.
        const uint8_t* background = frame.rgba.data();
        const int cellX = int(i) % kCellsARow * kCellWidth, cellY = int(i) / kCellsARow * kCellHeight;
        int drawn = 0;
        for (int y = 0; y < kCellHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x) {
                const int fx = x * frame.width / kCellWidth, fy = frame.height - 1 - y * frame.height / kCellHeight;
                const uint8_t* p = &frame.rgba[(size_t(fy) * size_t(frame.width) + size_t(fx)) * 4];
                std::memcpy(&sheet[(size_t(cellY + y) * size_t(sheetWidth) + size_t(cellX + x)) * 4], p, 4);
                drawn += std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 24;
            }
        testsupport::drawDotText(sheet, sheetWidth, sheetHeight, cellX + 4, cellY + kCellHeight - 10, 1, name,
                                 0xFFD0D0D0u);
        // The wisp has no model: the game draws it as a glow of light.
        if (name == "Wisp") continue;
        EXPECT_NE(model, nullptr) << name << ": no model " << (modelName ? modelName : "named") << " in " << lump;
        EXPECT_GT(drawn, 20) << name << ": its cell shows nothing of " << lump << " " << (modelName ? modelName : "");
    }
    testsupport::keepRgbPicture(fs::path(KRUX_TEST_ARTEFACTS) / "bestiary" / "bestiary.png", uint32_t(sheetWidth),
                                uint32_t(sheetHeight), sheet.data(), 4);
}

} // namespace
