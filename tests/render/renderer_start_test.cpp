// Renderer start-up on the test window with the game's shader texts in a temporary
// installation: the device, the fourteen shader loads, the first states and ramp, and the
// refusals of missing and oversized texts.
#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/font/text_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "play/live_options.h"
#include "gfx/builtin_shaders.h"
#include "gfx/command_opcode.h"
#include "gfx/device_core.h"
#include "gfx/executor.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/stage_shader.h"
#include "level/level_params.h"
#include "port/pointer_handle_map.h"
#include "port/window/platform_window.h"
#include "render/view.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "tests/gfx/device_fixture.h"
#include "tests/render/started_renderer.h"
#include "tests/support/command_stream.h"
#include "tests/support/lump_builder.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/assert_recorder.h"
#include "tests/support/testing/gl_test_context.h"
#include "tests/support/testing/temp_install.h"
#include "tests/support/tex_builder.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"
#include "world/world_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

PixelShaderSlot* const kSlots[] = {&worldPixelShader,   &normalPixelShader,   &pointPixelShader,
                                   &reflectPixelShader, &refworldPixelShader, &notexturePixelShader};

using RendererStart = rendertest::StartedRenderer;
using rendertest::FramePixels;
using rendertest::readBack;

TEST_F(RendererStart, MakesTheDeviceTheShadersAndTheFirstStates) {
    ASSERT_TRUE(initRenderer());
    GlDevice* d = gDevice;
    ASSERT_NE(d, nullptr);
    void* const shaders[] = {skinShader,   haloShader,   flatShader,        worldShader,
                             shadowShader, normalShader, normalFloatShader, particleShader};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(shaders[i], nullptr) << i;
        EXPECT_EQ(vertexShaderIndex[i], i);
    }
    // One text, two declarations: two records.
    EXPECT_NE(normalShader, normalFloatShader);
    for (PixelShaderSlot* slot : kSlots)
        EXPECT_NE(reinterpret_cast<PixelShaderRecord*>(slot->record)->mainStage, nullptr);
    const std::pair<int, int> states[] = {{147, 0}, {102, 0}, {105, 1}, {92, 0}, {119, 1},
                                          {60, 1},  {58, 0x204}, {61, 1}};
    for (auto [state, value] : states) EXPECT_EQ(renderStateShadow[state], value) << state;
    EXPECT_EQ(constantLoadBase, -96);
    EXPECT_EQ(engineHooks.fixUpTexture, &fixUpTexture);
    EXPECT_NE(blockHeap.first, nullptr);

    // The start-up's own commands: the screen constant, the ramp (entry 128 = 112), a clear
    // and a present, in that order.
    // Hand frames over until the render thread has run everything.
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
    const auto log = testsupport::decodeCommands(d->ring, d->ring.ringStart, d->ring.writePos.load());
    int rampAt = -1, clearAt = -1, presentAt = -1;
    bool screenConstant = false;
    for (size_t i = 0; i < log.size(); ++i) {
        const auto& c = log[i];
        if (c.opcode == CmdSetGammaRamp) {
            auto p = c.payload();
            EXPECT_EQ(p.word(), 0u);
            const std::vector<uint8_t> ramp = p.block();
            ASSERT_EQ(ramp.size(), 768u);
            EXPECT_EQ(ramp[128], 112);
            EXPECT_EQ(ramp[512 + 255], 255);
            rampAt = int(i);
        } else if (c.opcode == CmdClear && rampAt >= 0) {
            clearAt = int(i);
        } else if (c.opcode == CmdPresent && clearAt >= 0 && presentAt < 0) {
            presentAt = int(i);
        } else if (c.opcode == CmdSetVertexShaderConstants) {
            auto p = c.payload();
            if (p.word() == 0) {
                const std::vector<uint8_t> v = p.block();
                float x = 0;
                if (v.size() >= 4) std::memcpy(&x, v.data(), 4);
                screenConstant = x == float(virtualScreenWidth() / 2);
            }
        }
    }
    EXPECT_TRUE(screenConstant);
    EXPECT_GE(rampAt, 0);
    EXPECT_GT(clearAt, rampAt);
    EXPECT_GT(presentAt, clearAt);
}

TEST_F(RendererStart, TheWorldBlockMakesItsMeshBuffersThroughTheRenderer) {
    worldDeviceHooks = WorldDeviceHooks{};
    ASSERT_TRUE(initRenderer());
    const testsupport::BuiltWorld w = testsupport::sampleWorldBuilder().build();
    std::vector<uint8_t> b = w.bytes;
    fixUpWorld(b.data(), int32_t(b.size()));
    ASSERT_TRUE(worldFixedUp(b.data()));
    const uint8_t* mesh = b.data() + w.layout.meshes[0];
    EXPECT_NE(resolveHandle(world::u32(mesh + WorldMeshRecord::Vertices)), nullptr);
    EXPECT_NE(resolveHandle(world::u32(mesh + WorldMeshRecord::Indices)), nullptr);
    releaseWorld(b.data());
}

TEST_F(RendererStart, AMissingTextStopsStartUpNamingIt) {
    removeText("flat.xvu");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(initRenderer());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("d:\\flat.xvu"), std::string::npos) << err;
}

TEST_F(RendererStart, VertexTextsMustLeaveRoomForTheTerminator) {
    ASSERT_TRUE(initRenderer());
    int32_t counter = 8;
    const uint32_t tokens[] = {0x20000000u, 0x40350000u, 0xFFFFFFFFu};
    const std::string body = "// " + std::string(kVertexShaderTextBytes, 'x');
    struct Case {
        int32_t bytes;
        bool accepted;
    } cases[] = {{kVertexShaderTextBytes - 1, true}, {kVertexShaderTextBytes, false}};
    for (const Case& c : cases) {
        install->writeInstallText("long.xvu", body.substr(0, size_t(c.bytes)));
        void* shader = nullptr;
        int32_t index = -1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadVertexShaderFile(tokens, "d:\\long.xvu", &shader, &index, &counter), c.accepted)
            << c.bytes;
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.accepted) {
            EXPECT_NE(err.find("d:\\long.xvu"), std::string::npos) << err;
        }
        EXPECT_EQ(index, c.accepted ? 8 : -1);
    }
    EXPECT_EQ(counter, 9);
}

// A rectangle drawn through the flat shader and the untextured pixel shader on the started
// renderer: alpha 0x40 (half of opaque 0x80) darkens the cleared grey by half, inside its
// virtual-screen rectangle only.
TEST_F(RendererStart, ARectangleDrawsThroughTheGameShadersAtItsVirtualScreenPlace) {
    ASSERT_TRUE(initRenderer());
    clearTarget(0, nullptr, 0xF0, 0xFF808080u, 1.0f);
    drawRect2D(200, 100, 400, 300, 0x40000000u, 0);
    FramePixels f;
    f.points = {{300, 200}, {130, 200}, {300, 400}}; // inside, left, below
    readBack(f);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(f.rgba[0][c], 0x40, 2) << c;
    for (int i = 1; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(f.rgba[i][c], 0x80, 1) << i << "," << c;
}

// A quad in the world drawn with normal.xvu (normalShader) and the untextured pixel text, with
// the camera's viewProjection in registers 97-100 as the world-unit drawers load it. Every
// point lands at (X / W, Y / W) + c0.xy of the back buffer, computed here from the matrix and
// the screen constant; a point higher in the world is higher on screen.
TEST_F(RendererStart, AWorldQuadThroughViewProjectionLandsWhereTheMatrixPutsIt) {
    ASSERT_TRUE(initRenderer());
    setCamera(Vec3{10, -400, 0}, Angle16(800), Angle16(-600), nullptr);
    setVertexShaderConstants(97, &viewProjection, 4);

    const int32_t width = virtualScreenWidth();
    const float c0x = float(width / 2), c0y = 240.0f; // the screen constant of the start-up
    struct Pixel {
        float x, y;
    };
    auto project = [&](float x, float y, float z) {
        const float(*m)[4] = viewProjection.m;
        float r[4];
        for (int j = 0; j < 4; ++j) r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
        return Pixel{r[0] / r[3] + c0x, r[1] / r[3] + c0y};
    };
    // The quad: x -60..60, z 20..80 in the plane y = 0, in front of the eye.
    const float xs[4] = {-60, 60, 60, -60}, zs[4] = {20, 20, 80, 80};
    EXPECT_LT(project(0, 0, 80).y, project(0, 0, 20).y - 50) << "higher z higher on screen";

    clearTarget(0, nullptr, 0xF0, 0xFF808080u, 1.0f);
    writePixelShader(pixelShaderRecord(notexturePixelShader));
    writeVertexShader(normalShader);
    writeStageTexture(0, nullptr);
    writeBegin(kPrimQuads);
    writeVertexData(2, 1, 1, 1, 1);
    for (int i = 0; i < 4; ++i) writeVertexData(0, xs[i], 0, zs[i], 1);
    writeEnd();

    // Points of the quad's plane, inside and well outside it (two window pixels or more from
    // its edges on the 64 x 64 test window), and an inside point mirrored about the centre row.
    struct Probe {
        Pixel at;
        bool lit;
    };
    std::vector<Probe> probes = {
        {project(0, 0, 50), true},   {project(-40, 0, 32), true},  {project(40, 0, 32), true},
        {project(-40, 0, 68), true}, {project(40, 0, 68), true},   {project(-110, 0, 50), false},
        {project(110, 0, 50), false}, {project(0, 0, 130), false}, {project(0, 0, -30), false},
    };
    const Pixel high = project(0, 0, 70);
    probes.push_back({Pixel{high.x, 2 * c0y - high.y}, false});

    // The back buffer's pixel x is the virtual screen's x + (width - 640) / 2.
    FramePixels f;
    for (const Probe& p : probes)
        f.points.push_back({int32_t(std::lround(p.at.x - float(width - 640) / 2)),
                            int32_t(std::lround(p.at.y))});
    readBack(f);
    for (size_t i = 0; i < probes.size(); ++i) {
        const auto& rgba = f.rgba[i];
        SCOPED_TRACE(testing::Message() << "probe " << i << " at " << probes[i].at.x << ","
                                        << probes[i].at.y);
        ASSERT_GE(probes[i].at.x, 0);
        ASSERT_LT(probes[i].at.x, float(width));
        ASSERT_GE(probes[i].at.y, 0);
        ASSERT_LT(probes[i].at.y, 480);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rgba[c], probes[i].lit ? 0xFF : 0x80) << c;
    }
}

// A whole frame on a 16:9 window of 854 x 480 (the 640-unit layout area 107 pixels from the
// left edge), through frame begin and end with the game's shaders.
class WideFrame : public RendererStart {
protected:
    WideFrame() {
        windowSize[0] = 854;
        windowSize[1] = 480;
    }
    void SetUp() override {
        RendererStart::SetUp();
        if (HasFatalFailure()) return;
        saved = {levelBackgroundLow, levelBackgroundHigh, levelFlags, cameraEye, brightness,
                 screenFade, blackFrames};
        loadedLumps = LoadedLumpTable{};
        resetDiscReader();
    }
    void TearDown() override {
        for (auto& image : images) releaseTexture(image.data());
        unloadAllLumps(); // and the entry references cached from them look again
        loadedLumps = LoadedLumpTable{};
        resetDiscReader();
        levelBackgroundLow = saved.low;
        levelBackgroundHigh = saved.high;
        levelFlags = saved.flags;
        cameraEye = saved.eye;
        brightness = saved.brightness;
        screenFade = saved.fade;
        blackFrames = saved.black;
        RendererStart::TearDown();
    }
    // A ".tex" image fixed up into a device texture, kept (and released) by the test.
    const uint8_t* image(const testsupport::TexDesc& desc) {
        images.push_back(testsupport::buildTexImage(desc));
        std::vector<uint8_t>& b = images.back();
        fixUpTexture(b.data(), int32_t(b.size()));
        return b.data();
    }

    struct Saved {
        int32_t low, high;
        uint32_t flags;
        Vec3 eye;
        float brightness;
        int32_t fade, black;
    } saved{};
    std::list<std::vector<uint8_t>> images; // stable addresses
};

// 32-bit texels that differ in every column and row, so a texel read at a neighbour's pixel
// (or a filtered mix) shows.
testsupport::TexDesc gradient(int16_t w, int16_t h, int base) {
    testsupport::TexDesc s;
    s.width = w;
    s.height = h;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            s.rgba.insert(s.rgba.end(), {uint8_t(base + 9 * i), uint8_t(30 + 17 * j), 90, 255});
    return s;
}
std::array<uint8_t, 3> texel(const testsupport::TexDesc& s, int i, int j) {
    const uint8_t* t = &s.rgba[size_t(j * s.width + i) * 4];
    return {t[0], t[1], t[2]};
}

TEST_F(WideFrame, SpritesRectangleAndWindowFrameLandAtTheirCentredPixels) {
    ASSERT_TRUE(initRenderer());
    ASSERT_EQ(virtualScreenWidth(), 854);
    initTextureCache();
    // Background grey: a quarter of the way from the eye height -600 to 0 is three quarters
    // of the way from the low grey to the high one.
    levelBackgroundLow = 40;
    levelBackgroundHigh = 200;
    levelFlags = 0;
    cameraEye = Vec3{0, 0, -150};
    const uint8_t grey = 160;
    // Exponent (1 - 0.8 b) x 2.4 of one: the ramp is the identity.
    brightness = (1.0f - 1.0f / 2.4f) / 0.8f;
    screenFade = 128;
    blackFrames = 0;

    const testsupport::TexDesc wide = gradient(24, 12, 20);
    const testsupport::TexDesc small = gradient(16, 8, 40);
    testsupport::TexDesc paletted;
    paletted.width = paletted.height = 16;
    paletted.flags = testsupport::kTexHasTexture;
    paletted.palette.assign(1024, 0);
    const uint8_t boosted[4] = {200, 100, 50, 255}, plain[4] = {128, 128, 128, 255};
    std::memcpy(&paletted.palette[5 * 4], boosted, 4);
    std::memcpy(&paletted.palette[6 * 4], plain, 4);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) paletted.indexes.push_back(i < 8 ? 5 : 6);

    // The window frame's nine tiles come from "inventry.lmp" through the lump fix-up.
    struct Tile {
        const char* name;
        int16_t w, h;
        uint32_t rgba;
    } const tiles[] = {
        {"tiletopleft.tex", 32, 32, 0xFF0000FAu},  {"tiletopright.tex", 32, 32, 0xFF00FA00u},
        {"tilebotleft.tex", 32, 32, 0xFFFA0000u},  {"tilebotright.tex", 32, 32, 0xFF00FAFAu},
        {"tiletop.tex", 32, 32, 0xFFFA00FAu},      {"tilebot.tex", 32, 32, 0xFFFAFA00u},
        {"tileleft.tex", 32, 32, 0xFF0A285Au},     {"tileright.tex", 32, 32, 0xFF285A0Au},
        {"tilecenter.tex", 320, 224, 0xFFC83C3Cu},
    };
    testsupport::LumpBuilder lump;
    for (const Tile& t : tiles) lump.add(t.name, testsupport::solidTexImage(t.w, t.h, t.rgba));
    install->writeInstall("res/inventry.lmp", lump.build());
    auto rgbOf = [](uint32_t v) {
        return std::array<uint8_t, 3>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    };

    testsupport::AssertRecorder asserts; // no command of the frame is refused
    beginFrame();
    // Colour 0x80 is full intensity: the texels as they are.
    queueSprite(image(wide), -100, 20, 4, 0, 0x80808080u);
    queueSprite(image(paletted), 100, 20, 4, 0, 0x80808080u);
    // Mirrored both ways, clipped to its left half.
    queueSpriteClipped(image(small), 200, 20, 4, 0, 0x80808080u, 200, 0, 208, 479, 1, 1);
    queueFilledRect(300, 20, 400, 80, 4, 0x40000000u);
    // Frame at (100, 200), 200 x 150: corners 32 x 32 from (x - 3, y - 3) and
    // (x + width - 29, y + height - 29), the centre clipped to the frame.
    ASSERT_NE(queueWindowFrame(100, 200, 200, 150, 5, 0x80808080u, nullptr, 0, 0), nullptr);
    endFrame(0x08 | 0x10);

    struct Expect {
        int32_t x, y;
        std::array<uint8_t, 3> rgb;
        int tolerance;
        const char* what;
    };
    const std::array<uint8_t, 3> background{grey, grey, grey};
    const std::array<uint8_t, 3> halfBlack{grey / 2, grey / 2, grey / 2};
    const Expect expects[] = {
        {-105, 470, background, 0, "left margin"},
        {600, 400, background, 0, "layout area"},
        {-100 + 0, 20 + 0, texel(wide, 0, 0), 1, "32-bit left of the layout area"},
        {-100 + 5, 20 + 3, texel(wide, 5, 3), 1, "32-bit"},
        {-100 + 23, 20 + 11, texel(wide, 23, 11), 1, "32-bit last texel"},
        {-100 + 24, 20 + 5, background, 0, "right of the 32-bit sprite"},
        {100 + 3, 20 + 5, {225, 95, 30}, 1, "boosted palette entry"},
        {100 + 12, 20 + 5, {128, 128, 128}, 1, "grey palette entry"},
        {200 + 2, 20 + 1, texel(small, 13, 6), 1, "mirrored"},
        {200 + 6, 20 + 7, texel(small, 9, 0), 1, "mirrored"},
        {200 + 12, 20 + 4, background, 0, "clipped away"},
        {350, 50, halfBlack, 2, "rectangle"},
        {350, 90, background, 0, "below the rectangle"},
        {98, 198, rgbOf(tiles[0].rgba), 1, "top left corner"},
        {301, 198, rgbOf(tiles[1].rgba), 1, "top right corner"},
        {98, 352, rgbOf(tiles[2].rgba), 1, "bottom left corner"},
        {301, 352, rgbOf(tiles[3].rgba), 1, "bottom right corner"},
        {140, 198, rgbOf(tiles[4].rgba), 1, "top edge"},
        {140, 352, rgbOf(tiles[5].rgba), 1, "bottom edge"},
        {98, 240, rgbOf(tiles[6].rgba), 1, "left edge"},
        {301, 240, rgbOf(tiles[7].rgba), 1, "right edge"},
        {200, 275, rgbOf(tiles[8].rgba), 1, "centre"},
        {350, 300, background, 0, "centre clipped to the frame"},
    };
    FramePixels f;
    for (const Expect& e : expects) f.points.push_back({e.x, e.y});
    readBack(f);
    for (size_t i = 0; i < std::size(expects); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(f.rgba[i][size_t(c)], expects[i].rgb[size_t(c)], expects[i].tolerance)
                << expects[i].what << " at " << expects[i].x << "," << expects[i].y << " channel "
                << c;

    for (const std::string& e : asserts.expressions()) ADD_FAILURE() << e;

    // The frame end's ramp, as the device holds it: the identity.
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(gDevice->gammaTable[i][0] * 255.0f, float(i), 0.01f) << i;
}

// Sprites count a colour byte of 0x80 as full: the flat shader doubles their colour, and a
// colour the doubling makes over-bright is scaled down by its largest channel, keeping its
// hue, rather than clamped channel by channel. On a white texture the gold counters' orange
// (0xE4, 0x80, 0x40) shows as about (255, 143, 72), not a pale (255, 255, 128); the info
// band's yellow (0x64, 0x64, 0x1E) is within range and shows at twice its bytes. The
// brightness above 1 goes to the texture, each channel clamped: a selected button's grey 200
// still lightens a parchment panel to white.
TEST_F(WideFrame, AnOverBrightSpriteColourKeepsItsHue) {
    ASSERT_TRUE(initRenderer());
    testsupport::TexDesc white;
    white.width = white.height = 16;
    white.rgba.assign(16 * 16 * 4, 0xFF);
    const uint8_t* sprite = image(white);
    white.flags |= testsupport::kTexBlended;
    const uint8_t* blended = image(white);
    testsupport::TexDesc parchment = white;
    parchment.flags = testsupport::kTexHasTexture | testsupport::kTex32Bit;
    for (size_t i = 0; i < parchment.rgba.size(); i += 4) {
        parchment.rgba[i] = 0xF0;
        parchment.rgba[i + 1] = 0xE0;
        parchment.rgba[i + 2] = 0xB0;
    }
    const uint8_t* panel = image(parchment);
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    drawTexture2D(sprite, 100, 100, 0x804080E4u, 1);
    drawTexture2D(sprite, 140, 100, 0x801E6464u, 1);
    // Alpha is clamped alone: an alpha of 0xFF (doubled to 2) scales no colour down.
    drawTexture2D(blended, 180, 100, 0xFF404040u, 1);
    drawTexture2D(panel, 220, 100, 0x80C8C8C8u, 1);
    FramePixels f;
    f.points = {{108, 108}, {148, 108}, {188, 108}, {228, 108}};
    readBack(f);
    const std::array<int, 3> expected[] = {
        {255, 143, 72},  // (1.788, 1.004, 0.502) / 1.788
        {200, 200, 60},  // (0.784, 0.784, 0.235): not over-bright
        {128, 128, 128}, // (0.502, 0.502, 0.502) opaque over black
        {255, 255, 255}, // (0xF0, 0xE0, 0xB0) x 1.569, each channel clamped
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(f.rgba[i][size_t(c)], expected[i][size_t(c)], 2)
                << "sprite " << i << " channel " << c << " of " << int(f.rgba[i][0]) << ", "
                << int(f.rgba[i][1]) << ", " << int(f.rgba[i][2]);
}

} // namespace
