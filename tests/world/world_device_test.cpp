// The world block's device work: mesh buffers at fix-up and list images at set-up, read from
// the device's command log and handle table, and one list image drawn on real OpenGL.
#include "play/play_state.h"
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/immediate_mode.h"
#include "gfx/index_buffer.h"
#include "gfx/device.h"
#include "gfx/render_states.h"
#include "gfx/render_target.h"
#include "gfx/shader/create_shader.h"
#include "gfx/state_cache.h"
#include "gfx/texture.h"
#include "gfx/vertex_buffer.h"
#include "world/world_block.h"
#include "world/world_lists.h"
#include "port/pointer_handle_map.h"
#include "render/texture_cache.h"
#include "render/world_device.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"
#include "tests/support/draw_shaders.h"
#include "tests/support/level_texture_builder.h"
#include "tests/support/registry.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/temp_install.h"
#include "tests/support/world_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

std::map<uint32_t, int> opcodeCounts(const std::vector<DecodedCommand>& commands) {
    std::map<uint32_t, int> counts;
    for (const DecodedCommand& c : commands) ++counts[c.opcode];
    return counts;
}

template <typename T> T* resolved(const uint8_t* field) {
    return static_cast<T*>(resolveHandle(world::u32(field)));
}

TEST(WorldDevice, SharedMeshGetsOneBufferPairAndTheReleaseGivesEveryHandleBack) {
    installWorldDeviceHooks(); // as initRenderer does
    TestDevice d(false);
    const int32_t freeBefore = d->handles.count;
    const size_t mapBefore = pointerHandleMap().size();
    BuiltWorld w = sampleWorldBuilder().build();
    std::vector<uint8_t> b = w.bytes;
    const WorldLayout& L = w.layout;
    uint32_t* from = d.ring().writePos.load();
    fixUpWorld(b.data(), int32_t(b.size()));
    ASSERT_TRUE(worldFixedUp(b.data()));

    // Two meshes (one shared by objects 0 to 2): one create and upload of each kind per mesh.
    const std::vector<DecodedCommand> log = decodeCommands(d.ring(), from, d.ring().writePos.load());
    std::map<uint32_t, int> counts = opcodeCounts(log);
    EXPECT_EQ(counts[CmdCreateVertexBuffer], 2);
    EXPECT_EQ(counts[CmdUploadVertexBuffer], 2);
    EXPECT_EQ(counts[CmdCreateIndexBuffer], 2);
    EXPECT_EQ(counts[CmdRefillIndexBuffer], 2);
    EXPECT_EQ(log.size(), 8u);
    EXPECT_EQ(d->handles.count, freeBefore - 4);

    const uint8_t* mesh = b.data() + L.meshes[0];
    EXPECT_EQ(world::i32(mesh + WorldMeshRecord::Marker), -1);
    auto* vertices = resolved<VertexBufferHeader>(mesh + WorldMeshRecord::Vertices);
    auto* indices = resolved<IndexBufferHeader>(mesh + WorldMeshRecord::Indices);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    const int32_t vertexBytes = world::i32(w.bytes.data() + L.vertexData[0]);
    EXPECT_EQ(vertices->length, uint32_t(vertexBytes));
    EXPECT_EQ(std::memcmp(vertexData(vertices), w.bytes.data() + L.vertexData[0] + 4, size_t(vertexBytes)), 0);
    EXPECT_EQ(indices->resource.word, 0x10001u);
    EXPECT_EQ(indices->reserved[1], 101u); // 16-bit indices
    EXPECT_EQ(indices->byteSize, 8u);
    const uint16_t want[4] = {0, 1, 2, 3};
    EXPECT_EQ(std::memcmp(indices + 1, want, sizeof want), 0);

    // Command 41 carries the index buffer's device object and byte count.
    for (const DecodedCommand& c : log) {
        if (c.opcode != CmdRefillIndexBuffer) continue;
        CommandDecoder p = c.payload();
        EXPECT_NE(p.ptr<IndexBufferObject>(), nullptr);
        const uint32_t size = p.word();
        EXPECT_TRUE(size == 8u || size == 12u) << size;
    }

    releaseWorld(b.data());
    EXPECT_EQ(world::i32(mesh + WorldMeshRecord::Marker), 1);
    EXPECT_EQ(world::i32(b.data() + L.meshes[1] + WorldMeshRecord::Marker), 7);
    EXPECT_EQ(world::u32(mesh + WorldMeshRecord::Vertices), 0u);
    EXPECT_EQ(world::u32(mesh + WorldMeshRecord::Indices), 0u);
    EXPECT_EQ(d->handles.count, freeBefore);
    EXPECT_EQ(pointerHandleMap().size(), mapBefore);
    d.run(); // the cancelled creates are skipped; the deletes and frees run
}

class WorldListDevice : public ::testing::Test {
protected:
    void SetUp() override {
        installWorldDeviceHooks(); // as initRenderer does
        std::strcpy(currentLevelName, "devlevel");
    }
    void TearDown() override {
        if (!bytes.empty()) releaseWorld(bytes.data());
        currentLevelName[0] = '\0';
    }
    // The world with one list slot (number 5) over a file holding `images`.
    void setUp(const std::vector<StreamedImage>& images) {
        LevelTextureBuilder file;
        const int32_t at = file.addList(images);
        setUpFile(file.build(), at);
    }
    void setUpFile(const std::vector<uint8_t>& file, int32_t at) {
        install.writeInstall("res/devlevel.tex", file);
        WorldBuilder builder;
        builder.textureLists(5, {{at, 1}});
        bytes = builder.build().bytes;
        fixUpWorld(bytes.data(), int32_t(bytes.size()));
        ASSERT_TRUE(setUpWorld(bytes.data()));
        list = worldTextureList(bytes.data(), 5);
        ASSERT_NE(list, nullptr);
    }
    uint8_t* record(int k) { return list + 4 + 56 * k; }

    TempInstall install;
    std::vector<uint8_t> bytes;
    uint8_t* list = nullptr;
};

TEST_F(WorldListDevice, EachImageGetsABoostedPaletteAndAPowerOfTwoTexture) {
    TestDevice d(false);
    const int32_t freeBefore = d->handles.count;
    const StreamedImage image = patternImage(100, 30, 3);
    setUp({image});

    auto* palette = resolved<ResourceHeader>(record(0) + TextureList::PaletteHandle);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->word, 0x30001u);
    ASSERT_NE(resourceHandle(palette), 0u);
    EXPECT_EQ(deviceObjectOf(d.get(), resourceHandle(palette)), paletteEntries(palette));
    for (int i : {0, 1, 77, 255})
        EXPECT_EQ(paletteEntries(palette)[i], convertPaletteEntry(image.palette.data() + 4 * i, false)) << i;

    auto* texture = resolved<TextureHeader>(record(0) + TextureList::TextureHandle);
    ASSERT_NE(texture, nullptr);
    uint32_t width = 0, height = 0;
    textureSize(texture, width, height);
    EXPECT_EQ(width, 128u);
    EXPECT_EQ(height, 32u);
    EXPECT_EQ((texture->format >> 8) & 0xFF, 139u);
    LockedRect rect{};
    lockTexture(texture, 0, &rect);
    EXPECT_EQ(rect.pitch, 128u); // the staging buffer's 4096 bytes in one piece
    const auto* pixels = static_cast<const uint8_t*>(rect.bits);
    for (int y : {0, 17, 29})
        for (int x : {0, 50, 99})
            EXPECT_EQ(pixels[y * 128 + x], image.texels[size_t(y * 100 + x)]) << x << "," << y;
    EXPECT_EQ(pixels[31 * 128 + 127], 0); // the padding stays cleared
    --texture->lockCount;

    releaseWorld(bytes.data());
    bytes.clear();
    d.run(); // the texture's handle comes back behind its queued commands
    EXPECT_EQ(d->handles.count, freeBefore);
}

// A list's memory keeps no registration past its release, whatever the images' release erased:
// a word registered on a record, which no image release reads, goes with the list.
TEST_F(WorldListDevice, AReleasedListTakesEveryRegistrationOnItsWordsWithIt) {
    TestDevice d(false);
    setUp({patternImage(16, 16)});
    static const int marker = 0;
    const PointerHandle handle = registerField(record(0) + 24, &marker, HandleKind::ScriptImage);
    ASSERT_EQ(pointerHandleMap().registrations(handle), 1u);
    releaseWorld(bytes.data());
    bytes.clear();
    d.run();
    EXPECT_EQ(pointerHandleMap().registrations(handle), 0u);
}

TEST_F(WorldListDevice, NoFreeDeviceHandleLeavesTheImageUntextured) {
    TestDevice d(false);
    const int32_t saved = d->handles.count;
    d->handles.count = 0; // every handle taken
    setUp({patternImage(16, 16), patternImage(8, 8)});
    d->handles.count = saved;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(world::u32(record(k) + TextureList::PaletteHandle), 0u) << k;
        EXPECT_EQ(world::u32(record(k) + TextureList::TextureHandle), 0u) << k;
    }
    releaseWorld(bytes.data());
    bytes.clear();
    EXPECT_EQ(d->handles.count, saved);
}

// Records that claim the largest image but name no stream header inside the file stay
// untextured (and take no staging memory); the image after them still decodes whole.
TEST_F(WorldListDevice, LargeImagesWithoutAStreamStayUntexturedAndTheNextOneDecodes) {
    TestDevice d(false);
    const StreamedImage image = patternImage(40, 20, 7);
    LevelTextureBuilder builder;
    const int32_t at = builder.addList({patternImage(8, 8), patternImage(8, 8), image});
    std::vector<uint8_t> file = builder.build();
    const int32_t streamOffsets[2] = {0x7FFFFFF0, 0x100000}; // past the file, either way
    for (int k = 0; k < 2; ++k) {
        uint8_t* r = file.data() + LevelTextureBuilder::recordOffset(at, k);
        world::put16(r, 4096);
        world::put16(r + 2, 4096);
        world::put32(r + 8, streamOffsets[k]);
    }
    setUpFile(file, at);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(world::u32(record(k) + TextureList::PaletteHandle), 0u) << k;
        EXPECT_EQ(world::u32(record(k) + TextureList::TextureHandle), 0u) << k;
    }
    auto* texture = resolved<TextureHeader>(record(2) + TextureList::TextureHandle);
    ASSERT_NE(texture, nullptr);
    uint32_t width = 0, height = 0;
    textureSize(texture, width, height);
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 32u);
    LockedRect rect{};
    lockTexture(texture, 0, &rect);
    const auto* pixels = static_cast<const uint8_t*>(rect.bits);
    for (int y : {0, 11, 19})
        for (int x : {0, 23, 39})
            EXPECT_EQ(pixels[y * 64 + x], image.texels[size_t(y * 40 + x)]) << x << "," << y;
    EXPECT_EQ(pixels[31 * 64 + 63], 0);
    --texture->lockCount;
    releaseWorld(bytes.data());
    bytes.clear();
    d.run();
}

// The list image as a screen quad on stage 0 with its palette, through dialect shaders that
// only sample stage 0: each pixel reads back as its texel's boosted palette colour.
TEST_F(WorldListDevice, AListImageDrawsAsItsTexelsThroughTheBoostedPalette) {
    for (auto& [path, text] : dataIncludeFiles()) install.writeInstallText(path, text);
    TestDevice d(true);
    setupShaderState(d.get());
    const StreamedImage image = patternImage(24, 12, 11); // a 32 x 16 texture
    setUp({image});
    auto* palette = resolved<ResourceHeader>(record(0) + TextureList::PaletteHandle);
    auto* texture = resolved<TextureHeader>(record(0) + TextureList::TextureHandle);
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(texture, nullptr);

    constexpr int kWidth = 32, kHeight = 16;
    TextureHeader* target = createTexture(kWidth, kHeight, 0, 1, kUsageColourTarget, 6);
    setRenderTarget(&deviceTextureOf(target)->surfaceHeader, nullptr);
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    d.run();
    auto shaders = std::make_unique<DrawShaders>(dialectShader("position_uv_vs"), dialectShader("texture_ps"));
    shaders->use(nullptr);

    setTexture(0, texture);
    setPalette(0, palette);
    setTextureStageState(0, 3, 1); // point sampling
    setTextureStageState(0, 4, 1);
    beginPrimitive(8);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
        setVertexData4f(1, (c[0] + 1) / 2, (c[1] + 1) / 2, 0, 1);
        setVertexData4f(-1, c[0], c[1], 0, 1);
    }
    endPrimitive();
    d.run();

    std::vector<uint8_t> rgba(size_t(kWidth * kHeight * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Texels outside the image are index 0.
            const uint8_t index = x < image.width && y < image.height ? image.texels[size_t(y * image.width + x)] : 0;
            const uint32_t argb = convertPaletteEntry(image.palette.data() + 4 * index, false);
            const uint8_t* p = &rgba[size_t((y * kWidth + x) * 4)];
            const uint8_t want[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
            if (std::memcmp(p, want, 4) != 0 && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " index " << int(index);
        }
    }
    EXPECT_EQ(wrong, 0);

    setTexture(0, nullptr);
    setPalette(0, nullptr);
    useProgramCached(d->cache, 0);
    releaseResource(&target->resource);
    releaseWorld(bytes.data());
    bytes.clear();
    d.run();
    releaseShaderState(d.get());
    shaders.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The level texture fuzz target's seeds, loaded the way the target loads them (a world whose
// four list slots take their offsets from the file's first 16 bytes) with the hooks the
// renderer installs: every image of the whole files is decoded into a texture, so fuzzing
// from them reaches the stream decoding.
TEST(WorldDevice, TheLevelTextureFuzzSeedsReachTheStreamDecoding) {
    struct SeedMap : SeedSink {
        void add(const std::string& name, const std::vector<uint8_t>& b) override { seeds[name] = b; }
        std::map<std::string, std::vector<uint8_t>> seeds;
    } sink;
    for (const SeedWriter& w : seedWriters())
        if (std::string(w.target) == "level_texture") w.write(sink);
    // Lists 1 and 3 are the same two images, list 2 one more.
    const std::map<std::string, int> texturedImages = {
        {"two_lists", 5}, {"one_small", 1}, {"empty_lead_in", 0}, {"large_images_without_streams", 0}};
    ASSERT_EQ(sink.seeds.size(), texturedImages.size());
    installWorldDeviceHooks(); // as initRenderer does
    TestDevice d(false);
    for (const auto& [name, file] : sink.seeds) {
        ASSERT_TRUE(texturedImages.count(name)) << name;
        std::vector<WorldListSlot> slots;
        for (int k = 0; k < 4; ++k) slots.push_back({world::i32(file.data() + 4 * k), 1});
        WorldBuilder builder;
        builder.textureLists(1, slots);
        std::vector<uint8_t> block = builder.build().bytes;
        fixUpWorld(block.data(), int32_t(block.size()));
        ASSERT_TRUE(worldFixedUp(block.data())) << name;
        loadWorldTextureListsFrom(block.data(), file.data(), int64_t(file.size()));
        int textured = 0;
        for (int32_t n = 1; n <= 4; ++n) {
            const uint8_t* list = worldTextureList(block.data(), n);
            for (int32_t k = 0; list && k < world::i32(list); ++k)
                textured += world::u32(list + 4 + 56 * k + TextureList::TextureHandle) != 0;
        }
        EXPECT_EQ(textured, texturedImages.at(name)) << name;
        releaseWorld(block.data());
        d.run();
    }
}

} // namespace
