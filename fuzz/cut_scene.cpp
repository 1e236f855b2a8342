// A ".cut" item of arbitrary bytes: checked, and when accepted set up and played to its end
// as a skipped cut on the fake stream channels. Nothing may be read outside the item, and a
// skipped cut always ends.
#include "engine/math/gamerandom.h"
#include "game/object_hooks.h"
#include "objects/membership.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "render/draw_list.h"
#include "story/cut_player.h"
#include "story/cut_scene.h"
#include "tests/support/fake_stream_channels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    static bool started = [] {
        initObjectPools();
        initLinkPool();
        installObjectHooks();
        initObjectManager();
        installCutScenePlayer();
        std::strcpy(currentLevelName, "fuzzlevel");
        return true;
    }();
    (void)started;
    testsupport::FakeStreamChannels streams;
    std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint8_t> before = bytes;
    startCutSceneItem(bytes.data(), bytes.size());
    if (!cutScenePlaying) return 0;
    settleFrames = 0;
    cutBlackFrames = 0;
    cutFrame(); // the set-up and a first frame
    if (cutScenePlaying) {
        cutPlayer.skipping = true;
        settleFrames = 0;
        cutBlackFrames = 0;
        cutFrame();
    }
    if (cutScenePlaying) __builtin_trap(); // a skipped cut ends in its frame
    if (bytes != before) __builtin_trap(); // the item is never written
    resetDrawList();
    destroyAllObjects();
    settleFrames = 0;
    return 0;
}
