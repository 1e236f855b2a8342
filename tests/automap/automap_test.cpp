// The automap: revealed cells, icons, modes and layout, read from the device commands it
// writes; and one frame drawn on real OpenGL and read back.
#include "tests/game/play_fixture.h"

#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/render_target.h"
#include "gfx/resource.h"
#include "gfx/shader/create_shader.h"
#include "gfx/state_cache.h"
#include "gfx/texture.h"
#include "render/view.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/byte_writer.h"
#include "tests/support/command_stream.h"
#include "tests/support/draw_shaders.h"
#include "tests/support/shader_texts.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// A 32-bit map image record: present (0x4000) and blended (sign bit), no device texture.
std::vector<uint8_t> mapImage(int width, int height, uint16_t flags = 0xC020) {
    ByteWriter w;
    w.i16(int16_t(width)).i16(int16_t(height)).u16(flags).i16(0);
    w.i32(0).i32(0).i32(0).i32(0).zeros(32);
    return w.take();
}

uint8_t cell(int column, int row) { return exploredMap[row * kExploredMapSide + column]; }

// Primitive types of every begin in the commands written since `from`.
std::vector<uint32_t> begins(TestDevice& d, uint32_t* from) {
    std::vector<uint32_t> out;
    for (const DecodedCommand& c : decodeCommands(d.ring(), from, d.ring().writePos.load()))
        if (c.opcode == CmdBegin) out.push_back(c.payload().word());
    return out;
}

int countOf(const std::vector<uint32_t>& v, uint32_t type) {
    int n = 0;
    for (uint32_t t : v) n += t == type;
    return n;
}

// Register-2 colours (r, g, b, a) in write order.
std::vector<std::array<float, 4>> colours(TestDevice& d, uint32_t* from) {
    std::vector<std::array<float, 4>> out;
    for (const DecodedCommand& c : decodeCommands(d.ring(), from, d.ring().writePos.load())) {
        if (c.opcode != CmdSetVertexData) continue;
        CommandDecoder p = c.payload();
        if (p.i32() != 2) continue;
        std::array<float, 4> v;
        for (float& f : v) f = p.f32();
        out.push_back(v);
    }
    return out;
}

} // namespace

class AutomapTest : public PlayTest {
protected:
    void useMap(int width, int height, uint16_t flags = 0xC020) {
        world.addTile(flatTile(-512, -512, 512, 512, 0));
        world.automap(mapImage(width, height, flags), true);
        ASSERT_TRUE(loadWorld());
        initAutomap(0);
    }
};

TEST_F(AutomapTest, AStillHeroRevealsARadiusTwoPatch) {
    for (uint32_t flags : {0u, 0x1000u}) {
        SCOPED_TRACE(flags);
        levelFlags = flags;
        std::memset(exploredMap, 0, sizeof exploredMap);
        useMap(256, 256);
        EXPECT_EQ(mapCentre.x, 0.0f); // the tile lies around the origin
        hero(0, v3(0, 0, 0));         // map pixel (128, 128): cell position (4, 4)
        updateExploredMap();
        const int full = flags ? 254 : 191;
        EXPECT_EQ(cell(4, 4), full);
        EXPECT_EQ(cell(3, 4), int(std::floor(full * 0.5f + 0.5f)));
        EXPECT_EQ(cell(4, 2), 0); // the rim
        EXPECT_EQ(cell(2, 2), 0);
        EXPECT_EQ(cell(6, 4), 0); // beyond the patch
        int revealed = 0;
        for (uint8_t v : exploredMap) revealed += v != 0;
        EXPECT_EQ(revealed, 9); // distance below 2 among columns and rows 2..5
        // Standing still reveals nothing more; the larger value stays.
        updateExploredMap();
        EXPECT_EQ(cell(4, 4), full);
    }
}

TEST_F(AutomapTest, AWideImageWritesNothingPastTheExploredMap) {
    useMap(2000, 2000);
    const float far = (2000 / 2 - 8) / 0.12f; // 8 map pixels inside the right edge
    for (const Vec3& p : {v3(far, 0, 0), v3(0, -far, 0), v3(far, -far, 0), v3(1e30f, -1e30f, 0),
                          v3(NAN, 0, 0)}) {
        hero(0, p);
        updateExploredMap();
    }
    // Cell columns and rows stop at 32: nothing beyond the 33 x 33 cells was touched.
    EXPECT_EQ(cell(32, 16), 0);
    hero(0, v3((16 * 32 + 16 - 1000) / 0.12f, 0, 0)); // cell column 16.5, row 31.25
    updateExploredMap();
    EXPECT_GT(cell(16, 31), 0);
}

TEST_F(AutomapTest, FarOffHeroesAndIconsDrawNothingOfTheImage) {
    TestDevice d(false, 1u << 20);
    useMap(256, 256);
    const Vec3 far = v3(3e9f, -3e9f, 0);
    addMapIcon(&far, 1, "crystal", nullptr, nullptr, nullptr, nullptr);
    for (const Vec3& p : {far, v3(NAN, 0, 0), v3(0, 1e38f, 0)}) {
        hero(0, p);
        uint32_t* from = d.ring().writePos.load();
        drawAutomap();
        const std::vector<uint32_t> b = begins(d, from);
        d.run();
        EXPECT_EQ(countOf(b, 6), 0); // no image strip
        EXPECT_EQ(countOf(b, 8), 1); // the icon, invisible
    }
}

TEST_F(AutomapTest, IconTableDropsAThirteenthIconAndLongNamesGetNoTexture) {
    LumpBuilder lump;
    lump.add("crystal.tex", mapImage(16, 16)).add("player1.tex", mapImage(8, 8));
    writeLump("mapicons.lmp", lump);
    initAutomap(0);
    EXPECT_NE(heroMarkers[0], nullptr);
    EXPECT_EQ(heroMarkers[1], nullptr);
    const Vec3 p = v3(100, 200, 0);
    addMapIcon(&p, 1, "crystal", "10.5,-20", "3", nullptr, nullptr);
    EXPECT_EQ(mapIconCount, 1);
    EXPECT_NE(mapIcons[0].texture, nullptr);
    EXPECT_EQ(mapIcons[0].position.x, 110.5f);
    EXPECT_EQ(mapIcons[0].position.y, 180.0f);
    EXPECT_EQ(mapIcons[0].sizeFactor, 0.65f);
    addMapIcon(&p, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(mapIconCount, 1);
    const std::string longName(52, 'a'); // "%s.tex" needs 57 bytes
    addMapIcon(&p, 0, longName.c_str(), nullptr, "0", nullptr, nullptr);
    EXPECT_EQ(mapIcons[1].texture, nullptr);
    EXPECT_EQ(mapIcons[1].sizeFactor, 1.0f);
    for (int i = 2; i < 14; ++i) addMapIcon(&p, 0, "crystal", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(mapIconCount, kMapIconCapacity);
    initAutomap(1);
    EXPECT_EQ(mapIconCount, 0);
}

// An icon offset that scans as a NaN or an infinity is no offset; a number beside it still is.
TEST_F(AutomapTest, IconOffsetsThatAreNotNumbersAreNoOffset) {
    const struct {
        const char* text;
        float x, y;
    } cases[] = {
        {"nan,5", 100, 205}, {"3,-nan", 103, 200}, {"inf,-inf", 100, 200},
        {"1e39,2", 100, 202}, {"-INFINITY,nan", 100, 200}, {"7,8", 107, 208},
    };
    const Vec3 p = v3(100, 200, 0);
    for (const auto& c : cases) {
        initAutomap(0);
        addMapIcon(&p, 1, "crystal", c.text, nullptr, nullptr, nullptr);
        ASSERT_EQ(mapIconCount, 1) << c.text;
        EXPECT_EQ(mapIcons[0].position.x, c.x) << c.text;
        EXPECT_EQ(mapIcons[0].position.y, c.y) << c.text;
    }
    initAutomap(1);
}

TEST_F(AutomapTest, EdgeFadeFallsOverTheFadeWidth) {
    const AutomapRect r = {40, 5, 600, 435, 48};
    EXPECT_EQ(automapEdgeFade(320, 220, r), 1.0f);
    EXPECT_EQ(automapEdgeFade(39, 220, r), 0.0f);
    EXPECT_EQ(automapEdgeFade(64, 220, r), 0.5f);
    EXPECT_EQ(automapEdgeFade(588, 220, r), 0.25f);
    EXPECT_EQ(automapEdgeFade(64, 17, r), 0.125f);
    EXPECT_EQ(automapEdgeFade(320, 436, r), 0.0f);
}

TEST_F(AutomapTest, ThreePressesReturnToTheFirstModeAndHiddenArrowsVanish) {
    TestDevice d(false, 1u << 20);
    useMap(256, 256);
    hero(0, v3(0, 0, 0));
    setCamera(v3(0, 0, 0), Angle16(0), Angle16(10000), nullptr);
    for (int press = 1; press <= 3; ++press) {
        padStates[0].pressed = uint32_t(liveActionMasks[0][kLiveSlotAutomap]);
        drawAutomap();
        padStates[0].pressed = 0;
        d.run();
        EXPECT_EQ(automapMode, press % 3);
    }
    // A paused game or a cut scene keeps the mode.
    menuPaused = 1;
    padStates[0].pressed = uint32_t(liveActionMasks[0][kLiveSlotAutomap]);
    drawAutomap();
    menuPaused = 0;
    cutScenePlaying = 1;
    drawAutomap();
    cutScenePlaying = 0;
    padStates[0].pressed = 0;
    EXPECT_EQ(automapMode, 0);
    d.run();

    // Mode 2 shrinks the map; the arrows go once the scale is 0.125 or less.
    automapMode = 2;
    bool sawArrowsWhileShrinking = false;
    for (int frame = 0; frame < 60; ++frame) {
        uint32_t* from = d.ring().writePos.load();
        drawAutomap();
        const std::vector<uint32_t> b = begins(d, from);
        d.run();
        if (automapLayout.scale > 0.125f && int32_t(automapLayout.halfWidth) > 1)
            sawArrowsWhileShrinking |= countOf(b, 5) == 2;
        else if (int32_t(automapLayout.halfWidth) > 1) {
            EXPECT_EQ(countOf(b, 5), 0) << automapLayout.scale;
        }
    }
    EXPECT_TRUE(sawArrowsWhileShrinking);
    EXPECT_EQ(automapLayout.scale, 0.0f);
    EXPECT_EQ(automapLayout.halfWidth, 0.0f);
}

TEST_F(AutomapTest, IconsShowOnlyWhenTheirConditionHoldsAndOnlyWhereExplored) {
    TestDevice d(false, 1u << 20);
    useMap(256, 256);
    hero(0, v3(0, 0, 0));
    setCamera(v3(0, 0, 0), Angle16(0), Angle16(10000), nullptr);
    const Vec3 near = v3(0, 0, 0), away = v3(-900, 0, 0); // map pixel 20: cell 0, unexplored
    addMapIcon(&near, 1, "crystal", nullptr, nullptr, "karneCut1", nullptr);
    addMapIcon(&away, 1, "crystal", nullptr, nullptr, nullptr, nullptr);
    addMapIcon(&near, 0, "crystal", nullptr, nullptr, nullptr, "@karneCut2"); // action value 0

    uint32_t* from = d.ring().writePos.load();
    drawAutomap();
    EXPECT_EQ(countOf(begins(d, from), 8), 1); // the condition variable is 0
    std::vector<std::array<float, 4>> c = colours(d, from);
    d.run();
    bool unexploredIconSeen = false;
    for (const auto& v : c)
        if (v[0] == 0.8f) {
            unexploredIconSeen = true;
            EXPECT_EQ(v[3], 0.0f);
        }
    EXPECT_TRUE(unexploredIconSeen);

    setGameVar("karneCut1", 1);
    from = d.ring().writePos.load();
    drawAutomap();
    EXPECT_EQ(countOf(begins(d, from), 8), 2);
    c = colours(d, from);
    d.run();
    float nearAlpha = 0.0f;
    for (const auto& v : c)
        if (v[0] == 0.8f) nearAlpha = std::max(nearAlpha, v[3]);
    EXPECT_EQ(nearAlpha, 0.5f); // min(128, explored) / 256 at full fade

    setGameVar("karneCut2", 1);
    from = d.ring().writePos.load();
    drawAutomap();
    EXPECT_EQ(countOf(begins(d, from), 8), 3);
    d.run();
}

TEST_F(AutomapTest, WithoutAMapImageNothingIsDrawnAndModesStay) {
    TestDevice d(false, 1u << 20);
    world.addTile(flatTile(-512, -512, 512, 512, 0));
    ASSERT_TRUE(loadWorld());
    initAutomap(0);
    hero(0, v3(0, 0, 0));
    uint32_t* from = d.ring().writePos.load();
    padStates[0].pressed = uint32_t(liveActionMasks[0][kLiveSlotAutomap]);
    drawAutomap();
    padStates[0].pressed = 0;
    EXPECT_EQ(d.ring().writePos.load(), from);
    EXPECT_EQ(automapMode, 0);
    for (uint8_t v : exploredMap) ASSERT_EQ(v, 0);
}

TEST_F(AutomapTest, ModeZeroDrawsTheRevealedMapFadedWithTheArrowOverItsShadow) {
    TestDevice d(true, 1u << 21);
    constexpr int kWidth = 640, kHeight = 480;
    TextureHeader* target = createTexture(kWidth, kHeight, 0, 1, kUsageColourTarget, 6);
    setRenderTarget(&deviceTextureOf(target)->surfaceHeader, nullptr);
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    d.run();
    // Stands in for the flat shader: virtual-screen positions, the vertex colour, through the
    // draw set-up as a vertex stage and a pixel shader record.
    for (auto& [path, text] : testsupport::dataIncludeFiles()) install->writeInstallText(path, text);
    setupShaderState(d.get());
    auto shaders = std::make_unique<testsupport::DrawShaders>(R"(ATTRIBUTE_v0(highp vec4);
ATTRIBUTE_v2(lowp vec4);
VARYING_oD0(lowp vec4);
XVS_MAIN()
{
    oPos = vec4(v0.x / 320.0, -v0.y / 240.0, 0.0, 1.0);
    oD0 = v2;
}
)",
                                                              testsupport::dialectShader("colour_ps"));
    shaders->use(nullptr);

    useMap(1024, 1024);
    // Explored everywhere but the ten leftmost cell columns.
    std::memset(exploredMap, 128, sizeof exploredMap);
    for (int r = 0; r < kExploredMapSide; ++r)
        for (int c = 0; c < 10; ++c) exploredMap[r * kExploredMapSide + c] = 0;
    Player& h = hero(0, v3(0, 0, 0));
    h.heading = 0x3FFF; // the arrow points up the screen
    setCamera(v3(0, 0, 0), Angle16(0), Angle16(10000), nullptr);
    uint32_t* from = d.ring().writePos.load();
    drawAutomap();
    // The stand-in shaders replace the flat shader: its selection is cancelled in the ring.
    for (const DecodedCommand& c : decodeCommands(d.ring(), from, d.ring().writePos.load()))
        if (c.opcode == CmdSetVertexShader || c.opcode == CmdSetPixelShaderProgram)
            *c.header = (*c.header & ~0xFFu) | 0xFFu;
    d.run();

    std::vector<uint8_t> rgba(size_t(kWidth * kHeight * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Virtual-screen pixel (x, y), y from the top.
    const auto at = [&](int x, int y) { return &rgba[size_t(((kHeight - 1 - y) * kWidth + x) * 4)]; };
    // Explored map away from the rectangle's edges: grey 0.4.
    EXPECT_NEAR(at(400, 300)[0], 102, 3);
    EXPECT_NEAR(at(400, 300)[2], 102, 3);
    // The ten unexplored columns (map x below 320 is screen x below 147; the vertices of map x
    // 288 and less are unexplored): black.
    EXPECT_EQ(at(100, 220)[0], 0);
    EXPECT_EQ(at(115, 300)[1], 0);
    // Fading toward the right edge at 600 (fade 48): half-way at 576, nothing past it.
    EXPECT_NEAR(at(576, 300)[0], 51, 8);
    EXPECT_LT(at(598, 300)[0], at(576, 300)[0]);
    EXPECT_EQ(at(610, 300)[0], 0);
    // Bottom edge at 435.
    EXPECT_NEAR(at(400, 411)[0], 51, 8);
    // The player-1 arrow over its shadow at the map centre (320, 220).
    const uint8_t* arrow = at(320, 222);
    EXPECT_NEAR(arrow[0], 223, 1);
    EXPECT_NEAR(arrow[1], 250, 1);
    EXPECT_NEAR(arrow[2], 211, 1);
    const uint8_t* shadow = at(322, 227); // inside the shadow, below the arrow
    EXPECT_LT(shadow[0], 30);
    EXPECT_LT(shadow[1], 30);

    useProgramCached(d->cache, 0);
    releaseResource(&target->resource);
    d.run();
    releaseShaderState(d.get());
    shaders.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
