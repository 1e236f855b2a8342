// A conversation over arbitrary dialog item bytes on the fake stream channels: two control
// bytes (start node; bit 0 the dialogue option, bit 1 a running driver), then the item. The
// conversation runs for a bounded number of frames with scripted pad presses and a voice that
// plays and finishes; nothing may be read outside the item, the item is never written and the
// window's state stays within its bounds.
#include "creatures/creature.h"
#include "fuzz/support/scratch_folder.h"
#include "frontend/button_maps.h"
#include "game/object_hooks.h"
#include "play/live_options.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "render/draw_list.h"
#include "script/action_signals.h"
#include "script/conversation.h"
#include "story/conversation.h"
#include "engine/block_heap.h"
#include "engine/lumps/lump_manager.h"
#include "tests/support/fake_stream_channels.h"
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void writeFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Once per process: a scratch data folder of its own as the working directory, holding the
// lumps the window draws from (the dialog font and the window frame's), loaded and kept.
// Without them every frame asked the disk for both, each a folder scan. No device: the font's
// texture is refused and the text is queued without one.
void enterScratchFolder() {
    fuzzsupport::enterScratchFolder("krux-fuzz-conversation");
    static std::vector<uint8_t> arena(1 << 20); // the block heap the lumps load into
    initBlockHeap(arena.data(), int32_t(arena.size()));
    writeFile("res/font.lmp", testsupport::LumpBuilder().add(kDialogFontEntry, testsupport::buildSampleFont()).build());
    writeFile("res/inventry.lmp", testsupport::LumpBuilder().add("unused.bin", std::vector<uint8_t>(16, 0)).build());
    requireLump(kDialogFontLump);
    requireLump("inventry.lmp");
}

constexpr int kFrames = 400;

void checkBounds() {
    const Conversation& c = conversation;
    if (c.textLength < 0 || c.textLength >= kConversationTextUnits) __builtin_trap();
    if (c.chainLength < 0 || c.chainLength > kConversationChainMax) __builtin_trap();
    if (c.visibleCount < 0 || c.visibleCount > kConversationVisibleChoices) __builtin_trap();
    if (c.visibleCount > 0 && (c.selected < 0 || c.selected >= c.visibleCount)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 16384) return 0;
    static bool started = [] {
        initObjectPools();
        initLinkPool();
        installObjectHooks();
        initObjectManager();
        std::strcpy(currentLevelName, "fuzzlevel");
        menuAcceptMask = 0x1008;
        enterScratchFolder();
        return true;
    }();
    (void)started;
    testsupport::FakeStreamChannels streams;
    streams.active = (data[1] & 2) != 0;
    streams.driverStatus = 60000;
    showDialog = data[1] & 1;
    std::vector<uint8_t> item(data + 2, data + size);
    const std::vector<uint8_t> before = item;

    const Vec3 at{0, 0, 0};
    Creature* speaker = createPooledObject<Creature>(&at, int16_t(0), nullptr, int16_t(10), nullptr);
    startConversation(speaker, "fuzztalker.lmp");
    startDialogItem(item.empty() ? nullptr : item.data(), item.size(), int32_t(data[0]) - 1, "Fuzz");
    for (int f = 0; f < kFrames && activeConversation; ++f) {
        padStates[0].pressed = f % 3 == 2 ? 0x1000 : 0;
        padStates[0].held = f % 40 < 12 ? 0x200 : (f % 40 < 20 ? 0x100 : 0);
        streams.advance(1, 300);
        if (f % 25 == 24) streams.finish(1);
        resetDrawList();
        dialogDemon();
        checkBounds();
    }
    if (activeConversation) endConversation();
    if (activeConversation || interactionMutex) __builtin_trap();
    if (item != before) __builtin_trap(); // the item is never written
    resetConversation();
    resetDrawList();
    padStates[0] = PadState{};
    destroyAllObjects();
    return 0;
}
