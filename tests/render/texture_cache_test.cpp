// Lump images fixed up into device textures and palettes, and streamed images through the
// upload ring and the 512-slot cache, on a device that runs its commands on real OpenGL.
#include "play/play_state.h"
#include "gfx/gl_device.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "port/pointer_handle_map.h"
#include "engine/font/font_format.h"
#include "kot/system/bytes.h"
#include "render/device_buffers.h"
#include "render/draw_list.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "render/texture_hold.h"
#include "render/texture_stream.h"
#include "render/vif_model.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/font_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/testing/gl_texture_probe.h"
#include "tests/support/texture_stream_builder.h"
#include "tests/support/vif_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using testsupport::TestDevice;

// World texture data holding one 16 x 16 stream, and `count` streamed image records naming it.
struct StreamedWorld {
    // The world texture data built by buildTextureStream. The images' data words hold offsets into
    // it.
    std::vector<uint8_t> data;
    // Identical 64-byte records. The cache tells them apart only by address.
    std::vector<std::vector<uint8_t>> images;
    // The 16 × 16 block of palette indexes before encoding, kept so that decoded rows can be
    // compared with it.
    std::vector<uint8_t> texels = std::vector<uint8_t>(256);

    explicit StreamedWorld(int count) {
        testsupport::TextureStreamDesc desc;
        // Palette byte k is k × 3, wrapping at 256, so neighbouring entries differ.
        for (int k = 0; k < 1024; ++k) desc.palette[size_t(k)] = uint8_t(k * 3);
        // Texel k is k × 5 + 1 modulo 256. For example, texel 51 wraps to 0.
        for (int k = 0; k < 256; ++k) texels[size_t(k)] = uint8_t(k * 5 + 1);
        testsupport::StreamRun run;
        run.blocks.push_back(testsupport::encodeBlockTexels(texels.data(), desc.successors));
        desc.runs.push_back(run);
        const testsupport::BuiltStream b = testsupport::buildTextureStream(desc);
        data = b.data;
        // A bare streamed record: 16 × 16, flags kTexHasTexture | kTexStreamed, and a data word
        // holding the stream's offset in the world data.
        std::vector<uint8_t> image(64, 0);
        KOT::storeU16LE(image.data() + kTexWidth, 16);
        KOT::storeU16LE(image.data() + kTexHeight, 16);
        KOT::storeU16LE(image.data() + kTexFlags, kTexHasTexture | kTexStreamed);
        KOT::storeU32LE(image.data() + kTexData, b.streamOffset);
        images.assign(size_t(count), image);
    }
    // The address stays valid for the world's lifetime, because images is never resized after
    // construction.
    uint8_t* image(int i) { return images[size_t(i)].data(); }
};

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<TestDevice>(true, 4u << 20);
        initTextureCache();
        // Recorded so that TearDown can check that every handle taken during the test was given
        // back.
        handlesBefore = (*device)->handles.count;
        savedFrame = frameCounter;
        // Every test starts at frame 1000 unless it sets its own frames, so image ages are
        // predictable.
        frameCounter = 1000;
    }
    void TearDown() override {
        // The cache lets go of its streamed images first. Then each lump image is released and the
        // hooks are restored. The run lets the release commands execute before the handle count is
        // compared.
        resetTextureCache();
        for (auto& image : lumpImages) releaseTexture(image.data());
        setWorldTextureData(nullptr, 0);
        textureCacheCreateTexture = &createTexture;
        device->run();
        EXPECT_EQ((*device)->handles.count, handlesBefore); // every device handle came back
        frameCounter = savedFrame;
        device.reset();
    }

    // A lump image kept for the test and fixed up; returns the kept-bytes result.
    int32_t fixUp(std::vector<uint8_t> bytes, uint8_t** out = nullptr) {
        // The bytes are moved into the fixture before the fix-up, so they live until TearDown. The
        // inner buffer's address survives later growth of lumpImages, because moving a vector
        // keeps its heap block.
        lumpImages.push_back(std::move(bytes));
        std::vector<uint8_t>& b = lumpImages.back();
        const int32_t kept = fixUpTexture(b.data(), int32_t(b.size()));
        if (out) *out = b.data();
        // Executes the device commands the fix-up queued, so the texture and palette exist when
        // the test inspects them.
        device->run();
        return kept;
    }
    // One frame's uploads, then the render thread's share: commands naming a handle run
    // before the handle can be taken again, as between real frames.
    void upload() {
        // Takes this frame's entries from the upload ring. The device run that follows executes
        // the commands they queued.
        processTextureUploads();
        device->run();
    }
    void release(uint8_t* image) {
        releaseTexture(image);
        device->run();
    }

    // Streamed images kept until the cache has let go of them.
    StreamedWorld& world(int count) {
        // Held through unique_ptr, so a world's images keep their addresses while more worlds are
        // added.
        worlds.push_back(std::make_unique<StreamedWorld>(count));
        return *worlds.back();
    }

    std::unique_ptr<TestDevice> device;
    std::vector<std::vector<uint8_t>> lumpImages;
    std::vector<std::unique_ptr<StreamedWorld>> worlds;
    int32_t handlesBefore = 0;
    int32_t savedFrame = 0;
};

template <typename T> T* resolvedAt(const uint8_t* image, int32_t at) {
    // Reads the handle word at the given offset of the record and resolves it, with no kind check,
    // as a T.
    return static_cast<T*>(resolveHandle(texWord(image, at)));
}

std::vector<uint8_t> palette(uint32_t seed) {
    std::vector<uint8_t> p(1024);
    // Byte i is i × 7 + seed, wrapping at 256, so palettes built with different seeds differ.
    for (int i = 0; i < 1024; ++i) p[size_t(i)] = uint8_t(i * 7 + seed);
    return p;
}

// A record with kTexHasTexture plus any extra flags, a seeded palette, and w × h indexes set to i
// × 3 + seed modulo 256.
std::vector<uint8_t> eightBit(int16_t w, int16_t h, uint16_t extraFlags = 0, uint32_t seed = 1) {
    testsupport::TexDesc s;
    s.width = w;
    s.height = h;
    s.flags = uint16_t(kTexHasTexture | extraFlags);
    s.palette = palette(seed);
    s.indexes.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < s.indexes.size(); ++i) s.indexes[i] = uint8_t(i * 3 + seed);
    return testsupport::buildTexImage(s);
}

// The results hold alpha in the top byte, then red, green and blue. {200, 100, 50, 7} comes out
// boosted as 0x07E15F1E (225, 95, 30), but kept as 0x07C86432 (200, 100, 50). Channels of 0, 128
// and 255 pass through unchanged even when boosted.
TEST(PaletteConversion, BoostUnlessKept) {
    struct Case {
        uint8_t in[4];
        bool keep;
        uint32_t out;
    } cases[] = {
        {{200, 100, 50, 7}, false, 0x07E15F1Eu},
        {{128, 128, 128, 255}, false, 0xFF808080u},
        {{255, 0, 0, 0}, false, 0x00FF0000u},
        {{0, 0, 255, 9}, false, 0x090000FFu},
        {{200, 100, 50, 7}, true, 0x07C86432u},
    };
    for (const Case& c : cases) EXPECT_EQ(convertPaletteEntry(c.in, c.keep), c.out);
}

TEST_F(TextureCacheTest, ThirtyTwoBitImageGetsAPowerOfTwoTextureWithItsTexels) {
    testsupport::TexDesc s;
    s.width = 100;
    s.height = 30;
    s.rgba.resize(100 * 30 * 4);
    for (size_t i = 0; i < s.rgba.size(); ++i) s.rgba[i] = uint8_t(i * 13 + 5);
    // Every fourth byte is forced to 255, so each texel is opaque.
    for (size_t i = 3; i < s.rgba.size(); i += 4) s.rgba[i] = 255;
    uint8_t* image = nullptr;
    // The width of 100 rounds up to 128 and the height of 30 to 32, as checked below.
    EXPECT_EQ(fixUp(testsupport::buildTexImage(s), &image), 56);
    // After the fix-up, the marker word reads −1 and a 32-bit record names no palette.
    EXPECT_EQ(int32_t(texWord(image, kTexMarker)), -1);
    EXPECT_EQ(texWord(image, kTexPalette), 0u);
    auto* t = resolvedAt<TextureHeader>(image, kTexData);
    ASSERT_NE(t, nullptr);
    uint32_t w = 0, h = 0;
    textureSize(t, w, h);
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 32u);
    device->run();
    const testsupport::SampledImage got = testsupport::sampleTexture(deviceTextureOf(t)->glName);
    ASSERT_EQ(got.width, 128u);
    // The texture rows are 128 texels apart, while the source rows are 100 apart. Both index
    // computations reflect that.
    for (int y : {0, 17, 29})
        for (int x : {0, 50, 99})
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(got.rgba[size_t((y * 128 + x) * 4 + k)], s.rgba[size_t((y * 100 + x) * 4 + k)])
                    << x << "," << y;
    // The padding repeats the last column and row, so that filtering at the image's edges
    // reads its own texels: tiles drawn side by side meet without a seam.
    const auto texel = [&](int x, int y) {
        return std::vector<uint8_t>(got.rgba.begin() + (y * 128 + x) * 4, got.rgba.begin() + (y * 128 + x) * 4 + 4);
    };
    const auto stored = [&](int x, int y) {
        return std::vector<uint8_t>(s.rgba.begin() + (y * 100 + x) * 4, s.rgba.begin() + (y * 100 + x) * 4 + 4);
    };
    for (int y : {0, 17, 29}) {
        // For example, row 17's texels at columns 100 and 127 both equal source column 99 of row
        // 17.
        EXPECT_EQ(texel(100, y), stored(99, y)) << y;
        EXPECT_EQ(texel(127, y), stored(99, y)) << y;
    }
    for (int x : {0, 50, 99}) {
        EXPECT_EQ(texel(x, 30), stored(x, 29)) << x;
        EXPECT_EQ(texel(x, 31), stored(x, 29)) << x;
    }
    EXPECT_EQ(texel(127, 31), stored(99, 29));
    // A second fix-up changes nothing.
    const std::vector<uint8_t> before(image, image + 64);
    // Repeating the fix-up on an already fixed-up record returns the same 56 and leaves its first
    // 64 bytes as they were.
    EXPECT_EQ(fixUpTexture(image, int32_t(lumpImages.back().size())), 56);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 64), before);
}

TEST_F(TextureCacheTest, EightBitImageTakesTheLowestStaticPaletteSlot) {
    // Two images stay fixed up, one with kTexKeepPalette and one without. Each takes a static
    // palette slot.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        uint8_t* image = nullptr;
        EXPECT_EQ(fixUp(eightBit(20, 20, keep ? kTexKeepPalette : 0), &image), 56);
        auto* t = resolvedAt<TextureHeader>(image, kTexData);
        ASSERT_NE(t, nullptr);
        LockedRect r{};
        // Maps level 0. r.pitch is the device's row stride, which can differ from the image width.
        lockTexture(t, 0, &r);
        // Rows of indexes at the device pitch.
        const std::vector<uint8_t>& stored = lumpImages.back();
        // The stored indexes follow the 64-byte header and the 1024-byte palette. Row y starts at
        // byte 1088 + 20 × y.
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(r.bits) + size_t(y) * r.pitch,
                                  stored.data() + 64 + 1024 + y * 20, 20), 0) << y;
        // The padding of the 32 x 32 texture repeats the last index of each row and the last row.
        const auto index = [&](int x, int y) { return static_cast<uint8_t*>(r.bits)[size_t(y) * r.pitch + size_t(x)]; };
        for (int y : {0, 19, 25})
            EXPECT_EQ(index(31, y), stored[size_t(64 + 1024 + std::min(y, 19) * 20 + 19)]) << y;
        EXPECT_EQ(index(5, 31), stored[size_t(64 + 1024 + 19 * 20 + 5)]);
        unlockTexture(t);
        auto* p = resolvedAt<ResourceHeader>(image, kTexPalette);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->word, kResourcePalette | 1);
        const auto* entries = static_cast<const uint8_t*>((*device)->handles.slots[resourceHandle(p)]);
        // The palette's handle slot holds 256 converted entries of 4 bytes, boosted or kept as the
        // flag says.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(KOT::loadU32LE(entries + 4 * i),
                      convertPaletteEntry(stored.data() + 64 + 4 * i, keep)) << i;
    }
    EXPECT_EQ(staticPalettesTaken(), 2);
}

TEST_F(TextureCacheTest, PlainDataKeepsItsTexelsAndOnlyRebasesItsOffset) {
    std::vector<uint8_t> bytes = testsupport::solidTexImage(4, 4, 0x11223344);
    // Only kTex32Bit is set, without kTexHasTexture, so the fix-up makes no device texture.
    KOT::storeU16LE(bytes.data() + kTexFlags, kTex32Bit); // no device texture
    const std::vector<uint8_t> stored = bytes;
    uint8_t* image = nullptr;
    // The whole record is kept, and only the data offset drops by 8.
    EXPECT_EQ(fixUp(bytes, &image), int32_t(stored.size()));
    EXPECT_EQ(texWord(image, kTexData), texWord(stored.data(), kTexData) - 8);
    EXPECT_EQ(std::memcmp(image + 64, stored.data() + 64, stored.size() - 64), 0);
    EXPECT_EQ((*device)->handles.count, handlesBefore);

    // Any stored offset is rebased, the lowest int32 too, wrapping as the 32-bit word does.
    std::vector<uint8_t> lowest = bytes;
    KOT::storeU32LE(lowest.data() + kTexData, 0x80000000u);
    EXPECT_EQ(fixUp(lowest, &image), int32_t(stored.size()));
    // 0x80000000 − 8 wraps to 0x7FFFFFF8.
    EXPECT_EQ(texWord(image, kTexData), 0x7FFFFFF8u);
}

TEST_F(TextureCacheTest, RecordsThatCannotBeUploadedGetNoTexture) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t size; // -1: the whole entry
        int32_t kept;
    };
    // Each case fails differently: one byte is short, the data offset lies past the record, the
    // offset is 0x80000000, or the width of 5000 is too large.
    std::vector<uint8_t> cut = testsupport::solidTexImage(8, 8, 0xFF0000FF);
    std::vector<uint8_t> bad = testsupport::solidTexImage(8, 8, 0xFF0000FF);
    KOT::storeU32LE(bad.data() + kTexData, 0x7FFFFFF0u);
    std::vector<uint8_t> huge = testsupport::solidTexImage(8, 8, 0xFF0000FF);
    KOT::storeU16LE(huge.data() + kTexWidth, 5000);
    std::vector<uint8_t> lowest = testsupport::solidTexImage(8, 8, 0xFF0000FF);
    KOT::storeU32LE(lowest.data() + kTexData, 0x80000000u); // the rebase once overflowed here
    const Case cases[] = {
        {"texels past the entry", cut, int32_t(cut.size()) - 1, 56},
        {"data offset past the entry", bad, -1, 56},
        {"data offset at the lowest int32", lowest, -1, 56},
        {"wider than any texture", huge, -1, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lumpImages.push_back(c.bytes);
        uint8_t* image = lumpImages.back().data();
        const int32_t size = c.size < 0 ? int32_t(c.bytes.size()) : c.size;
        // Every failing case still returns 56 and leaves the record with no texture flag and a
        // zero data word.
        EXPECT_EQ(fixUpTexture(image, size), c.kept);
        EXPECT_EQ(texFlags(image) & kTexHasTexture, 0);
        EXPECT_EQ(texWord(image, kTexData), 0u);
        // Releasing a record that never got a texture runs without giving anything back.
        releaseTexture(image); // nothing to give back
    }
    // A record shorter than its header is left alone.
    std::vector<uint8_t> tiny(10, 0);
    // With 10 bytes, less than the 64-byte header, the fix-up returns the size it was given and
    // writes nothing.
    EXPECT_EQ(fixUpTexture(tiny.data(), 10), 10);
    EXPECT_EQ(tiny, std::vector<uint8_t>(10, 0));
}

TEST_F(TextureCacheTest, StreamedImagesAreNeverFixedUp) {
    std::vector<uint8_t> image(64, 0);
    KOT::storeU16LE(image.data() + kTexWidth, 16);
    KOT::storeU16LE(image.data() + kTexHeight, 16);
    KOT::storeU16LE(image.data() + kTexFlags, kTexHasTexture | kTexStreamed);
    KOT::storeU32LE(image.data() + kTexData, 12);
    const std::vector<uint8_t> before = image;
    // A streamed record is returned whole and left byte for byte as it was.
    EXPECT_EQ(fixUpTexture(image.data(), 64), 64);
    EXPECT_EQ(image, before);
}

// Words of a lump image that its fix-up never registered there name nothing, whatever live
// handle they equal (an emitter definition's, registered at start-up, or another image's
// texture or palette): releasing the image gives back its own texture and palette only.
TEST_F(TextureCacheTest, ReleaseGivesBackOnlyWhatTheImagesOwnFixUpRegistered) {
    // Registers the default emitter only when its handle does not already resolve to it, so its
    // handle is live either way.
    if (resolveHandle(PointerHandle(defaultEmitter.handle)) != &defaultEmitter)
        defaultEmitter.handle = int32_t(insertPointerHandle(pointerHandleOf(&defaultEmitter), &defaultEmitter).handle); // as at start-up
    const PointerHandle emitter = PointerHandle(defaultEmitter.handle);
    uint8_t* other = nullptr;
    // The other image's texture and palette handles are the foreign values that the cases below
    // plant.
    ASSERT_EQ(fixUp(eightBit(4, 4, 0, 9), &other), 56);
    const PointerHandle otherTexture = texWord(other, kTexData), otherPalette = texWord(other, kTexPalette);
    auto* otherTextureHeader = resolveHandle(other + kTexData, HandleKind::Texture);
    auto* otherPaletteHeader = static_cast<ResourceHeader*>(resolveHandle(other + kTexPalette, HandleKind::Palette));
    ASSERT_NE(otherTextureHeader, nullptr);
    ASSERT_NE(otherPaletteHeader, nullptr);

    // Every texture release is noted; only the image's own goes to the device.
    static std::vector<const void*> released;
    static const void* own = nullptr;
    // The lambda has no captures so it can convert to the hook's function pointer, which is why
    // released and own are static. Only the image's own texture reaches releaseResource. Any other
    // texture returns 0, so the other image's texture survives even if the release goes astray.
    textureCacheReleaseTexture = [](ResourceHeader* t) -> uint32_t {
        released.push_back(t);
        return t == own ? releaseResource(t) : 0;
    };
    struct Case {
        const char* what;
        bool fixedUp; // else a stored record with a marker of its own, left as it is
        std::vector<std::pair<int32_t, PointerHandle>> words;
    };
    const Case cases[] = {
        {"an emitter's handle at 12", true, {{kTexStreamTexture, emitter}}},
        {"another image's texture at 12", true, {{kTexStreamTexture, otherTexture}}},
        {"a marked record naming the other image's", false,
         {{kTexData, otherTexture}, {kTexStreamTexture, otherTexture}, {kTexPalette, otherPalette}}},
        {"a marked record naming the emitter", false,
         {{kTexData, emitter}, {kTexStreamTexture, emitter}, {kTexPalette, emitter}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = eightBit(4, 4, 0, 3);
        // Marker 5 makes the fix-up leave the record unregistered, so own stays null and every
        // planted word is foreign.
        if (!c.fixedUp) setTexWord(bytes.data(), kTexMarker, 5);
        uint8_t* image = nullptr;
        fixUp(bytes, &image);
        own = c.fixedUp ? resolveHandle(image + kTexData, HandleKind::Texture) : nullptr;
        ASSERT_EQ(own != nullptr, c.fixedUp);
        // Overwrites handle words after the fix-up. For a fixed-up record, only word 12
        // (kTexStreamTexture) is planted, alongside its own texture and palette.
        for (const auto& [at, word] : c.words) setTexWord(image, at, word);
        // The counts are taken before the release so that any extra unregistration of a foreign
        // handle would show up as a change.
        const uint32_t emitterRegistrations = pointerHandleMap().registrations(emitter);
        const uint32_t textureRegistrations = pointerHandleMap().registrations(otherTexture);
        const uint32_t paletteRegistrations = pointerHandleMap().registrations(otherPalette);
        released.clear();
        release(image);
        // Exactly the record's own texture is released when it has one, and nothing at all
        // otherwise.
        EXPECT_EQ(released, own ? std::vector<const void*>{own} : std::vector<const void*>{});
        EXPECT_EQ(resolveHandle(emitter), &defaultEmitter);
        EXPECT_EQ(pointerHandleMap().registrations(emitter), emitterRegistrations);
        EXPECT_EQ(resolveHandle(other + kTexData, HandleKind::Texture), otherTextureHeader);
        EXPECT_EQ(resolveHandle(other + kTexPalette, HandleKind::Palette), otherPaletteHeader);
        EXPECT_EQ(pointerHandleMap().registrations(otherTexture), textureRegistrations);
        EXPECT_EQ(pointerHandleMap().registrations(otherPalette), paletteRegistrations);
        EXPECT_NE(resourceHandle(otherPaletteHeader), 0u); // its static slot still taken
        if (c.fixedUp) {
            EXPECT_EQ(texWord(image, kTexData), 0u);
            EXPECT_EQ(texWord(image, kTexPalette), 0u);
        }
    }
    textureCacheReleaseTexture = &releaseResource;
}

TEST_F(TextureCacheTest, FourHundredFirstPaletteIsAHeapBlockAndFreedSlotsAreReused) {
    std::vector<uint8_t*> images;
    // One image more than there are static palette slots. The last one's palette has to come from
    // elsewhere.
    for (int i = 0; i < kStaticPaletteSlots + 1; ++i) {
        uint8_t* image = nullptr;
        fixUp(eightBit(1, 1, 0, uint32_t(i)), &image);
        images.push_back(image);
    }
    EXPECT_EQ(staticPalettesTaken(), kStaticPaletteSlots);
    auto* heapPalette = resolvedAt<ResourceHeader>(images.back(), kTexPalette);
    ASSERT_NE(heapPalette, nullptr);
    // The heap palette's entries follow its header.
    EXPECT_EQ((*device)->handles.slots[resourceHandle(heapPalette)], paletteEntries(heapPalette));
    ResourceHeader* fifth = resolvedAt<ResourceHeader>(images[5], kTexPalette);
    ResourceHeader* ninth = resolvedAt<ResourceHeader>(images[9], kTexPalette);
    // Slot 9 is freed before slot 5. The next two fix-ups still take 5 first and then 9, so reuse
    // goes by the lowest free slot, not by release order.
    release(images[9]);
    release(images[5]);
    EXPECT_EQ(staticPalettesTaken(), kStaticPaletteSlots - 2);
    // Releasing an image zeroes its palette word.
    EXPECT_EQ(texWord(images[5], kTexPalette), 0u);
    uint8_t* again = nullptr;
    fixUp(eightBit(1, 1), &again);
    EXPECT_EQ(resolvedAt<ResourceHeader>(again, kTexPalette), fifth); // the lowest free slot
    fixUp(eightBit(1, 1), &again);
    EXPECT_EQ(resolvedAt<ResourceHeader>(again, kTexPalette), ninth);
}

TEST_F(TextureCacheTest, NoDeviceTextureAndNothingToEvictLeavesTheImageUntextured) {
    // Every texture request is refused. With an empty cache, eviction also fails, so the fix-up
    // ends without a texture and without holding a static palette.
    textureCacheCreateTexture = [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t) -> TextureHeader* { return nullptr; };
    EXPECT_FALSE(evictTexture());
    uint8_t* image = nullptr;
    EXPECT_EQ(fixUp(eightBit(8, 8), &image), 56);
    EXPECT_EQ(texFlags(image) & kTexHasTexture, 0);
    EXPECT_EQ(staticPalettesTaken(), 0);
}

TEST_F(TextureCacheTest, UploadRingKeepsSixtyThree) {
    StreamedWorld& w = world(1);
    // All kUploadRingEntries entries are queued, but the ring keeps one fewer. The pending count
    // reports a single image.
    for (int i = 0; i < kUploadRingEntries; ++i) queueTextureUpload(w.image(0));
    EXPECT_EQ(uploadRingWaiting(), kUploadRingEntries - 1);
    EXPECT_EQ(textureUploadsPending(), 1);
    // The image is uploaded once; its other 62 entries are dropped without work.
    setWorldTextureData(w.data.data(), w.data.size());
    // The first entry uploads the image into slot 0 and moves the cursor to 1. The other entries
    // leave the ring without taking a slot.
    upload();
    EXPECT_EQ(uploadRingWaiting(), 0);
    EXPECT_EQ(textureUploadsPending(), 0);
    EXPECT_EQ(textureCacheCursor(), 1);
}

TEST_F(TextureCacheTest, StreamedImageIsDecodedIntoTheSlotAtTheCursor) {
    StreamedWorld& w = world(2);
    setWorldTextureData(w.data.data(), w.data.size());
    queueTextureUpload(w.image(0));
    // A null entry is skipped without taking a slot, so the next image goes into slot 1.
    queueTextureUpload(nullptr); // dropped
    queueTextureUpload(w.image(1));
    upload();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        uint8_t* image = w.image(i);
        EXPECT_EQ(textureCacheSlot(i), image);
        // Each image records its cache slot as a 16-bit word, and its marker word holds the frame
        // it was uploaded in (1000).
        EXPECT_EQ(KOT::loadU16LE(image + kTexCacheSlot), i);
        EXPECT_EQ(int32_t(texWord(image, kTexMarker)), frameCounter);
        auto* t = resolvedAt<TextureHeader>(image, kTexStreamTexture);
        ASSERT_NE(t, nullptr);
        LockedRect r{};
        lockTexture(t, 0, &r);
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(r.bits) + size_t(y) * r.pitch,
                                  w.texels.data() + y * 16, 16), 0) << y;
        unlockTexture(t);
        auto* p = resolvedAt<ResourceHeader>(image, kTexPalette);
        ASSERT_NE(p, nullptr);
        const uint8_t* stored = streamHeaderOf(w.data.data(), w.data.size(), texWord(image, kTexData));
        // Palette entry 7 is read 28 bytes (7 × 4) into the stored stream header and converted
        // without keeping.
        EXPECT_EQ(paletteEntries(p)[7], convertPaletteEntry(stored + 28, false));
    }
    EXPECT_EQ(textureCacheCursor(), 2);
    EXPECT_EQ(staticPalettesTaken(), 0); // streamed palettes are heap blocks
    // Releasing an image empties its slot and gives its texture and palette back.
    release(w.image(0));
    EXPECT_EQ(textureCacheSlot(0), nullptr);
    // Releasing a streamed image zeroes both its texture word and its palette word.
    EXPECT_EQ(texWord(w.image(0), kTexStreamTexture), 0u);
    EXPECT_EQ(texWord(w.image(0), kTexPalette), 0u);
}

// A streamed image released while its upload waits (its lump going away) is dropped from the
// ring: the upload never reads it, and the other images still go up.
TEST_F(TextureCacheTest, ReleasingAQueuedImageDropsItsUpload) {
    StreamedWorld& w = world(2);
    setWorldTextureData(w.data.data(), w.data.size());
    // A separate heap copy of record 0, so freeing it leaves the world's own records intact.
    auto gone = std::make_unique<std::vector<uint8_t>>(w.images[0]);
    queueTextureUpload(gone->data());
    queueTextureUpload(w.image(1));
    releaseTexture(gone->data());
    gone.reset(); // a read of the freed image would be caught here
    upload();
    EXPECT_EQ(uploadRingWaiting(), 0);
    // The dropped entry took no slot, so image 1 lands in slot 0.
    EXPECT_EQ(textureCacheSlot(0), w.image(1));
    EXPECT_NE(texWord(w.image(1), kTexStreamTexture), 0u);
}

TEST_F(TextureCacheTest, HoldStopsUploadsAndTheResetClearsIt) {
    StreamedWorld& w = world(1);
    setWorldTextureData(w.data.data(), w.data.size());
    // While the hold is set, uploads leave the entry waiting and the image untextured.
    textureUploadHold = 1;
    queueTextureUpload(w.image(0));
    upload();
    EXPECT_EQ(uploadRingWaiting(), 1);
    EXPECT_EQ(texWord(w.image(0), kTexStreamTexture), 0u);
    resetTextureCache();
    // The reset clears both the hold and the waiting entry.
    EXPECT_EQ(textureUploadHold, 0);
    EXPECT_EQ(uploadRingWaiting(), 0);
}

TEST_F(TextureCacheTest, WithoutWorldDataTheEntryIsDropped) {
    StreamedWorld& w = world(1);
    queueTextureUpload(w.image(0));
    // With no world data set, the entry leaves the ring and the image stays untextured.
    upload();
    EXPECT_EQ(uploadRingWaiting(), 0);
    EXPECT_EQ(texWord(w.image(0), kTexStreamTexture), 0u);
}

TEST_F(TextureCacheTest, RoomSearchEvictsOnlyImagesOlderThanThreeFrames) {
    StreamedWorld& w = world(3);
    setWorldTextureData(w.data.data(), w.data.size());
    frameCounter = 97;
    queueTextureUpload(w.image(0)); // old by frame 100
    upload();
    frameCounter = 98;
    queueTextureUpload(w.image(1)); // drawn two frames before 100
    upload();
    ASSERT_NE(texWord(w.image(1), kTexStreamTexture), 0u);
    // The device refuses every trial: the search walks the whole cache and gives up.
    textureCacheCreateTexture = [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t) -> TextureHeader* { return nullptr; };
    // At frame 100, image 0 is 100 − 97 = 3 frames old and is evicted. Image 1 is 100 − 98 = 2
    // frames old and stays. After evicting, the refused creation leaves image 2 waiting.
    frameCounter = 100;
    queueTextureUpload(w.image(2));
    upload();
    EXPECT_EQ(uploadRingWaiting(), 1); // waits for the next frame
    EXPECT_EQ(texWord(w.image(0), kTexStreamTexture), 0u);
    EXPECT_EQ(textureCacheSlot(0), nullptr);
    EXPECT_NE(texWord(w.image(1), kTexStreamTexture), 0u);
    EXPECT_EQ(textureCacheSlot(1), w.image(1));
    // Granted again: the waiting image goes in at the cursor.
    textureCacheCreateTexture = &createTexture;
    // With creation allowed again, the waiting entry goes into slot 2, where the cursor stands.
    upload();
    EXPECT_EQ(textureCacheSlot(2), w.image(2));
    EXPECT_NE(texWord(w.image(2), kTexStreamTexture), 0u);
}

TEST_F(TextureCacheTest, EvictTextureTakesOldImagesFirstAndRecentOnesOnlyAfterAFullLap) {
    StreamedWorld& w = world(2);
    setWorldTextureData(w.data.data(), w.data.size());
    frameCounter = 50;
    queueTextureUpload(w.image(0));
    upload();
    frameCounter = 60;
    queueTextureUpload(w.image(1));
    upload();
    // Cursor 2: image 1 (recent) is passed, image 0 (old) taken.
    EXPECT_TRUE(evictTexture());
    EXPECT_EQ(textureCacheSlot(0), nullptr);
    EXPECT_EQ(textureCacheSlot(1), w.image(1));
    // Only a recent image left: taken after 512 empty slots.
    EXPECT_TRUE(evictTexture());
    EXPECT_EQ(textureCacheSlot(1), nullptr);
    EXPECT_EQ(texWord(w.image(1), kTexStreamTexture), 0u);
    // With every slot empty, there is nothing left to take, so eviction reports failure.
    EXPECT_FALSE(evictTexture());
}

TEST_F(TextureCacheTest, AFullCacheOfRecentImagesEvictsNothingAndDoesNotHang) {
    StreamedWorld& w = world(kTextureCacheSlots);
    setWorldTextureData(w.data.data(), w.data.size());
    std::vector<std::vector<uint8_t>>& images = w.images;
    for (int done = 0; done < kTextureCacheSlots;) {
        // Each batch holds at most kUploadRingEntries − 1 images, the most the ring keeps. Every
        // batch is uploaded before the next one is queued.
        for (int k = 0; k < kUploadRingEntries - 1 && done < kTextureCacheSlots; ++k, ++done)
            queueTextureUpload(images[size_t(done)].data());
        upload();
    }
    // After all kTextureCacheSlots slots are filled, the cursor has come back to 0.
    EXPECT_EQ(textureCacheCursor(), 0); // wrapped
    for (int i = 0; i < kTextureCacheSlots; ++i) ASSERT_EQ(textureCacheSlot(i), images[size_t(i)].data());
    // Every image was uploaded at frame 1000, the current frame, so none is old enough to evict.
    EXPECT_FALSE(evictTexture());
    // A lump texture the device refuses cannot make room either.
    textureCacheCreateTexture = [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t) -> TextureHeader* { return nullptr; };
    uint8_t* image = nullptr;
    EXPECT_EQ(fixUp(eightBit(8, 8), &image), 56);
    EXPECT_EQ(texFlags(image) & kTexHasTexture, 0);
    // The refused lump texture leaves every cache slot full.
    for (int i = 0; i < kTextureCacheSlots; ++i) ASSERT_NE(textureCacheSlot(i), nullptr);
    textureCacheCreateTexture = &createTexture;
    resetTextureCache();
    // The reset zeroes the stream texture word of every cached image.
    for (auto& i : images) EXPECT_EQ(texWord(i.data(), kTexStreamTexture), 0u);
}

// A font's texture record (as the lump's "fnt" row hands it over) becomes a device texture
// holding the glyph cells; the draw list finds it through the font.
TEST_F(TextureCacheTest, FontTextureRecordGetsItsDeviceTexture) {
    std::vector<uint8_t> font = testsupport::buildSampleFont();
    ASSERT_TRUE(fixUpFont(font.data(), int32_t(font.size())));
    uint8_t* record = const_cast<uint8_t*>(fontTexImage(font.data()));
    ASSERT_NE(record, nullptr);
    // The texture record runs to the end of the font's bytes.
    const int32_t size = int32_t(font.data() + font.size() - record);
    EXPECT_EQ(fixUpTexture(record, size), 56);
    device->run();
    auto* t = resolvedAt<TextureHeader>(record, kTexData);
    ASSERT_NE(t, nullptr);
    uint32_t w = 0, h = 0;
    textureSize(t, w, h);
    EXPECT_EQ(w, 256u); // 16 cells of 12
    EXPECT_EQ(h, 128u); // 6 cells of 16
    const testsupport::SampledImage got = testsupport::sampleTexture(deviceTextureOf(t)->glName);
    ASSERT_EQ(got.rgba.size(), size_t(256 * 128 * 4));
    // Texel (191, 95) of the font texture is opaque white.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got.rgba[size_t((95 * 256 + 191) * 4 + k)], 255) << k;
    release(record);
    // Releasing the font's texture record zeroes its data word.
    EXPECT_EQ(texWord(record, kTexData), 0u);
}

} // namespace

TEST_F(TextureCacheTest, AModelBufferTheDeviceRefusesEvictsACachedTextureAndTriesAgain) {
    StreamedWorld& w = world(1);
    setWorldTextureData(w.data.data(), w.data.size());
    frameCounter = 50;
    queueTextureUpload(w.image(0));
    upload();
    ASSERT_EQ(textureCacheSlot(0), w.image(0));
    // By frame 60, the cached image is 10 frames old and can be evicted.
    frameCounter = 60;
    // The device refuses the first vertex buffer: the image's texture makes room, the retry
    // gets the buffer. Later buffers are granted at once.
    static int refusals;
    refusals = 1;
    deviceCreateVertexBuffer = [](uint32_t length) -> VertexBufferHeader* {
        return refusals-- > 0 ? nullptr : createVertexBuffer(length);
    };
    std::vector<uint8_t> model = testsupport::skinnedBoxModel().build();
    // Taken before the fix-up. An unchanged count afterwards shows that the retried buffer was not
    // counted as a failure.
    const int32_t failures = modelBufferFailures;
    fixUpModel(model.data(), int32_t(model.size()));
    deviceCreateVertexBuffer = &createVertexBuffer;
    // Evicting to make room emptied slot 0 and zeroed the image's texture word.
    EXPECT_EQ(textureCacheSlot(0), nullptr);
    EXPECT_EQ(texWord(w.image(0), kTexStreamTexture), 0u);
    // A non-zero vertex field shows that the model holds a buffer after the retry.
    EXPECT_NE(KOT::loadU32LE(model.data() + kVifVertexField), 0u);
    EXPECT_EQ(modelBufferFailures, failures);
    // Executes the model's queued commands before it is released. The second run executes the
    // release commands before TearDown checks the handle count.
    device->run();
    releaseModel(model.data(), int32_t(model.size()));
    device->run();
}
