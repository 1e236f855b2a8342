// Rows that share an earlier entry's data, fixed up and released through the game's own
// owners (the renderer's textures and models, the world block, the text table, the animation
// clips' sound binding), with textures of plain memory: each owner's data goes back once, as
// the owner's kind, a sharing row of any kind releases nothing of its own, and a sharing
// "anm" row is not bound over its owner's bytes. The bytes the fix-up gave back are poisoned, as the
// lump manager frees them, so that a release reading them is reported.
#include "tests/engine/lump_fixture.h"

#include "anim/anim_clip.h"
#include "audio/anim_sounds.h"
#include "engine/font/text_hooks.h"
#include "play/play_state.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "render/vif_model.h"
#include "tests/support/memory_textures.h"
#include "tests/support/shared_row_lumps.h"
#include "world/world_block.h"

#include <sanitizer/asan_interface.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::memoryTextureFaults;
using testsupport::memoryTexturesLive;

class LumpSharedRows : public lumptest::LumpTest {
protected:
    void SetUp() override {
        LumpTest::SetUp();
        // As the game installs them at start-up.
        installRendererHooks();
        installWorldHooks();
        testsupport::installMemoryTextures();
        initTextureCache();
        installAnimationClipHooks();
        // The game's binding, with every clip it is handed noted.
        engineHooks.bindAnimationSounds = [](uint8_t* clip, int32_t size) {
            bound().push_back(clip);
            bindAnimationSounds(clip, size < 0 ? 0 : size_t(size));
        };
        bound().clear();
        std::strcpy(currentLevelName, "sharedrows"); // no level texture file
    }
    static std::vector<const uint8_t*>& bound() {
        static std::vector<const uint8_t*> clips;
        return clips;
    }
    void TearDown() override {
        unpoison();
        testsupport::freeMemoryTextures();
        testsupport::restoreDeviceTextures();
        resetTextHooks();
        currentLevelName[0] = 0;
        LumpTest::TearDown();
    }

    // Fixes the built lump up and poisons the bytes given back; the lump.
    uint8_t* fixUp(const testsupport::LumpBuilder& b) {
        unpoison();
        testsupport::installMemoryTextures(); // counts from 0
        bytes = b.build();
        freed = fixUpLump(bytes.data(), int32_t(bytes.size()));
        const size_t used = freed > 0 ? bytes.size() - size_t(freed) : bytes.size();
        ASAN_POISON_MEMORY_REGION(bytes.data() + used, bytes.size() - used);
        poisoned = true;
        return bytes.data();
    }
    void unpoison() {
        if (poisoned) ASAN_UNPOISON_MEMORY_REGION(bytes.data(), bytes.size());
        poisoned = false;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (int32_t i = 0; i < lumpEntryCount(bytes.data()); ++i)
            n.push_back(lumpEntryAt(const_cast<uint8_t*>(bytes.data()), i).name());
        return n;
    }
    static bool textTableEmpty() {
        for (const char* slot : textTable)
            if (slot) return false;
        return true;
    }

    std::vector<uint8_t> bytes;
    int32_t freed = 0;
    bool poisoned = false;
};

TEST_F(LumpSharedRows, EachOwnerGoesBackOnceAndASharingRowReleasesNothing) {
    for (const testsupport::SharedRowLump& c : testsupport::sharedRowLumps()) {
        SCOPED_TRACE(c.name);
        static uint8_t otherLumpsEnvironment[64];
        environmentTexture = otherLumpsEnvironment;
        bound().clear();
        uint8_t* lump = fixUp(c.lump);
        ASSERT_GE(freed, 0);
        ASSERT_EQ(names().size(), 9u); // the owner, a sharer of each kind, "z.tex"
        const std::string owner = names()[0];
        const std::string ext = lumpNameExtension(owner.c_str());
        uint8_t* data = lumpEntryAt(lump, 0).data();
        // Only an "anm" owner is bound, once: a sharing "anm" row over a texture's kept bytes
        // would read and write the bytes given back (now "z.tex"'s).
        EXPECT_EQ(bound(), ext == "anm" ? std::vector<const uint8_t*>{data} : std::vector<const uint8_t*>{});
        if (ext == "anm") {
            // Both rows see the clip the owner bound: one name, unresolved here (no sample).
            const LumpEntry sharer = findLumpEntryByExt(lump, "anm", 1);
            ASSERT_TRUE(sharer);
            EXPECT_EQ(sharer.data(), data);
            EXPECT_EQ(anmSoundNameCount(sharer.data()), 1);
            EXPECT_EQ(KOT::loadU32LE(anmSoundNames(sharer.data()) + 4), 0u);
        }
        for (const std::string& sharer : testsupport::sharedRowExtensions()) {
            const LumpEntry row = findLumpEntryByExt(lump, sharer.c_str(), ext == sharer ? 1 : 0);
            ASSERT_TRUE(row) << sharer;
            EXPECT_EQ(row.data(), data) << sharer;
        }
        // The owner was fixed up as its own kind.
        EXPECT_EQ(worldFixedUp(data), ext == "world");
        EXPECT_EQ(modelKeptBytes(data) >= 0, ext == "vif");
        EXPECT_EQ(findText("SharedKey") != nullptr, ext == "uni");
        EXPECT_EQ(environmentTexture, ext == "etex" ? data : otherLumpsEnvironment);
        EXPECT_FALSE(memoryTexturesLive().empty()); // "z.tex" at least

        releaseLumpContents(lump);
        EXPECT_TRUE(memoryTexturesLive().empty());
        EXPECT_EQ(memoryTextureFaults(), 0u); // nothing released twice or through a stray word
        EXPECT_FALSE(worldFixedUp(data));
        EXPECT_EQ(modelKeptBytes(data), -1);
        EXPECT_TRUE(textTableEmpty());
        // Only an environment texture of its own is given up ("fx.lmp" is absent here).
        EXPECT_EQ(environmentTexture, ext == "etex" ? nullptr : otherLumpsEnvironment);
        testsupport::freeMemoryTextures();
        clearTextTable();
    }
}

TEST_F(LumpSharedRows, RowsSharingADroppedEntryLeaveWithIt) {
    for (const testsupport::SharedRowLump& c : testsupport::droppedOwnerLumps()) {
        SCOPED_TRACE(c.name);
        uint8_t* lump = fixUp(c.lump);
        EXPECT_GE(freed, 128); // the texture after the dropped entry moved down
        EXPECT_EQ(names(), std::vector<std::string>{"z.tex"});
        EXPECT_EQ(KOT::loadU16LE(lumpEntryAt(lump, 0).data()), 3u); // its width
        EXPECT_EQ(memoryTexturesLive().size(), 1u);
        releaseLumpContents(lump);
        EXPECT_TRUE(memoryTexturesLive().empty());
        EXPECT_EQ(memoryTextureFaults(), 0u);
        EXPECT_TRUE(textTableEmpty());
        testsupport::freeMemoryTextures();
        clearTextTable();
    }
}

} // namespace
