// World drawing read from the command log: the tree walk's order and culling, the deferred
// pass, lights by flags, texture lists and the upload hold, streamed images, deep trees.
#include "render/view.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "port/pointer_handle_map.h"
#include "gfx/command_opcode.h"
#include "play/play_state.h"
#include "render/light_grid.h"
#include "render/scene_light.h"
#include "render/tex_image.h"
#include "render/texture_hold.h"
#include "render/view_frustum.h"
#include "render/world_draw.h"
#include "tests/render/drawn_model.h"
#include "render/vif_model.h"
#include "render/world_device.h"
#include "tests/support/anm_cue_builder.h"
#include "tests/support/current_world.h"
#include "tests/support/level_texture_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/vif_builder.h"
#include "world/world_anim_slots.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"
#include "world/world_lists.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

using namespace testsupport;

namespace {

// Fixture that reads world drawing from a command log. Each test starts with the device hooks
// installed, an empty deferred list, no upload hold, a resident frame and all six view planes
// passing everything.
class WorldDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        installWorldDeviceHooks(); // as initRenderer does
        deferredWorldList = {};
        textureUploadHold = 0;
        frameResident = 1;
        // A plane (a, b, c, d) passes a point when a·x + b·y + c·z + d ≥ 0, so (0, 0, 0, 1) gives
        // 1 for every point and culls nothing.
        everythingVisible();
        log = std::make_unique<rendertest::ModelDrawLog>();
    }
    void TearDown() override {
        deferredWorldList = {};
        // The world's buffers go back while the device lives; the draws are dropped unrun.
        log->clear();
        world.unload();
        log->device.run();
        log.reset();
        // Puts back any view planes a test changed.
        resetViewFrustum();
    }
    static void everythingVisible() {
        for (int i = 0; i < 6; ++i) setViewPlane(i, 0, 0, 0, 1);
    }
    // A mesh of `indices` indices (objects are told apart by their index counts).
    int mesh(int indices) {
        WorldMeshDesc m;
        // The vertex count equals the index count and the indices run 0..n-1, so each index names
        // its own vertex.
        m.vertexCount = indices;
        m.indices.clear();
        for (int i = 0; i < indices; ++i) m.indices.push_back(uint16_t(i));
        return builder.addMesh(m);
    }
    // Places a 16-wide box starting at x, with the position stored in quarter units (x × 4).
    int object(int meshIndex, float x, uint16_t flags = 0) {
        WorldObjectDesc o;
        o.mesh = meshIndex;
        o.boxMin[0] = x, o.boxMax[0] = x + 16;
        o.position[0] = int16_t(x * 4);
        o.flags = flags;
        return builder.addObject(o);
    }
    bool load() {
        if (!world.load(builder)) return false;
        // The log is cleared after loading, so the commands of the load are not counted as draws.
        log->clear();
        return true;
    }
    // Index counts of the strips drawn since the last clear.
    std::vector<uint32_t> drawn() const {
        std::vector<uint32_t> out;
        // Only the index count is kept; the offset is ignored.
        for (auto [count, offset] : log->strips()) out.push_back(count);
        return out;
    }
    uint8_t* objectRecord(int i) { return world::objectAt(currentWorld, i); }

    WorldBuilder builder;
    CurrentWorld world;
    std::unique_ptr<rendertest::ModelDrawLog> log;
};

TEST_F(WorldDrawTest, NothingWithoutAWorld) {
    renderWorldTree();
    flushDeferredWorldObjects();
    // Without a world, neither the walk nor the flush records any command.
    EXPECT_TRUE(log->commands().empty());
}

TEST_F(WorldDrawTest, BothChildrenPassingDrawTheHighChildFirst) {
    // Leaves hold two objects: two low ones and two high ones make one split.
    const int low = mesh(4), high = mesh(6);
    object(low, -500);
    object(low, -480);
    object(high, 500);
    object(high, 520);
    ASSERT_TRUE(load());
    renderWorldTree();
    // Both children pass, so the high child's two 6-index objects come before the low child's two
    // 4-index ones.
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{6, 6, 4, 4}));
    // A plane that only the low object's side passes: the high child is not entered.
    log->clear();
    setViewPlane(kPlaneLeft, -1, 0, 0, 0); // x <= 0
    renderWorldTree();
    // The low objects sit at x -500 and -480 and pass the plane; the high ones at 500 and above
    // fail it.
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{4, 4}));
}

TEST_F(WorldDrawTest, TranslucentObjectsWaitForTheDeferredPassAndTheHundredTwentyNinthIsLost) {
    const int m = mesh(4);
    // Flag 0x200 makes an object translucent. 129 of them are made, one more than the deferred
    // list holds.
    for (int i = 0; i < 129; ++i) object(m, float(i), 0x200);
    object(mesh(6), 0);
    ASSERT_TRUE(load());
    renderWorldTree();
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{6})) << "only the opaque object now";
    // The list fills to its capacity, and the object that does not fit is dropped rather than
    // drawn now.
    EXPECT_EQ(deferredWorldList.count, kDeferredWorldCapacity);
    log->clear();
    flushDeferredWorldObjects();
    EXPECT_EQ(drawn().size(), size_t(kDeferredWorldCapacity)) << "drawn once each, the 129th not";
    EXPECT_EQ(deferredWorldList.count, 0);
    EXPECT_EQ(deferredWorldList.deferredPassRunning, 0);
    // Translucent: blended with the inverse source alpha as source factor, no depth writes.
    const auto states = log->renderStates();
    auto has = [&](uint32_t s, uint32_t v) {
        for (auto [a, b] : states)
            if (a == s && b == v) return true;
        return false;
    };
    EXPECT_TRUE(has(kRsBlendSrc, 0x303));
    EXPECT_TRUE(has(kRsBlendDst, 0x302));
    EXPECT_TRUE(has(kRsDepthWrite, 0));
    // The deferred pass ends by turning depth writes back on.
    EXPECT_EQ(states.back(), (std::pair<uint32_t, uint32_t>{kRsDepthWrite, 1}));
}

TEST_F(WorldDrawTest, AnUnlitObjectIsDrawnOnceWithoutLightsThenWithThem) {
    // Flag 0x100 asks for one draw without lights; the walk then clears the flag.
    object(mesh(4), 0, 0x100);
    ASSERT_TRUE(load());
    PointLight l{};
    setPointLight(&l, 100, 100, 100, 0, 300);
    l.worldParam = 1;
    l.position = Vec3{8, 8, 8};
    placeLightInGrid(&l);
    renderWorldTree();
    // Register 111 holds {0, 0, 0, 0.5} on the unlit draw.
    EXPECT_EQ(log->registersAt(0).at(111), (rendertest::Register{0, 0, 0, 0.5f}));
    EXPECT_EQ(world::u16(objectRecord(0) + WorldObjectRecord::Flags) & 0x100, 0) << "cleared";
    log->clear();
    renderWorldTree();
    // Now with the gathered light: its colour (100 / 255) in one of the light registers.
    const auto regs = log->registersAt(0);
    bool lit = false;
    // Registers 1..20 are searched for the light's colour, 100/255 ≈ 0.392, with a tolerance of
    // 1e-4.
    for (uint32_t r = 1; r <= 20; ++r)
        if (regs.count(r))
            for (float v : regs.at(r)) lit = lit || std::fabs(v - 100.0f / 255.0f) < 1e-4f;
    EXPECT_TRUE(lit);
    removeLight(&l);
}

TEST_F(WorldDrawTest, TheUploadHoldHidesOnlyListTexturedMeshes) {
    const int m = mesh(4);
    WorldObjectDesc listed;
    listed.mesh = m;
    listed.listNumber = 1;
    listed.listRecord = 64;
    builder.addObject(listed);
    object(mesh(6), 100);
    builder.textureLists(1, {WorldListSlot{}});
    ASSERT_TRUE(load());
    // While the hold is set, the listed object is skipped and only the 6-index mesh without a list
    // is drawn.
    textureUploadHold = 1;
    renderWorldTree();
    EXPECT_EQ(drawn(), (std::vector<uint32_t>{6}));
    textureUploadHold = 0;
    log->clear();
    renderWorldTree();
    // The list is not loaded: the object is drawn without an image.
    EXPECT_EQ(drawn().size(), 2u);
}

TEST_F(WorldDrawTest, ListImagesAreCheckedAgainstTheLoadedListsCount) {
    // A list of one image record: the second record an object names lies past it.
    const int m = mesh(4);
    // Image records are 56 bytes apart, so 64 names the first record and 120 the second.
    for (int32_t record : {64, 64 + 56}) {
        WorldObjectDesc o;
        o.mesh = m;
        o.listNumber = 1;
        o.listRecord = record;
        builder.addObject(o);
    }
    WorldListSlot slot;
    slot.fileOffset = 8;
    slot.present = 1;
    builder.textureLists(1, {slot});
    ASSERT_TRUE(load());
    std::vector<uint8_t> file(8 + 64 + 56, 0);
    // The count byte at the slot's file offset says one record, so the second record lies past it.
    file[8] = 1; // one record
    loadWorldTextureListsFrom(currentWorld, file.data(), int64_t(file.size()));
    ASSERT_NE(worldTextureList(currentWorld, 1), nullptr);
    renderWorldTree();
    EXPECT_EQ(drawn().size(), 2u) << "both drawn, the second without an image";
}

TEST_F(WorldDrawTest, AListImageUndrawnForExactlyThirtyFramesGivesUpItsCopy) {
    WorldObjectDesc o;
    o.mesh = mesh(4);
    o.listNumber = 1;
    o.listRecord = 64; // the first of two images
    builder.addObject(o);
    LevelTextureBuilder textures;
    WorldListSlot slot;
    // The list holds two images; the object uses only the first, so the second is never drawn.
    slot.fileOffset = textures.addList({patternImage(16, 16), patternImage(8, 8, 3)});
    slot.present = 1;
    builder.textureLists(1, {slot});
    const int32_t savedFrame = frameCounter;
    frameCounter = 1000;
    ASSERT_TRUE(load());
    const std::vector<uint8_t> file = textures.build();
    loadWorldTextureListsFrom(currentWorld, file.data(), int64_t(file.size()));
    uint8_t* list = worldTextureList(currentWorld, 1);
    ASSERT_NE(list, nullptr);
    uint32_t handles[2];
    for (int k = 0; k < 2; ++k) {
        auto* texture = static_cast<ResourceHeader*>(
            resolveHandle(world::u32(list + 4 + 56 * k + TextureList::TextureHandle)));
        ASSERT_NE(texture, nullptr) << k;
        handles[k] = resourceHandle(texture);
    }
    const int32_t* lastUse = worldListLastUse(currentWorld, 1);
    ASSERT_NE(lastUse, nullptr);
    // Loading stamps each image's last use with the frame of the load, 1000.
    EXPECT_EQ(lastUse[1], 1000) << "the frame of the load";
    const uint32_t imageWord = world::u32(list + 4 + TextureList::LastUse);

    frameCounter = 1005;
    renderWorldTree();
    ASSERT_EQ(drawn().size(), 1u);
    // Drawing at 1005 stamps only image 0; image 1 keeps 1000.
    EXPECT_EQ(lastUse[0], 1005);
    EXPECT_EQ(world::u32(list + 4 + TextureList::LastUse), imageWord) << "the record's own word stays";
    // Flag 0x2000 hides the object, so neither image is used after frame 1005.
    world::put16(objectRecord(0) + WorldObjectRecord::Flags, 0x2000); // not drawn any more

    // Frame by frame: the discards asked of the render thread, by texture handle.
    std::vector<std::pair<int32_t, uint64_t>> discards;
    for (int32_t f = 1006; f <= 1070; ++f) {
        frameCounter = f;
        log->clear();
        renderWorldTree();
        // Each discard arrives as a callback command. Its payload holds a flags word, the device
        // routine and the texture handle.
        for (const auto& c : log->commands()) {
            if (c.opcode != CmdCallback) continue;
            CommandDecoder payload = c.payload();
            EXPECT_EQ(payload.word(), 1u) << "flags";
            payload.u64(); // the device's routine
            discards.emplace_back(f, payload.u64());
        }
    }
    // Image 1 goes at 1000 + 30 = 1030 and image 0 at 1005 + 30 = 1035, each exactly once.
    EXPECT_EQ(discards, (std::vector<std::pair<int32_t, uint64_t>>{{1030, handles[1]}, {1035, handles[0]}}));
    for (int k = 0; k < 2; ++k)
        EXPECT_NE(resolveHandle(world::u32(list + 4 + 56 * k + TextureList::TextureHandle)), nullptr)
            << "the texture stays for its next use";
    frameCounter = savedFrame;
}

TEST_F(WorldDrawTest, HiddenObjectsAndObjectsWithoutBuffersAreNotDrawn) {
    // Flag 0x2000 hides the first object.
    object(mesh(4), 0, 0x2000);
    object(mesh(6), 100);
    ASSERT_TRUE(load());
    // The second mesh's index buffer handle erased: not drawn.
    uint8_t* meshRecord = world::follow(objectRecord(1) + WorldObjectRecord::Data);
    const uint32_t kept = world::u32(meshRecord + WorldMeshRecord::Indices);
    world::put32(meshRecord + WorldMeshRecord::Indices, 0);
    renderWorldTree();
    EXPECT_TRUE(drawn().empty());
    // The original handle is put back, so the unload sees the buffer the load made.
    world::put32(meshRecord + WorldMeshRecord::Indices, int32_t(kept));
}

TEST_F(WorldDrawTest, AChainedTreeFortyDeepDrawsEveryVisibleObject) {
    const int m = mesh(4);
    // The objects are 40 apart, so their 16-wide boxes never overlap.
    for (int i = 0; i < 40; ++i) object(m, float(40 * i));
    // chainTree links the nodes into a single chain instead of a balanced tree.
    builder.chainTree();
    ASSERT_TRUE(load());
    renderWorldTree();
    EXPECT_EQ(drawn().size(), 40u);
}

TEST_F(WorldDrawTest, ThePlacementRowsComeFromTheQuarterViewProjection) {
    const int m = mesh(4);
    WorldObjectDesc o;
    o.mesh = m;
    // cos 0 and sin 32767 stand for a quarter turn; the expected rows treat 32767 as 1.
    o.cos = 0, o.sin = 32767; // a quarter turn
    o.position[0] = 40, o.position[1] = 80, o.position[2] = 12;
    builder.addObject(o);
    ASSERT_TRUE(load());
    quarterViewProjection = Matrix44{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    renderWorldTree();
    const auto regs = log->registersAt(0);
    // With c = 0 and s = 1, c V0 + s V1 reduces to V1, and c V1 - s V0 reduces to -V0. The third
    // row is passed through unchanged, and row 96 takes the position as given.
    EXPECT_EQ(regs.at(97), (rendertest::Register{5, 6, 7, 8})) << "c V0 + s V1";
    EXPECT_EQ(regs.at(98), (rendertest::Register{-1, -2, -3, -4})) << "c V1 - s V0";
    EXPECT_EQ(regs.at(99), (rendertest::Register{9, 10, 11, 12}));
    EXPECT_EQ(regs.at(96), (rendertest::Register{40, 80, 12, 0}));
}

TEST_F(WorldDrawTest, ModelObjectsOfOneClipShareASlotAndAnotherClipTakesTheNext) {
    installModelHooks();
    // The lumps stay installed until freeLumpsDownTo at the end of the test.
    auto install = std::make_unique<LumpInstall>(4 << 20, 7300);
    LumpBuilder scenery;
    AnmCueDesc sway;
    sway.length = 30;
    AnmCueDesc roll;
    roll.length = 50;
    scenery.add("tree.vif", skinnedBoxModel().build());
    scenery.add("tree.anm", buildAnmCue(sway));
    scenery.add("rock.vif", skinnedBoxModel().build());
    scenery.add("rock.anm", buildAnmCue(roll));
    scenery.add("bush.vif", skinnedBoxModel().build()); // no clip: drawn unanimated
    install->writeLump("scenery.lmp", scenery);
    for (const char* item : {"tree", "tree", "rock", "bush"}) {
        WorldObjectDesc o;
        o.kind = WorldObjectDesc::Model;
        o.itemName = item;
        builder.addObject(o);
    }
    ASSERT_TRUE(load());
    emptyWorldAnimSlots();
    renderWorldTree();
    int32_t slots[4];
    for (int i = 0; i < 4; ++i) slots[i] = world::i32(objectRecord(i) + WorldObjectRecord::AnimSlot);
    // The first clip drawn takes slot 1, the other slot 2 (the walk decides which is first).
    EXPECT_EQ(slots[0], slots[1]);
    // The two trees share one slot and the rock takes the other, so the two slot numbers add up to
    // 1 + 2 = 3.
    EXPECT_EQ(slots[0] + slots[2], 3);
    // The bush has no clip, so its slot stays 0; it is still drawn, giving four skinned draws.
    EXPECT_EQ(slots[3], 0);
    EXPECT_EQ(log->skinnedDraws(), 4);
    ASSERT_GE(slots[0], 1);
    EXPECT_EQ(worldAnimSlots[slots[0] - 1].channels[0].clip, requireLumpEntry("scenery.lmp", "tree.anm"));
    // The third slot is left empty because only two clips are in use.
    EXPECT_EQ(worldAnimSlots[2].count, 0);
    EXPECT_EQ(sceneLight.lightSet, 0) << "the light set goes back after each model";
    // The slots advance once per frame whoever uses them.
    const float before = worldAnimSlots[0].channels[0].time;
    renderWorldTree();
    EXPECT_NE(worldAnimSlots[0].channels[0].time, before);
    // Cleanup runs in order: the slots are emptied, the log is cleared, the world is unloaded and
    // the lumps are freed. The device is then run so the releases are carried out while it lives.
    emptyWorldAnimSlots();
    log->clear();
    world.unload();
    freeLumpsDownTo(INT32_MAX);
    log->device.run();
}

TEST_F(WorldDrawTest, AMissingStreamedImageIsQueuedAndTheFrameIsNotResident) {
    std::vector<uint8_t> image(64, 0);
    // The image is flagged as streamed but holds no texture.
    image[kTexFlags + 1] = 0x01; // the streamed flag, no texture
    const int own = builder.addImage(image);
    WorldObjectDesc o;
    o.mesh = mesh(4);
    o.image = own;
    builder.addObject(o);
    ASSERT_TRUE(load());
    frameResident = 1;
    renderWorldTree();
    EXPECT_TRUE(drawn().empty());
    // The object is not drawn, and the frame is marked as not resident.
    EXPECT_EQ(frameResident, 0);
}

} // namespace
